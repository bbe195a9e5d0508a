// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OpenableFiles.h"

#include "platform/log/Logger.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace kavio {

namespace {

// Sorts paths into those to open and those refused with a reason. check() first judges by address,
// file type and extension, collecting audio files for a content probe. probeAll() runs these
// probes on several threads within a time budget, and check() then merges the results back in the
// order given. An empty reason means the path passes, at both stages.
bool isWebUrl(const QString& text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// A file without an extension matches no list, even one that holds an empty string.
bool listed(const QStringList& extensions, const QString& extension)
{
    return !extension.isEmpty() && extensions.contains(extension, Qt::CaseInsensitive);
}

// Each path's verdict: an empty reason lets it through.
std::vector<QString> probeAll(const QStringList& paths, const OpenableFiles::Probe& probe)
{
    // Sized up front with one slot per path. Threads write to different slots, so no lock is
    // needed, and slots that stay untouched let their paths through.
    std::vector<QString> reasons(static_cast<size_t>(paths.size()));
    const auto deadline = std::chrono::steady_clock::now() + OpenableFiles::probesTimeBudget;
    // Each fetch and increment hands an index to one thread, so no path is probed twice.
    std::atomic<qsizetype> next{0};
    std::atomic<qsizetype> probed{0};
    const auto work = [&] {
        for (qsizetype i = next++; i < paths.size(); i = next++) {
            // Tested before a probe starts. A running probe isn't cut short, so the call can last
            // longer than the budget.
            if (std::chrono::steady_clock::now() >= deadline)
                return;
            reasons[static_cast<size_t>(i)] = probe(paths.at(i));
            ++probed;
        }
    };
    // The calling thread counts as one, so two paths start at most one extra worker.
    // hardware_concurrency() may return 0, which is raised to 1.
    const qsizetype threads = std::min<qsizetype>({paths.size(), OpenableFiles::maxProbeThreads,
                                                   std::max(1, static_cast<int>(std::thread::hardware_concurrency()))});
    std::vector<std::thread> workers;
    for (qsizetype t = 1; t < threads; ++t) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // the threads there are do the rest
        }
    }
    work();
    for (std::thread& w : workers)
        w.join();
    // Counted after the joins, when no thread can still add to it.
    if (const qsizetype unprobed = paths.size() - probed.load(); unprobed > 0) {
        static const Logger logger{"OpenableFiles"};
        logger.info("The time for looking into the files ran out: %@ of %@ go on by their names alone",
                    {unprobed, paths.size()});
    }
    return reasons;
}

} // namespace

CommandLine::Checked OpenableFiles::check(const QStringList& paths, const QStringList& audioExtensions,
                                          const QStringList& playlistExtensions, const QStringList& skinExtensions,
                                          const Probe& probe)
{
    // In the order given: each path is openable, refused with a reason, or
    // waits for the probe of its content.
    struct Verdict {
        QString refusal;
        bool probed = false;
    };
    std::vector<Verdict> verdicts(static_cast<size_t>(paths.size()));
    QStringList toProbe;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths.at(i);
        Verdict& verdict = verdicts[static_cast<size_t>(i)];
        // Web addresses and folders pass unprobed; the address test comes first, so these never
        // reach the file system.
        if (isWebUrl(path))
            continue;
        const QFileInfo info(path);
        if (info.isDir())
            continue;
        if (!info.exists()) {
            verdict.refusal = QStringLiteral("No such file or folder");
            continue;
        }
        if (!info.isFile()) {
            verdict.refusal = QStringLiteral("Not a regular file");
            continue;
        }
        // The queue tells a file by the last part of its name, as here.
        const QString extension = info.suffix();
        // Tested before the audio list, so an extension found in both isn't probed.
        if (listed(playlistExtensions, extension) || listed(skinExtensions, extension))
            continue;
        if (!listed(audioExtensions, extension)) {
            verdict.refusal = QStringLiteral("Not a file Kavio plays (an audio file, a playlist, a folder or a skin)");
            continue;
        }
        // Without a probe, a listed audio extension is enough to pass.
        if (probe) {
            verdict.probed = true;
            toProbe << path;
        }
    }
    const std::vector<QString> reasons = toProbe.isEmpty() ? std::vector<QString>() : probeAll(toProbe, probe);
    CommandLine::Checked checked;
    size_t probed = 0;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const Verdict& verdict = verdicts[static_cast<size_t>(i)];
        QString refusal = verdict.refusal;
        // The reasons follow the order of toProbe, so the index advances just for probed paths.
        // With a.mp3, a playlist and c.flac, the last one reads reasons[1]. The index has already
        // moved on when the text is built, hence the - 1.
        if (verdict.probed && !reasons[probed++].isEmpty())
            refusal = QStringLiteral("Not audio Kavio can play (%1)").arg(reasons[probed - 1]);
        if (refusal.isEmpty())
            checked.openable << paths.at(i);
        else
            checked.refused << paths.at(i) + QStringLiteral(": ") + refusal;
    }
    return checked;
}

} // namespace kavio
