// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/QuitSignals.h"

#include "platform/log/Logger.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kavio {

namespace {
// Carries a signal from handler context to the event loop: onSignal() writes to the pipe, the
// notifier wakes drain(), and drain() emits the quit. The pipe's write end and the previous
// actions are globals because a signal handler gets no object pointer. A non-negative g_writeFd
// also marks that an instance is watching.
const Logger& log()
{
    static const Logger logger{"QuitSignals"};
    return logger;
}

constexpr std::array<int, 3> quitSignals{SIGTERM, SIGINT, SIGHUP};
std::array<struct sigaction, 3> g_previous{};
volatile sig_atomic_t g_writeFd = -1;

void onSignal(int number)
{
    // The handler can interrupt code that is about to read errno, so the value is put back after
    // the write.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    if (g_writeFd >= 0) [[maybe_unused]]
        ssize_t n = ::write(g_writeFd, &byte, 1);
    errno = saved;
}
} // namespace

QuitSignals::QuitSignals(QObject* parent)
    : QObject(parent)
{
    // Leaves notifier_ null, so this object's destructor returns early and doesn't touch the first
    // instance's handlers.
    if (g_writeFd >= 0) {
        log().error("Can't watch the quit signals: %@", {"they are watched already"});
        return;
    }
    int fds[2];
    // Non-blocking at both ends: a full pipe can't hang the handler, and drain() can read until
    // nothing is left.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        log().error("Can't watch the quit signals: %@", {std::strerror(errno)});
        return;
    }
    readFd_ = fds[0];
    g_writeFd = fds[1];
    notifier_ = new QSocketNotifier(readFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::drain);

    // Installed last, when the pipe and notifier are ready for the first signal.
    struct sigaction action { };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < quitSignals.size(); ++i)
        ::sigaction(quitSignals[i], &action, &g_previous[i]);
}

QuitSignals::~QuitSignals()
{
    if (!notifier_)
        return;
    // The previous handlers go back before the pipe is closed, so that onSignal() isn't called for
    // a descriptor that is gone.
    for (std::size_t i = 0; i < quitSignals.size(); ++i)
        ::sigaction(quitSignals[i], &g_previous[i], nullptr);
    const int writeFd = g_writeFd;
    g_writeFd = -1;
    ::close(writeFd);
    delete notifier_;
    ::close(readFd_);
}

void QuitSignals::drain()
{
    // Everything that arrived so far is read at once: signals that came
    // together make one quit.
    std::array<unsigned char, 64> bytes{};
    for (;;) {
        const ssize_t n = ::read(readFd_, bytes.data(), bytes.size());
        // An empty pipe gives -1 (EAGAIN) here, which is the normal way out of the loop.
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            const int number = bytes[static_cast<std::size_t>(i)];
            if (emitted_) {
                log().info("Signal %d ignored: the player is quitting already", {number});
                continue;
            }
            emitted_ = true;
            log().info("Signal %d: quitting", {number});
            emit quitRequested(number);
        }
    }
}

} // namespace kavio
