// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/NoSoundNotice.h"

#include "platform/StringTable.h"

#include <QMessageBox>

namespace kavio {

namespace {
QString mainText(const char* key) { return StringTable::text(StringTable::main, QString::fromLatin1(key)); }
} // namespace

NoSoundNotice::~NoSoundNotice()
{
    if (box_)
        delete box_.data();
}

QMessageBox* NoSoundNotice::box() const { return box_.data(); }

QString NoSoundNotice::text(const QString& reason) { return mainText("noSound.text").arg(reason); }

bool NoSoundNotice::showIfSilent(const std::optional<QString>& reason)
{
    if (shown_ || !reason)
        return false;
    shown_ = true;
    auto* box = new QMessageBox(QMessageBox::Warning, mainText("noSound.title"), text(*reason), QMessageBox::Ok);
    box->setModal(false);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box_ = box;
    box->show();
    return true;
}

} // namespace kavio
