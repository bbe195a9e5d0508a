// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CrashReporter.h"

#include "platform/HttpClient.h"
#include "platform/PrivateFolder.h"
#include "platform/QtLogText.h"
#include "platform/log/Logger.h"

#include "KavioPlatformSettings.h"
#include "KavioVersion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <array>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace kavio {

namespace {
// Writes a small text report when one of five fatal signals arrives, and later posts the stored
// reports to an https endpoint one after another. start prepares the folder, path prefix, header
// text, alternate stack and signal handlers; onCrash then works from those static buffers, because
// allocating or locking in a crashed process could hang it. Sending doesn't depend on start:
// sendPendingReports fills the queue, and sendNext takes one path at a time and is called again
// from each response until the queue is empty. A report is deleted after a 2xx answer and
// otherwise stays for a later attempt.
const Logger& log()
{
    static const Logger logger{"CrashReporter"};
    return logger;
}

// The position in this list also selects the slot in g_previous, so start and the destructor must
// walk both arrays with the same index.
constexpr std::array<int, 5> crashSignals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
std::array<struct sigaction, 5> g_previous{};
// Everything the handler needs is prepared beforehand: it may only make
// async-signal-safe calls.
char g_pathPrefix[4096] = {};
char g_header[512] = {};
bool g_installed = false;
alignas(16) char g_altStack[64 * 1024];

const char* signalName(int number)
{
    switch (number) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

// Appends the decimal digits of `value` at `out`; returns the new end.
char* appendNumber(char* out, const char* end, unsigned long long value)
{
    // The largest 64-bit value has 20 digits, so 24 are enough. Digits come out lowest first: 407
    // is stored as 7, 0, 4 and copied backwards. The do loop runs once even for 0.
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value && n < 24);
    while (n > 0 && out < end)
        *out++ = digits[--n];
    return out;
}

char* appendText(char* out, const char* end, const char* text)
{
    while (*text && out < end)
        *out++ = *text++;
    return out;
}

void writeAll(int fd, const char* data, std::size_t size)
{
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; after an
    // error or a zero result the rest is dropped.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void onCrash(int number)
{
    // The handler was reset to the default on entry (SA_RESETHAND): the
    // signal raised at the end ends the process as it would have.
    char path[sizeof g_pathPrefix + 64];
    // One byte is held back for the terminating zero. The 64 bytes beyond the prefix cover two
    // numbers of up to 20 digits, the dash and ".txt", 45 in all.
    char* end = path + sizeof path - 1;
    char* p = appendText(path, end, g_pathPrefix);
    p = appendNumber(p, end, static_cast<unsigned long long>(::time(nullptr)));
    p = appendText(p, end, "-");
    p = appendNumber(p, end, static_cast<unsigned long long>(::getpid()));
    p = appendText(p, end, ".txt");
    *p = '\0';

    // O_EXCL and O_NOFOLLOW make the open fail on an existing file or link instead of writing into
    // it, and 0600 keeps the report to its owner. Without a descriptor the report is skipped, but
    // the signal is still raised.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        char line[128];
        char* lineEnd = line + sizeof line - 1;
        char* q = appendText(line, lineEnd, "Signal: ");
        q = appendNumber(q, lineEnd, static_cast<unsigned long long>(number));
        q = appendText(q, lineEnd, " (");
        q = appendText(q, lineEnd, signalName(number));
        q = appendText(q, lineEnd, ")\nBacktrace:\n");
        writeAll(fd, g_header, std::strlen(g_header));
        writeAll(fd, line, static_cast<std::size_t>(q - line));
        void* frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
    }
    ::raise(number);
}
} // namespace

CrashReporter::Settings CrashReporter::buildSettings(const QString& applicationFolder)
{
    Settings s;
    s.folder = QDir(applicationFolder).filePath(folderName);
    s.endpoint = QUrl(QStringLiteral(KAVIO_CRASH_REPORT_URL));
    s.secret = QByteArrayLiteral(KAVIO_APP_SECRET);
    s.version = QStringLiteral(KAVIO_VERSION);
    return s;
}

CrashReporter::CrashReporter(Settings settings, QObject* parent)
    : QObject(parent)
    , settings_(std::move(settings))
{
}

// A report still being sent ends with the client, calling nothing (and
// stays in the folder).
CrashReporter::~CrashReporter()
{
    // A reporter that never started has installed nothing; restoring from g_previous here would
    // take the handlers away from another one that is running.
    if (!started_)
        return;
    for (std::size_t i = 0; i < crashSignals.size(); ++i)
        ::sigaction(crashSignals[i], &g_previous[i], nullptr);
    g_installed = false;
}

