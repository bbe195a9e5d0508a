// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SingleInstance.h"

#include "platform/AddressLimit.h"
#include "platform/QtLogText.h"
#include "platform/log/Logger.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QUrl>

namespace kavio {

namespace {
const Logger& log()
{
    static const Logger logger{"SingleInstance"};
    return logger;
}

bool isWebUrl(const QString& text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// "scheme:" at the start, as a URI has and a path (even a relative one
// such as "a:b.mp3") rarely does; only file URIs are taken as such.
bool hasUriScheme(const QString& text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 2 || !text.mid(colon).startsWith(QLatin1String("://")))
        return false;
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar c = text.at(i);
        if (!(c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.')))
            return false;
    }
    return text.at(0).isLetter();
}
} // namespace

SingleInstance::SingleInstance(QDBusConnection bus, QString serviceName, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus))
    , serviceName_(std::move(serviceName))
{
}

SingleInstance::~SingleInstance()
{
    if (role_ == Role::Primary) {
        bus_.unregisterService(serviceName_);
        bus_.unregisterObject(objectPath);
    }
}

QStringList SingleInstance::normalizeArguments(const QStringList& arguments, const QString& workingDirectory)
{
    QStringList paths;
    const QDir base(workingDirectory);
    for (const QString& argument : arguments) {
        if (argument.isEmpty())
            continue;
        if (isWebUrl(argument)) {
            paths << argument;
        } else if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            const QUrl url(argument);
            const QString local = url.isLocalFile() && url.host().isEmpty() ? url.toLocalFile() : QString();
            if (!local.isEmpty() && QDir::isAbsolutePath(local))
                paths << QDir::cleanPath(local);
        } else if (!hasUriScheme(argument)) {
            paths << QDir::cleanPath(base.absoluteFilePath(argument));
        }
    }
    return paths;
}

SingleInstance::Role SingleInstance::claim(const QStringList& arguments, const QString& workingDirectory)
{
    if (!bus_.isConnected()) {
        log().info("No session bus: running on its own");
        return role_ = Role::Standalone;
    }
    const QStringList paths = normalizeArguments(arguments, workingDirectory);
    // Twice: when the owner quits between our try for the name and the
    // hand-over, the second round takes the name.
    for (int round = 0; round < 2; ++round) {
        if (bus_.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots)) {
            const auto reply = bus_.interface()->registerService(serviceName_,
                                                                 QDBusConnectionInterface::DontQueueService,
                                                                 QDBusConnectionInterface::DontAllowReplacement);
            if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
                return role_ = Role::Primary;
            bus_.unregisterObject(objectPath);
        }
        QString error;
        if (handOver(paths, &error))
            return role_ = Role::Forwarded;
        if (bus_.interface()->isServiceRegistered(serviceName_).value()) {
            log().error("Can't hand the files to the running player: %@", {error});
            handOverError_ = error.isEmpty() ? QStringLiteral("no answer") : error;
            return role_ = Role::Unanswered;
        }
    }
    log().error("Can't hand the files to the running player: %@", {QStringLiteral("the bus name can't be had")});
    return role_ = Role::Standalone;
}

bool SingleInstance::handOver(const QStringList& paths, QString* error)
{
    QDBusMessage call = paths.isEmpty() ? QDBusMessage::createMethodCall(serviceName_, objectPath, interfaceName,
                                                                         QStringLiteral("Reopen"))
                                        : QDBusMessage::createMethodCall(serviceName_, objectPath, interfaceName,
                                                                         QStringLiteral("OpenFiles"));
    if (!paths.isEmpty())
        call << paths;
    // Events keep flowing while waiting, so a player in this same process
    // (as in tests) can answer.
    const QDBusMessage reply = bus_.call(call, QDBus::BlockWithGui, handOverTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    *error = reply.errorMessage();
    return false;
}

void SingleInstance::OpenFiles(const QStringList& paths)
{
    // The sender is another launch of ours, but still outside input: only
    // absolute paths and http(s) URLs are passed on.
    QStringList accepted;
    for (const QString& path : paths) {
        if (!AddressLimit::fits(path))
            log().error("Refused a file handed over: %@: %@", {AddressLimit::quoted(path), AddressLimit::refusal()});
        else if (isWebUrl(path))
            accepted << path;
        else if (QDir::isAbsolutePath(path))
            accepted << QDir::cleanPath(path);
    }
    if (accepted.isEmpty())
        emit reopenRequested();
    else
        emit filesReceived(accepted);
}

void SingleInstance::Reopen() { emit reopenRequested(); }

} // namespace kavio
