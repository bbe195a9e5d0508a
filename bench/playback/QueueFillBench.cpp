// SPDX-License-Identifier: GPL-3.0-or-later
// The play queue at a real collection's size: a list of N real files (hard
// links to a few ffmpeg-made MP3s) filled and tagged, beside a bare loop of
// the same short tag reads on the same files with the same thread count,
// in one run. Prints the ratios; see CMakeLists.txt for the targets.
#include "fixtures/audio/AudioFixtures.h"
#include "playback/PlaylistManager.h"
#include "platform/OperationQueue.h"
#include "playback/PlaylistTagReader.h"
#include "tags/TagLibWrapper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace kavio {
namespace {

namespace fs = std::filesystem;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double loadAverage()
{
    double loads[1] = {0};
    return getloadavg(loads, 1) == 1 ? loads[0] : -1;
}

long rssKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

// `n` hard links to a few tagged MP3 files, and an M3U naming them.
struct Collection {
    fs::path dir;
    QString list;
    QStringList files;
};

Collection makeCollection(const fs::path& root, int n)
{
    // A file takes at most some 65,000 links: one source per 50,000 entries.
    static std::vector<fs::path> sources;
    const size_t wanted = std::max<size_t>(4, size_t(n) / 50000 + 1);
    while (sources.size() < wanted) {
        const size_t i = sources.size();
        const fs::path file = root / ("source" + std::to_string(i) + ".mp3");
        if (!fs::exists(file)) {
            fs::copy_file(test::AudioFixtures::tone("mp3", 20.0 + double(i % 4)), file);
            TagLibItem item;
            item.path = QString::fromStdString(file.string());
            item.artist = QStringLiteral("Artist %1").arg(i);
            item.title = QStringLiteral("Song %1").arg(i);
            TagLibWrapper().saveItem(item);
        }
        sources.push_back(file);
    }
    Collection c;
    c.dir = root / (std::string("n") + std::to_string(n));
    fs::create_directories(c.dir);
    QByteArray text = "#EXTM3U\n";
    for (int i = 0; i < n; ++i) {
        const fs::path link = c.dir / ("track " + std::to_string(i) + ".mp3");
        if (!fs::exists(link))
            fs::create_hard_link(sources[size_t(i) % wanted], link);
        c.files << QString::fromStdString(link.string());
        text += QByteArray::fromStdString(link.string()) + '\n';
    }
    c.list = QString::fromStdString((c.dir / "list.m3u").string());
    QFile out(c.list);
    out.open(QIODevice::WriteOnly);
    out.write(text);
    return c;
}

struct Run {
    double wall = 0;
    double cpu = 0;
    double longestStallMs = 0;
    int deliveries = 0;
    double firstIn = 0; // seconds until the first entries were in
    double allIn = 0; // seconds until every entry was in (the titles still being read)
    double firstTitle = 0; // seconds until the first title was in
};

// The nice value of the pool threads that read the queue's tags.
int poolNice()
{
    OperationQueue probe(QStringLiteral("NiceProbe"));
    std::atomic<int> nice{0};
    probe.addOperation([&] { nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))); });
    probe.waitUntilAllOperationsAreFinished();
    return nice.load();
}

// The same short reads, on as many threads as the queue's reader uses, at
// the given nice value (the pool's, for a like-for-like run on a busy machine).
Run bareLoop(const QStringList& files, int threads, int nice = 0)
{
    const double wall0 = wallSeconds(), cpu0 = cpuSeconds();
    std::atomic<int> next{0};
    std::atomic<int> titled{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice);
            const TagLibWrapper tags;
            for (int i = next++; i < files.size(); i = next++) {
                if (const auto item = tags.getTitleInfo(files[i]); item && item->title)
                    ++titled;
            }
        });
    }
    for (auto& w : workers)
        w.join();
    if (titled != files.size())
        std::fprintf(stderr, "bare loop: only %d of %lld files gave a title\n", titled.load(), qsizetype(files.size()));
    Run run;
    run.wall = wallSeconds() - wall0;
    run.cpu = cpuSeconds() - cpu0;
    return run;
}

