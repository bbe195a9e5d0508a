// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SaveFailureNotice.h"

#include "platform/QtLogText.h"
#include "platform/StringTable.h"

#include <QDBusMessage>
#include <QVariantMap>

namespace kavio {

namespace {

// Collects the names of failed saves through add() and turns them into one text, which send()
// writes to the log and then offers to the desktop over D-Bus. The names and the first non-empty
// reason are the shared state that text() builds from. send() blocks its thread for the server's
// answer and works once, so a failure added after it is not reported.
QString mainText(const char* key) { return StringTable::text(StringTable::main, QString::fromLatin1(key)); }

// How long the quit waits for the notification server at most.
constexpr int notifyTimeoutMs = 3000;

} // namespace

SaveFailureNotice::SaveFailureNotice(QDBusConnection bus)
    : bus_(std::move(bus))
{
}

void SaveFailureNotice::add(What what, const QString& reason)
{
    const char* key = what == What::settings  ? "saveFailed.settings"
                      : what == What::presets ? "saveFailed.presets"
                                              : "saveFailed.queue";
    const QString name = mainText(key);
    if (!whats_.contains(name))
        whats_ << name;
    if (reason_.isEmpty())
        reason_ = reason;
}

QString SaveFailureNotice::text() const
{
    // value(0) gives an empty string for an empty list, so calling this before any add() is
    // harmless. With names A, B and C the pattern gets "A, B" and "C".
    QString names = whats_.value(0);
    if (whats_.size() > 1)
        names =
            mainText("saveFailed.and").arg(whats_.first(whats_.size() - 1).join(QStringLiteral(", ")), whats_.last());
    return mainText("saveFailed.text").arg(names, reason_);
}

bool SaveFailureNotice::send()
{
    if (sent_ || whats_.isEmpty())
        return false;
    // Set before the call, so a timeout or an error reply is not followed by a second attempt.
    sent_ = true;
    const QString body = text();
    log_.error("%@", {body});
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(2))); // critical: it stays until read
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("kavio"));
    // Notify takes its arguments by position and exact D-Bus type, hence the uint and int casts;
    // -1 leaves the display time to the server.
    notify << QStringLiteral("Kavio") << uint(0) << QStringLiteral("kavio") << mainText("saveFailed.title") << body
           << QStringList() << hints << int(-1);
    // Without a bus the default message has the invalid type, so it takes the same logging branch
    // as an error reply.
    const QDBusMessage reply = bus_.isConnected() ? bus_.call(notify, QDBus::Block, notifyTimeoutMs) : QDBusMessage();
    if (reply.type() != QDBusMessage::ReplyMessage)
        log_.info("No desktop notification for the failed save: %@",
                  {bus_.isConnected() ? reply.errorMessage() : QStringLiteral("no session bus")});
    return true;
}

} // namespace kavio