bool CrashReporter::start()
{
    // A second call must not install again: sigaction would store onCrash itself in g_previous,
    // and the destructor could no longer bring back the earlier handlers.
    if (started_)
        return true;
    if (g_installed) {
        log().error("Can't start crash reports: %@", {"a crash reporter runs already"});
        return false;
    }
    QString error;
    // mkpath makes only the parent folders; the last one is left to PrivateFolder::ensure. When
    // mkpath fails, error is still empty, so the log names the folder instead.
    if (!QDir().mkpath(QFileInfo(settings_.folder).path()) || !PrivateFolder::ensure(settings_.folder, &error)) {
        log().error("Can't start crash reports: %@", {error.isEmpty() ? settings_.folder : error});
        return false;
    }
    const QByteArray prefix = QFile::encodeName(QDir(settings_.folder).filePath(QStringLiteral("crash-")));
    const QByteArray header = "Kavio crash report\nVersion: " + settings_.version.toUtf8() + "\n";
    // The copy below includes the terminating zero, so a prefix of 4095 bytes still fits and one
    // of 4096 is refused.
    if (prefix.size() >= static_cast<qsizetype>(sizeof g_pathPrefix)) {
        log().error("Can't start crash reports: %@", {"the folder's path is too long"});
        return false;
    }
    std::memcpy(g_pathPrefix, prefix.constData(), static_cast<std::size_t>(prefix.size()) + 1);
    std::strncpy(g_header, header.constData(), sizeof g_header - 1);

    // The first backtrace() loads what it needs; a crash is no time for it.
    void* frames[4];
    ::backtrace(frames, 4);

    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    ::sigaltstack(&stack, nullptr); // a stack overflow still gets its report

    struct sigaction action { };
    action.sa_handler = onCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (std::size_t i = 0; i < crashSignals.size(); ++i)
        ::sigaction(crashSignals[i], &action, &g_previous[i]);
    g_installed = true;
    started_ = true;
    log().debug("Crash reports go to %@", {settings_.folder});
    return true;
}

QStringList CrashReporter::pendingReports() const
{
    QStringList reports;
    const QDir dir(settings_.folder);
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("crash-*.txt")}, QDir::Files,
                                                  QDir::Time | QDir::Reversed);
    for (const QFileInfo& file : files)
        reports << file.absoluteFilePath();
    return reports;
}

void CrashReporter::sendPendingReports()
{
    accepted_ = 0;
    failed_ = 0;
    queue_.clear();
    const QUrl& endpoint = settings_.endpoint;
    if (endpoint.isEmpty()) {
        // Posted through the event loop so that the signal comes after this call has returned, as
        // it does when reports are really sent; with this as context it is dropped if the reporter
        // is destroyed first.
        QTimer::singleShot(0, this, [this] { emit sendingFinished(0, 0); });
        return;
    }
    if (!endpoint.isValid() || endpoint.scheme() != QLatin1String("https") || endpoint.host().isEmpty()) {
        log().error("Can't send crash reports: %@", {"the endpoint must be an https address"});
        QTimer::singleShot(0, this, [this] { emit sendingFinished(0, 0); });
        return;
    }
    if (!http_)
        http_ = std::make_unique<HttpClient>();
    queue_ = pendingReports();
    QTimer::singleShot(0, this, &CrashReporter::sendNext);
}

void CrashReporter::sendNext()
{
    if (queue_.isEmpty()) {
        emit sendingFinished(accepted_, failed_);
        return;
    }
    const QString path = queue_.takeFirst();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        log().error("Can't send crash report %@: %@", {path, file.errorString()});
        ++failed_;
        return sendNext();
    }
    const QByteArray body = file.read(maximumReportSize);

    HttpRequest request;
    request.url = settings_.endpoint;
    request.method = HttpRequest::Method::Post;
    request.body = body;
    request.transferTimeoutMs = 20000;
    request.headers = {
        {"Content-Type", "text/plain; charset=utf-8"}, {"User-Agent", "KAVIO"}, {secretHeader, settings_.secret}};
    request.tls = tls_;
    http_->send(request, [this, path](HttpResponse response) {
        // Both tests are needed, as a completed exchange can still carry a refusal: 204 counts as
        // accepted, while 302 or 500 goes to the other branch.
        if (response.error == HttpResponse::Error::None && response.status >= 200 && response.status < 300) {
            QFile::remove(path);
            ++accepted_;
        } else {
            // The error text names the URL at most, never the headers.
            const QString why = response.errorText.isEmpty()
                                    ? QStringLiteral("the endpoint answered %1").arg(response.status)
                                    : response.errorText;
            log().error("Can't send crash report %@: %@", {QFileInfo(path).fileName(), why});
            ++failed_;
        }
        // Called after success and failure alike, so one refused report doesn't hold up the rest;
        // without it sendingFinished would never come.
        sendNext();
    });
}

} // namespace kavio
