// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SingleInstance.h"

#include "platform/QtLogText.h"
#include "platform/log/Logger.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QUrl>

#include <algorithm>
#include <iterator>

namespace kavio {

namespace {
// Decides over the session bus whether this process becomes the one player or passes its request
// to the running one. On the sending side claim() and deliver() normalise the arguments and go
// through call(), which turns the bus reply into an Answer and fills handOverError_ and
// refusedFiles_. On the receiving side the exported slots turn each call into a signal, with files
// passing admit() first. The two sides share the method names, the object path and the error name,
// so these must change together.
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

// The bus method each command is delivered with.
struct CommandMethod {
    CommandLine::Command command;
    const char* method;
};
// The names are looked up on the bus at run time, so each must match an exported slot's spelling
// exactly; the compiler won't notice a renamed slot.
constexpr CommandMethod commandMethods[] = {
    {CommandLine::Command::play, "Play"},           {CommandLine::Command::pause, "Pause"},
    {CommandLine::Command::playPause, "PlayPause"}, {CommandLine::Command::stop, "Stop"},
    {CommandLine::Command::next, "Next"},           {CommandLine::Command::previous, "Previous"},
    {CommandLine::Command::show, "Reopen"},
};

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
    // Only a primary still holds registrations, since claim() takes the object back when it
    // doesn't get the name. The name goes first, so callers stop finding this process before its
    // object disappears.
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
        // Web and file URLs are matched before the general scheme test, which would otherwise drop
        // them.
        if (isWebUrl(argument)) {
            paths << argument;
        } else if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            const QUrl url(argument);
            const QString local = url.isLocalFile() && url.host().isEmpty() ? url.toLocalFile() : QString();
            if (!local.isEmpty() && QDir::isAbsolutePath(local))
                paths << QDir::cleanPath(local);
        } else if (!hasUriScheme(argument)) {
            // From /home/u, "../x.mp3" becomes /home/x.mp3. An absolute argument ignores the base
            // and is only cleaned.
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
        // The object is registered before the name, so a launch that sees the name taken finds
        // something to call. If the name can't be had, the object is withdrawn again.
        if (bus_.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots)) {
            const auto reply = bus_.interface()->registerService(serviceName_,
                                                                 QDBusConnectionInterface::DontQueueService,
                                                                 QDBusConnectionInterface::DontAllowReplacement);
            if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
                return role_ = Role::Primary;
            bus_.unregisterObject(objectPath);
        }
        // Depends on the normalised paths, not the raw arguments: when all of them were dropped,
        // the launch asks for a reopen as if it had named none.
        switch (paths.isEmpty() ? call(QStringLiteral("Reopen"), {}, false)
                                : call(QStringLiteral("OpenFiles"), paths, true)) {
        case Answer::Taken:
            return role_ = Role::Forwarded;
        case Answer::Refused:
            return role_ = Role::Refused;
        case Answer::Unanswered:
        case Answer::NoOwner:
            break;
        }
        // If the name still has an owner, that player is there but didn't take the request, so
        // another round won't help. If the name is free, the loop goes on to try for it again.
        if (bus_.interface()->isServiceRegistered(serviceName_).value()) {
            log().error("Can't hand the files to the running player: %@", {handOverError_});
            if (handOverError_.isEmpty())
                handOverError_ = QStringLiteral("no answer");
            return role_ = Role::Unanswered;
        }
    }
    log().error("Can't hand the files to the running player: %@", {QStringLiteral("the bus name can't be had")});
    // Reached when both rounds failed to get the name and yet found no owner afterwards.
    return role_ = Role::Standalone;
}

// Stops at the first call that isn't taken and returns its outcome. Calls taken earlier stay in
// effect: if the files are taken and the first command gets no answer, the result is Unanswered
// though the files were handed over.
SingleInstance::Delivery SingleInstance::deliver(const Request& request, const QString& workingDirectory)
{
    refusedFiles_.clear();
    handOverError_.clear();
    // The connection is tested first, so the bus interface is used only when connected.
    if (!bus_.isConnected() || !bus_.interface()->isServiceRegistered(serviceName_).value()) {
        handOverError_ = bus_.isConnected() ? QStringLiteral("no player runs") : QStringLiteral("no session bus");
        return Delivery::NotRunning;
    }
    const auto delivery = [](Answer answer) {
        switch (answer) {
        case Answer::Taken:
            return Delivery::Taken;
        case Answer::Refused:
            return Delivery::Refused;
        case Answer::NoOwner:
            return Delivery::NotRunning;
        case Answer::Unanswered:
            break;
        }
        return Delivery::Unanswered;
    };
    if (!request.files.isEmpty()) {
        const Answer answer = call(request.enqueue ? QStringLiteral("EnqueueFiles") : QStringLiteral("OpenFiles"),
                                   normalizeArguments(request.files, workingDirectory), true);
        if (answer != Answer::Taken)
            return delivery(answer);
    }
    for (const CommandLine::Command command : request.commands) {
        const auto* named = std::find_if(std::begin(commandMethods), std::end(commandMethods),
                                         [&](const CommandMethod& m) { return m.command == command; });
        if (const Answer answer = call(QLatin1String(named->method), {}, false); answer != Answer::Taken)
            return delivery(answer);
    }
    return Delivery::Taken;
}

