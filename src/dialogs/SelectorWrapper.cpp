// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/SelectorWrapper.h"

#include <QAbstractButton>
#include <QAction>

namespace kavio {

namespace {

// Ties one closure to a menu action or button. Both attach overloads make a fresh child of the
// sender and use it as the connection's context, so the closure lives until that child is deleted,
// by the next attach or with the sender.
const QString holderName = QStringLiteral("kavio.SelectorWrapper");

// A child of the sender holding the connection: deleting it disconnects.
QObject* freshHolder(QObject* sender)
{
    // On the first attach nothing is found, and deleting null does nothing.
    delete sender->findChild<QObject*>(holderName, Qt::FindDirectChildrenOnly);
    auto* holder = new QObject(sender);
    holder->setObjectName(holderName);
    return holder;
}

} // namespace

void SelectorWrapper::attach(QAction* action, std::function<void(QAction*)> closure)
{
    QObject::connect(action, &QAction::triggered, freshHolder(action),
                     [action, closure = std::move(closure)] { closure(action); });
}

void SelectorWrapper::attach(QAbstractButton* button, std::function<void(QAbstractButton*)> closure)
{
    QObject::connect(button, &QAbstractButton::clicked, freshHolder(button),
                     [button, closure = std::move(closure)] { closure(button); });
}

} // namespace kavio
