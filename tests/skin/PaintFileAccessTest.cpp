// SPDX-License-Identifier: GPL-3.0-or-later
// Painting and the display tick read nothing from disk: every sheet, text
// file and cursor of a skin is decoded when the skin loads. A program paints
// the skinned windows frame after frame under strace, and no file-system
// call may fall between its two markers.
#include "fixtures/skins/CursorWriter.h"
#include "fixtures/skins/FixtureSkin.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <filesystem>

namespace kavio::test {
namespace {

namespace fs = std::filesystem;

struct Trace {
    bool begun = false;
    bool ended = false;
    QStringList fileCalls;
};

// The file-system calls strace saw between the markers.
Trace readTrace(const QString& text)
{
    Trace trace;
    for (const QString& line : text.split(u'\n')) {
        if (line.contains(QLatin1String("kavio-paint-begin"))) {
            trace.begun = true;
            continue;
        }
        if (line.contains(QLatin1String("kavio-paint-end"))) {
            trace.ended = true;
            break;
        }
        if (!trace.begun || line.trimmed().isEmpty())
            continue;
        // The markers are the only writes traced; a call split across
        // threads counts once, at its start.
        if (line.contains(QLatin1String("write(")) || line.contains(QLatin1String("resumed>")) ||
            line.startsWith(QLatin1String("+++")) || line.contains(QLatin1String("--- SIG")))
            continue;
        trace.fileCalls << line;
    }
    return trace;
}

// A skin of every kind of file, in mixed case and a subfolder.
void writeSkin(const fs::path& dir)
{
    skins::writeCompleteSkin(dir);
    fs::create_directories(dir / "Extra");
    fs::rename(dir / "MAIN.bmp", dir / "Extra" / "Main.BMP");
    skins::writeFile(dir / "PLEDIT.TXT", "[Text]\r\nNormal=#FFCC00\r\nNormalBG=#202040\r\nFont=Arial\r\n");
    QByteArray viscolor;
    for (int i = 0; i < 24; ++i)
        viscolor += QByteArray::number(i * 10) + "," + QByteArray::number(255 - i * 10) + ",7, // colour\r\n";
    skins::writeFile(dir / "viscolor.txt", viscolor);
    skins::writeFile(dir / "Region.txt", "[Normal]\r\nNumPoints=4\r\nPointList=0,0, 275,0, 275,116, 0,116\r\n"
                                         "[Equalizer]\r\nNumPoints=4\r\nPointList=0 0 275 0 275 116 0 116\r\n");
    const QByteArray cursor = skins::CursorWriter::cur(skins::CursorWriter::solid(16, 16, qRgba(200, 10, 10, 255)),
                                                       QPoint(3, 4));
    skins::writeFile(dir / "normal.cur", cursor);
    skins::writeFile(dir / "titlebar.cur", cursor);
}

TEST(PaintFileAccess, AHundredPaintedFramesTouchNoFile)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    ASSERT_FALSE(strace.isEmpty()) << "strace is needed (scripts/install-deps.sh installs it)";
    const fs::path dir = makeTempDir("paintaccess");
    writeSkin(dir / "skin");
    const QString log = QString::fromStdString((dir / "trace.txt").string());

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // LeakSanitizer can't run under a tracer (a sanitizer build checks the
    // painting program for leaks in its own tests).
    const QString sanitizer = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               sanitizer.isEmpty() ? QStringLiteral("detect_leaks=0") : sanitizer + QStringLiteral(":detect_leaks=0"));
    run.setProcessEnvironment(env);
    run.start(strace, {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"),
                       QStringLiteral("trace=%file,getdents64,write"), QStringLiteral("-o"), log,
                       QStringLiteral(KAVIO_PAINT_FRAMES), QString::fromStdString((dir / "skin").string()),
                       QStringLiteral("100")});
    ASSERT_TRUE(run.waitForFinished(120000)) << run.errorString().toStdString();
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Trace trace = readTrace(QString::fromUtf8(file.readAll()));
    ASSERT_TRUE(trace.begun && trace.ended) << "the painting program's markers are missing from the trace";
    EXPECT_TRUE(trace.fileCalls.isEmpty())
        << trace.fileCalls.size()
        << " file-system calls while painting, first: " << trace.fileCalls.mid(0, 10).join(u'\n').toStdString();
}

// The trace reading itself: markers, split calls and writes.
TEST(PaintFileAccess, TraceReadingCountsOnlyFileCallsBetweenTheMarkers)
{
    const struct {
        const char* trace;
        int calls;
        bool complete;
    } cases[] = {
        {"1 openat(AT_FDCWD, \"a\", O_RDONLY) = 3\n"
         "1 write(1, \"kavio-paint-begin\\n\", 18) = 18\n"
         "1 write(1, \"kavio-paint-end\\n\", 16) = 16\n",
         0, true},
        {"1 write(1, \"kavio-paint-begin\\n\", 18) = 18\n"
         "1 openat(AT_FDCWD, \"/s/main.bmp\", O_RDONLY) = 3\n"
         "2 getdents64(3 <unfinished ...>\n"
         "2 <... getdents64 resumed>, 0x1, 32768) = 0\n"
         "1 newfstatat(AT_FDCWD, \"/s\", {}, 0) = 0\n"
         "1 write(1, \"kavio-paint-end\\n\", 16) = 16\n",
         3, true},
        {"1 write(1, \"kavio-paint-begin\\n\", 18) = 18\n"
         "1 openat(AT_FDCWD, \"x\", O_RDONLY) = 3\n",
         1, false},
    };
    for (const auto& c : cases) {
        const Trace trace = readTrace(QString::fromLatin1(c.trace));
        EXPECT_EQ(trace.fileCalls.size(), c.calls) << c.trace;
        EXPECT_EQ(trace.begun && trace.ended, c.complete) << c.trace;
    }
}

} // namespace
} // namespace kavio::test
