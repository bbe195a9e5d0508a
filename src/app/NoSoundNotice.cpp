// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/NoSoundNotice.h"

#include "platform/StringTable.h"

#include <QMessageBox>

namespace kavio {

namespace {
// Builds the two warning boxes from string table texts and shows each at most once per object.
// Both showIf methods follow the same path: test the flag and the optional reason, set the flag,
// then let show() make the box. The flags outlive the boxes, so closing one doesn't let it appear
// again.
QString mainText(const char* key) { return StringTable::text(StringTable::main, QString::fromLatin1(key)); }
} // namespace

NoSoundNotice::~NoSoundNotice()
{
    if (box_)
        delete box_.data();
    if (lostBox_)
        delete lostBox_.data();
}

QMessageBox* NoSoundNotice::box() const { return box_.data(); }
QMessageBox* NoSoundNotice::lostBox() const { return lostBox_.data(); }

QString NoSoundNotice::text(const QString& reason) { return mainText("noSound.text").arg(reason); }
QString NoSoundNotice::lostText(const QString& failure) { return mainText("outputLost.text").arg(failure); }

QMessageBox* NoSoundNotice::show(const QString& title, const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok);
    box->setModal(false);
    box->setWindowModality(Qt::NonModal);
    // Closing the box deletes it, which turns the QPointer null; the destructor therefore deletes
    // just the boxes still there.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    return box;
}

bool NoSoundNotice::showIfSilent(const std::optional<QString>& reason)
{
    if (shown_ || !reason)
        return false;
    shown_ = true;
    box_ = show(mainText("noSound.title"), text(*reason));
    return true;
}

bool NoSoundNotice::showIfLost(const std::optional<QString>& failure)
{
    if (lostShown_ || !failure)
        return false;
    lostShown_ = true;
    lostBox_ = show(mainText("outputLost.title"), lostText(*failure));
    return true;
}

} // namespace kavio
