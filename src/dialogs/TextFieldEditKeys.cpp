// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/TextFieldEditKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace kavio {

void TextFieldEditKeys::install()
{
    auto* app = QCoreApplication::instance();
    if (!app || app->findChild<TextFieldEditKeys*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new TextFieldEditKeys(app));
}

bool TextFieldEditKeys::isEditKey(const QKeyEvent& event)
{
    const auto mods = event.modifiers();
    if (!(mods & Qt::ControlModifier) || (mods & Qt::ShiftModifier))
        return false;
    switch (event.key()) {
    case Qt::Key_X:
    case Qt::Key_C:
    case Qt::Key_V:
    case Qt::Key_Z:
    case Qt::Key_A:
        return true;
    default:
        return false;
    }
}

bool TextFieldEditKeys::eventFilter(QObject* watched, QEvent* event)
{
    // Accepting the override keeps the shortcut map away from the key; the
    // line edit then gets it as an ordinary key press.
    if (event->type() == QEvent::ShortcutOverride && qobject_cast<QLineEdit*>(watched) &&
        isEditKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kavio