// Sends one call and waits up to handOverTimeoutMs. `withPaths` decides whether the list is sent
// as an argument at all, because the slots without parameters must be called without one.
SingleInstance::Answer SingleInstance::call(const QString& method, const QStringList& paths, bool withPaths)
{
    QDBusMessage message = QDBusMessage::createMethodCall(serviceName_, objectPath, interfaceName, method);
    if (withPaths)
        message << paths;
    // Events keep flowing while waiting, so a player in this same process
    // (as in tests) can answer.
    const QDBusMessage reply = bus_.call(message, QDBus::BlockWithGui, handOverTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        // Only the file calls return a value, the list of refused files. It is appended, so a
        // partly accepted hand-over is Taken and still leaves its refusals in refusedFiles_.
        if (!reply.arguments().isEmpty())
            refusedFiles_ << reply.arguments().constFirst().toStringList();
        return Answer::Taken;
    }
    handOverError_ = reply.errorMessage();
    if (reply.errorName() == nothingToOpenError) {
        // Undoes the join in admit(): "a: x\nb: y" becomes the two entries "a: x" and "b: y".
        refusedFiles_ = reply.errorMessage().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return Answer::Refused;
    }
    // Kept apart from a timeout, since here nobody owns the name: deliver() reports NotRunning
    // instead of Unanswered.
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return Answer::NoOwner;
    return Answer::Unanswered;
}

QStringList SingleInstance::admit(const QStringList& paths, QStringList* refused)
{
    // The sender is another launch of ours, but still outside input: only
    // absolute paths and http(s) URLs are passed on.
    QStringList accepted;
    for (const QString& path : paths) {
        if (isWebUrl(path))
            accepted << path;
        else if (QDir::isAbsolutePath(path))
            accepted << QDir::cleanPath(path);
    }
    // When nothing is left to check, or no check is set, `refused` stays empty. OpenFiles() relies
    // on that to tell "no files" from "all refused".
    if (!fileCheck_ || accepted.isEmpty())
        return accepted;
    const CommandLine::Checked checked = fileCheck_(accepted);
    *refused = checked.refused;
    if (!checked.refused.isEmpty())
        log().error("Can't open what a later launch handed over: %@", {checked.refused.join(QStringLiteral("; "))});
    // A direct call from this process has no bus message to answer, hence the calledFromDBus()
    // test. Once the error is sent, Qt ignores the slot's return value.
    if (checked.openable.isEmpty() && calledFromDBus())
        sendErrorReply(nothingToOpenError, checked.refused.join(QLatin1Char('\n')));
    return checked.openable;
}

// If /m/a.mp3 passes and /m/b.txt is refused, filesReceived carries the first and the reply names
// the second. If all are refused, no signal is emitted; if none were left to check, the windows
// are reopened.
QStringList SingleInstance::OpenFiles(const QStringList& paths)
{
    QStringList refused;
    const QStringList open = admit(paths, &refused);
    if (!open.isEmpty())
        emit filesReceived(open);
    else if (refused.isEmpty())
        emit reopenRequested();
    return refused;
}

// Unlike OpenFiles(), an empty list has no effect here: it doesn't ask for a reopen.
QStringList SingleInstance::EnqueueFiles(const QStringList& paths)
{
    QStringList refused;
    const QStringList open = admit(paths, &refused);
    if (!open.isEmpty())
        emit filesEnqueued(open);
    return refused;
}

void SingleInstance::Reopen() { emit reopenRequested(); }
void SingleInstance::Play() { emit commandReceived(CommandLine::Command::play); }
void SingleInstance::Pause() { emit commandReceived(CommandLine::Command::pause); }
void SingleInstance::PlayPause() { emit commandReceived(CommandLine::Command::playPause); }
void SingleInstance::Stop() { emit commandReceived(CommandLine::Command::stop); }
void SingleInstance::Next() { emit commandReceived(CommandLine::Command::next); }
void SingleInstance::Previous() { emit commandReceived(CommandLine::Command::previous); }

} // namespace kavio
