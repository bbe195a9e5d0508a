// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up time of the real player, black box: from fork/exec to the
// MapNotify of its main window and to the first frame drawn into it (the
// first time the window's pixels are no longer the empty black an Xvfb
// window starts with). Each launch has its own Xvfb, D-Bus session bus and
// home; "fresh" starts from an empty home, "warm" from one the same player
// has run in before (and quit). Peers run the same way in the same run, so
// the ratios travel between machines.
//
// usage: startup_bench [--rounds N] NAME=TITLE=COMMAND... [NAME=TITLE=COMMAND...]
//   TITLE is a substring of the main window's WM_NAME (empty: the first
//   top-level window mapped); COMMAND is run by /bin/sh.
// A launch that maps no main window within 20 s, or still runs 5 s after
// SIGTERM, gets its threads' stacks written to stuck.txt in its session's
// home, and that home is kept (its player.log beside it).

#include <xcb/xcb.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Player {
    std::string name, title, command;
};

struct Session {
    fs::path home;
    pid_t xvfb = -1;
    pid_t bus = -1;
    std::string display;
    std::string busAddress;
};

std::string readLine(int fd)
{
    std::string s;
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n')
        s += c;
    return s;
}

bool startSession(Session& s, const fs::path& home)
{
    s.home = home;
    fs::create_directories(home / "run");
    ::chmod((home / "run").c_str(), 0700);
    int p[2];
    if (::pipe(p) != 0)
        return false;
    s.xvfb = ::fork();
    if (s.xvfb == 0) {
        ::close(p[0]);
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 2);
        const std::string fd = std::to_string(p[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(p[1]);
    const std::string number = readLine(p[0]);
    char display[64];
    std::snprintf(display, sizeof display, ":%s", number.c_str());
    s.display = display;
    ::close(p[0]);
    if (s.display == ":")
        return false;
    // A private session bus for the player.
    int q[2];
    if (::pipe(q) != 0)
        return false;
    const pid_t launcher = ::fork();
    if (launcher == 0) {
        ::dup2(q[1], 1);
        ::close(q[0]);
        ::execlp("dbus-daemon", "dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(q[1]);
    s.busAddress = readLine(q[0]);
    s.bus = std::atoi(readLine(q[0]).c_str());
    ::close(q[0]);
    ::waitpid(launcher, nullptr, 0);
    return !s.busAddress.empty();
}

void endSession(Session& s)
{
    if (s.bus > 0)
        ::kill(s.bus, SIGTERM);
    if (s.xvfb > 0) {
        ::kill(s.xvfb, SIGTERM);
        ::waitpid(s.xvfb, nullptr, 0);
    }
}

void setEnvironment(const Session& s)
{
    const std::string h = s.home.string();
    ::setenv("HOME", h.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (h + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (h + "/.local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (h + "/.cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (h + "/run").c_str(), 1);
    ::setenv("DISPLAY", s.display.c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", s.busAddress.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("KAVIO_AUDIO_DEVICE", "none", 1);
}

std::string windowName(xcb_connection_t* c, xcb_window_t w)
{
    auto cookie = xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    xcb_get_property_reply_t* r = xcb_get_property_reply(c, cookie, nullptr);
    std::string name;
    if (r) {
        name.assign(static_cast<const char*>(xcb_get_property_value(r)),
                    static_cast<size_t>(xcb_get_property_value_length(r)));
        std::free(r);
    }
    return name;
}

// True once any pixel of the window is not black.
bool drawn(xcb_connection_t* c, xcb_window_t w)
{
    auto g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (!g)
        return false;
    const uint16_t width = g->width, height = g->height;
    std::free(g);
    auto img = xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, width, height, ~0u),
                                   nullptr);
    if (!img)
        return false;
    const uint8_t* d = xcb_get_image_data(img);
    const int n = xcb_get_image_data_length(img);
    bool any = false;
    for (int i = 0; i < n && !any; ++i)
        any = d[i] != 0;
    std::free(img);
    return any;
}

struct Launch {
    double mapped = -1, drawnAt = -1;
    bool stuck = false; // no main window, or still running 5 s after SIGTERM
};

// What a player that doesn't start or doesn't quit is doing: every thread's
// stack (gdb, when installed) and where the kernel has it waiting, appended
// to "stuck.txt" in the session's home, which is then kept.
void recordStuck(const Session& s, pid_t pid, const std::string& what)
{
    const fs::path out = s.home / "stuck.txt";
    if (FILE* f = std::fopen(out.c_str(), "a")) {
        std::fprintf(f, "== pid %d: %s\n", static_cast<int>(pid), what.c_str());
        std::fclose(f);
    }
    const std::string p = std::to_string(pid);
    const std::string command = "(echo '-- wchan:'; cat /proc/" + p + "/wchan; echo; echo '-- status:'; grep -E " +
                                "'^(State|SigBlk|SigIgn|SigCgt)' /proc/" + p + "/status; " + "timeout 60 gdb -p " + p +
                                " -batch -ex 'thread apply all bt' 2>&1) >> '" + out.string() + "' 2>&1";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "  (couldn't read all of what pid %d is doing)\n", static_cast<int>(pid));
    std::fprintf(stderr, "  %s: what it was doing is in %s\n", what.c_str(), out.c_str());
}

// Runs the player in the session until its main window is drawn (or 20 s
// passed), then quits it with SIGTERM and waits for it.
Launch launch(const Session& s, const Player& p)
{
    Launch out;
    xcb_connection_t* c = xcb_connect(s.display.c_str(), nullptr);
    if (xcb_connection_has_error(c))
        return out;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    const auto t0 = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        setEnvironment(s);
        const int devnull = ::open((s.home / "player.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        ::execl("/bin/sh", "sh", "-c", ("exec " + p.command).c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    auto since = [&] { return std::chrono::duration<double>(Clock::now() - t0).count(); };
    std::optional<xcb_window_t> main;
    const int fd = xcb_get_file_descriptor(c);
    while (!main && since() < 20) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        timeval tv{0, 100000};
        ::select(fd + 1, &set, nullptr, nullptr, &tv);
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY && !main) {
                const auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
                const double t = since();
                const std::string name = windowName(c, m->window);
                if (std::getenv("KAVIO_STARTUP_VERBOSE"))
                    std::fprintf(stderr, "  %.3f MapNotify \"%s\"%s\n", t, name.c_str(),
                                 m->override_redirect ? " (override)" : "");
                if (!m->override_redirect && (p.title.empty() || name.find(p.title) != std::string::npos)) {
                    main = m->window;
                    out.mapped = t;
                }
            }
            std::free(e);
        }
    }
    if (!main) {
        out.stuck = true;
        recordStuck(s, pid, "no main window mapped within 20 s");
    }
    while (main && since() < 20) {
        if (drawn(c, *main)) {
            out.drawnAt = since();
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Let it settle (and write its settings) before it quits.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            if (std::getenv("KAVIO_STARTUP_VERBOSE"))
                std::fprintf(stderr, "  ended after %.3f s, status %d\n", since(), status);
            xcb_disconnect(c);
            return out;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    out.stuck = true;
    recordStuck(s, pid, "still running 5 s after SIGTERM");
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    xcb_disconnect(c);
    return out;
}

double median(std::vector<double> v)
{
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    std::vector<Player> players;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
            continue;
        }
        const size_t e1 = a.find('='), e2 = e1 == std::string::npos ? e1 : a.find('=', e1 + 1);
        if (e2 == std::string::npos) {
            std::fprintf(stderr, "usage: startup_bench [--rounds N] NAME=TITLE=COMMAND...\n");
            return 2;
        }
        players.push_back({a.substr(0, e1), a.substr(e1 + 1, e2 - e1 - 1), a.substr(e2 + 1)});
    }
    if (players.empty()) {
        std::fprintf(stderr, "usage: startup_bench [--rounds N] NAME=TITLE=COMMAND...\n");
        return 2;
    }
    char tmpl[] = "/tmp/kavio-startup-XXXXXX";
    if (!::mkdtemp(tmpl))
        return 1;
    const fs::path work = tmpl;
    std::map<std::string, std::vector<double>> results;
    int failures = 0;
    for (int r = 0; r < rounds; ++r) {
        for (const Player& p : players) {
            const fs::path home = work / (p.name + "-" + std::to_string(r));
            Session s;
            if (!startSession(s, home)) {
                std::fprintf(stderr, "can't start a session (Xvfb, dbus-daemon)\n");
                return 1;
            }
            const Launch fresh = launch(s, p);
            // Let the session bus and the file system settle after the quit.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const Launch warm = launch(s, p);
            endSession(s);
            std::printf("round %d %-10s fresh mapped %.3f drawn %.3f | warm mapped %.3f drawn %.3f\n", r + 1,
                        p.name.c_str(), fresh.mapped, fresh.drawnAt, warm.mapped, warm.drawnAt);
            std::fflush(stdout);
            // A fresh launch that never draws fails the run; a warm one is
            // reported (-1) and left out of the medians.
            failures += fresh.drawnAt < 0;
            results[p.name + " fresh mapped"].push_back(fresh.mapped);
            results[p.name + " fresh drawn"].push_back(fresh.drawnAt);
            results[p.name + " warm mapped"].push_back(warm.mapped);
            results[p.name + " warm drawn"].push_back(warm.drawnAt);
            // A session where a player got stuck is kept for its record.
            if (fresh.stuck || warm.stuck)
                std::fprintf(stderr, "round %d %s: kept %s\n", r + 1, p.name.c_str(), home.c_str());
            else if (!std::getenv("KAVIO_STARTUP_VERBOSE"))
                fs::remove_all(home);
        }
    }
    if (!std::getenv("KAVIO_STARTUP_VERBOSE") && fs::is_empty(work))
        fs::remove(work);
    std::printf("\nmedians of %d rounds, seconds from fork/exec\n", rounds);
    for (const auto& [k, v] : results)
        std::printf("  %-28s %.3f\n", k.c_str(), median(v));
    const std::string first = players.front().name;
    for (size_t i = 1; i < players.size(); ++i)
        for (const char* m : {"warm mapped", "warm drawn", "fresh mapped", "fresh drawn"}) {
            const double a = median(results[first + " " + m]), b = median(results[players[i].name + " " + m]);
            if (a > 0 && b > 0)
                std::printf("%s_vs_%s %-12s %.2f\n", first.c_str(), players[i].name.c_str(), m, a / b);
        }
    return failures ? 1 : 0;
}