// The queue filled from the M3U and every title read, with a main loop that
// does what the windows do: at most one delivery a frame reading the summary
// and a screenful of rows, and a 5 ms timer measuring its own lateness. The
// end is noticed from the queue's change notice (the summary counts the
// entries still without a title), not by polling.
Run queueFill(const QString& list, int n)
{
    const double wall0 = wallSeconds(), cpu0 = cpuSeconds();
    Run run;
    {
        PlaylistManager queue;
        queue.setSupportedExtensions({QStringLiteral("mp3")});
        QEventLoop loop;
        std::atomic<bool> pending{false};
        std::atomic<bool> checkPending{false};
        QElapsedTimer sinceDelivery;
        sinceDelivery.start();
        const auto finished = [&] {
            const PlaylistSummary s = queue.summary();
            if (run.firstIn == 0 && s.count > 0)
                run.firstIn = wallSeconds() - wall0;
            if (run.allIn == 0 && s.count == n)
                run.allIn = wallSeconds() - wall0;
            if (run.firstTitle == 0 && s.unreadCount < s.count)
                run.firstTitle = wallSeconds() - wall0;
            return s.count == n && s.unreadCount == 0;
        };
        queue.setPlaylistChangedCallback([&] {
            if (!checkPending.exchange(true)) {
                QMetaObject::invokeMethod(qApp, [&] {
                    checkPending = false;
                    if (finished())
                        loop.quit();
                });
            }
            if (pending.exchange(true))
                return;
            QMetaObject::invokeMethod(qApp, [&] {
                const int wait = int(std::max<qint64>(0, 16 - sinceDelivery.elapsed()));
                QTimer::singleShot(wait, qApp, [&] {
                    sinceDelivery.restart();
                    pending = false;
                    const PlaylistSummary s = queue.summary();
                    for (int row = 0; row < 30; ++row)
                        queue.currentItem(s.count / 2 + row);
                    ++run.deliveries;
                });
            });
        });
        QTimer lateness;
        QElapsedTimer lastTick;
        lateness.setTimerType(Qt::PreciseTimer);
        lateness.setInterval(5);
        QObject::connect(&lateness, &QTimer::timeout, [&] {
            if (lastTick.isValid())
                run.longestStallMs = std::max(run.longestStallMs, double(lastTick.nsecsElapsed()) / 1e6 - 5.0);
            lastTick.start();
        });
        lateness.start();
        queue.add({list});
        loop.exec();
        run.wall = wallSeconds() - wall0;
        run.cpu = cpuSeconds() - cpu0;
        queue.queue().sync([] {});
        const bool allTitled = queue.summary().unreadCount == 0;
        if (!allTitled)
            std::fprintf(stderr, "queue: the change notice came before every title was in\n");
    }
    return run;
}

void report(int n, const Run& bare, const Run& queue)
{
    std::printf("%7d entries  bare loop %.3f s %.2f CPU-s | queue %.3f s %.2f CPU-s (first entries in at %.3f s, "
                "first title at %.3f s, every entry at %.3f s) | "
                "ratio wall %.2fx CPU %.2fx (target <= 1.30) | longest main-thread stall %.1f ms | %d window "
                "deliveries\n",
                n, bare.wall, bare.cpu, queue.wall, queue.cpu, queue.firstIn, queue.firstTitle, queue.allIn,
                queue.wall / bare.wall, queue.cpu / bare.cpu, queue.longestStallMs, queue.deliveries);
    std::fflush(stdout);
}

} // namespace
} // namespace kavio

int main(int argc, char** argv)
{
    using namespace kavio;
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The child of the memory measure: only the load, in a fresh process.
    if (args.size() == 4 && args[1] == QStringLiteral("--rss-child")) {
        PlaylistManager queue;
        queue.setSupportedExtensions({QStringLiteral("mp3")});
        queue.add({args[2]});
        // A full read waits for the fill; the titles are read on the pool.
        const auto allTitled = [&] {
            queue.queue().sync([] {});
            return queue.summary().unreadCount == 0;
        };
        while (queue.count() != args[3].toInt() || queue.pendingTagReads() != 0 || !allTitled()) {
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
        std::printf("%ld\n", rssKiB());
        return 0;
    }
    const bool quick = qEnvironmentVariableIsSet("KAVIO_BENCH_QUICK");
    const bool million = args.contains(QStringLiteral("--million"));
    const fs::path root = fs::temp_directory_path() / "kavio-queue-bench";
    fs::create_directories(root);
    const int threads = PlaylistTagReader([](std::vector<PlaylistTagReader::Result>) {}).width();
    const int nice = poolNice();
    std::printf("tag reads on %d threads at nice %d; the bare loop runs at the same nice (a bare loop at nice 0 "
                "is shown beside it)\n",
                threads, nice);

    std::vector<int> sizes = quick ? std::vector<int>{2000} : std::vector<int>{20000, 100000};
    if (million)
        sizes.push_back(1000000);
    // Sizes given on the command line replace the usual ones.
    std::vector<int> given;
    for (const QString& arg : args.mid(1)) {
        bool ok = false;
        if (const int size = arg.toInt(&ok); ok && size > 0)
            given.push_back(size);
    }
    if (!given.empty())
        sizes = given;
    for (int n : sizes) {
        const Collection c = makeCollection(root, n);
        // Warm the page cache and TagLib once, then alternate.
        bareLoop(c.files, threads, nice);
        const Run bare = bareLoop(c.files, threads, nice);
        const Run queue = queueFill(c.list, n);
        const Run bareNormal = bareLoop(c.files, threads);
        report(n, bare, queue);
        std::printf("          bare loop at nice 0: %.3f s, queue / it %.2fx (load average %.1f)\n", bareNormal.wall,
                    queue.wall / bareNormal.wall, loadAverage());
        std::fflush(stdout);
        if (n == sizes.front()) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--rss-child"), c.list, QString::number(n)});
            child.waitForFinished(600000);
            const long kib = child.readAllStandardOutput().trimmed().toLong();
            std::printf("RSS of a process holding the %d-entry queue, every title read: %.1f MiB%s\n", n,
                        double(kib) / 1024.0, n == 20000 ? " (target <= 75)" : "");
        }
        if (!qEnvironmentVariableIsSet("KAVIO_BENCH_KEEP"))
            fs::remove_all(c.dir);
    }
    if (!million)
        std::printf("(run with --million for the 1,000,000-entry fill)\n");
    return 0;
}
