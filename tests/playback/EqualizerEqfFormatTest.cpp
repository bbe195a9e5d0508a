// SPDX-License-Identifier: GPL-3.0-or-later
// .eqf preset files: the 299-byte layout, judged by size alone, clamped on
// writing only.
#include "playback/EqualizerEqfFormat.h"

#include "fixtures/hostile/HostileFiles.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>

namespace kavio::test {
namespace {

// These tests build preset files byte by byte, pass them through EqualizerEqfFormat and compare
// both the returned values and the log. leadIn and eqfBytes write out the expected layout
// independently of the class, so a change in its own constants shows up here. In memory the preamp
// comes first and the ten bands follow, while on disk the bands fill 288 to 297 and the preamp is
// byte 298. The fixture gives each test its own folder and format object; the last test calls
// parse directly and touches no file.
QByteArray leadIn() { return QByteArray("Winamp EQ library file v1.1") + '\x1a' + "!--" + "Entry1"; }

// A file's bytes: the lead-in, the bands at 288.., the preamp at 298.
QByteArray eqfBytes(int preamp, const std::vector<int>& bands, qsizetype size = 299, char filler = '\0')
{
    // The filler survives only in bytes 37 to 287 of a full-size file, since the lead-in, bands
    // and preamp overwrite the rest.
    QByteArray bytes(size, filler);
    const QByteArray lead = leadIn();
    // Stopping at size as well lets the same builder make the zero-byte file without indexing past
    // its end.
    for (qsizetype i = 0; i < lead.size() && i < size; ++i)
        bytes[i] = lead[i];
    for (std::size_t i = 0; i < bands.size() && 288 + static_cast<qsizetype>(i) < size; ++i)
        bytes[288 + static_cast<qsizetype>(i)] = static_cast<char>(bands[i]);
    // A 298-byte file has room for all ten bands but not for this byte, so the preamp is left out.
    if (size > 298)
        bytes[298] = static_cast<char>(preamp);
    return bytes;
}

class EqfFormatTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return QString::fromStdString((dir_ / name).string()); }
    QString writeFile(const char* name, const QByteArray& bytes) const
    {
        // Closing happens when f goes out of scope, so the data is on disk before the caller uses
        // the returned path.
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path(name);
    }
    QByteArray readFile(const QString& p) const
    {
        QFile f(p);
        // A file that can't be opened looks the same as an empty one, so callers that index the
        // result assert its size first.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    std::filesystem::path dir_ = makeTempDir("eqf");
    EqualizerEqfFormat format_;
};

TEST_F(EqfFormatTest, NamesItsExtensionAndDescription)
{
    EXPECT_EQ(format_.fileExtension(), "eqf");
    EXPECT_FALSE(format_.description().isEmpty());
    EXPECT_NE(format_.description(), "eqf.description");
}

TEST_F(EqfFormatTest, ReadsPreampFirstThenTheBandsWhateverTheRestHolds)
{
    // 200 and 255 lie above the writer's limit of 63 and must come back unchanged, which also
    // shows that bytes are read as unsigned.
    const std::vector<int> bands{0, 10, 20, 30, 40, 50, 60, 63, 200, 255};
    for (char filler : {'\0', '\xff', 'x'}) {
        QByteArray bytes = eqfBytes(7, bands, 299, filler);
        if (filler == 'x')
            bytes.replace(0, 27, QByteArray(27, '?')); // a foreign header is not looked at
        const std::vector<int> values = format_.read(writeFile("any.eqf", bytes));
        EXPECT_EQ(values, (std::vector<int>{7, 0, 10, 20, 30, 40, 50, 60, 63, 200, 255})) << int(filler);
    }
}

TEST_F(EqfFormatTest, OnlyRegularFilesAreOpened)
{
    for (const HostileKind kind : kAllHostileKinds) {
        SCOPED_TRACE(describe(kind));
        const std::filesystem::path file = dir_ / (std::string(describe(kind)) + ".eqf");
        makeHostileFile(file, kind);
        // A fresh capture for each kind keeps a message logged for an earlier one from satisfying
        // the check.
        LogCapture capture;
        // Starting with one element means an empty result can only come from read itself.
        std::vector<int> values{1};
        // Opening a FIFO for reading normally waits for a writer, so the call is watched rather
        // than made directly, where it could hang the whole run.
        EXPECT_TRUE(returnsWithoutBlocking(file, [&] { values = format_.read(path(file.filename().c_str())); }));
        EXPECT_TRUE(values.empty());
        EXPECT_TRUE(capture.containsError("Error reading file: Not a regular file"));
    }
}

TEST_F(EqfFormatTest, OnlyExactly299BytesAreRead)
{
    // The sizes include one byte too few and one too many, so neither truncated nor longer files
    // are accepted.
    for (qsizetype size : {298, 300, 0, 1000}) {
        LogCapture capture;
        const QString p = writeFile("sized.eqf", eqfBytes(31, std::vector<int>(10, 31), size));
        EXPECT_TRUE(format_.read(p).empty()) << size;
        EXPECT_TRUE(capture.containsError("Invalid file size. Expected 299 bytes")) << size;
    }
}

TEST_F(EqfFormatTest, AMissingFileGivesNothing)
{
    LogCapture capture;
    EXPECT_TRUE(format_.read(path("missing.eqf")).empty());
    EXPECT_TRUE(capture.containsError("Error reading file: "));
}

TEST_F(EqfFormatTest, WritesTheLayoutByteForByte)
{
    const QString p = path("flat.eqf");
    format_.write(std::vector<int>(11, 31), p);
    const QByteArray bytes = readFile(p);
    ASSERT_EQ(bytes.size(), 299);
    // The three slices cover the file without a gap: 37 bytes of lead-in, 251 zeros and 11 values
    // make 299.
    EXPECT_EQ(bytes.left(37), leadIn());
    EXPECT_EQ(bytes.mid(37, 251), QByteArray(251, '\0'));
    EXPECT_EQ(bytes.mid(288, 11), QByteArray(11, '\x1f'));
}

TEST_F(EqfFormatTest, WritingClampsAndPlacesThePreampLast)
{
    const QString p = path("clamped.eqf");
    // Going in, 70 is the preamp and becomes 63, -5 is the first band and becomes 0, and the final
    // 64 becomes 63.
    format_.write({70, -5, 1, 2, 3, 4, 5, 6, 7, 63, 64}, p);
    const QByteArray bytes = readFile(p);
    ASSERT_EQ(bytes.size(), 299);
    EXPECT_EQ(static_cast<unsigned char>(bytes[298]), 63);
    EXPECT_EQ(static_cast<unsigned char>(bytes[288]), 0);
    EXPECT_EQ(static_cast<unsigned char>(bytes[297]), 63);
    EXPECT_EQ(format_.read(p), (std::vector<int>{63, 0, 1, 2, 3, 4, 5, 6, 7, 63, 63}));
}

TEST_F(EqfFormatTest, TheNameFieldAlwaysSaysEntry1)
{
    QByteArray named = eqfBytes(31, std::vector<int>(10, 31));
    // The replacement is exactly eight bytes long, so later offsets and the total size stay the
    // same.
    named.replace(31, 8, "MyPreset");
    const std::vector<int> values = format_.read(writeFile("named.eqf", named));
    ASSERT_EQ(values.size(), 11u);
    const QString p = path("rewritten.eqf");
    format_.write(values, p);
    // The explicit length is needed because a plain C string would end at the first zero byte.
    EXPECT_EQ(readFile(p).mid(31, 8), QByteArray("Entry1\0\0", 8));
}

TEST_F(EqfFormatTest, WrongValueCountsWriteNothingAndKeepTheOldFile)
{
    const QString p = writeFile("old.eqf", "old");
    // Too many values are refused just like too few; nothing is cut to eleven.
    for (std::size_t n : {0u, 10u, 12u}) {
        LogCapture capture;
        format_.write(std::vector<int>(n, 31), p);
        EXPECT_TRUE(capture.containsError("Values < 11")) << n;
        EXPECT_EQ(readFile(p), "old") << n;
    }
    // A refused write must not leave a new, empty file behind either.
    format_.write(std::vector<int>(10, 31), path("none.eqf"));
    EXPECT_FALSE(QFile::exists(path("none.eqf")));
}

TEST_F(EqfFormatTest, AnUnwritableDestinationIsLogged)
{
    LogCapture capture;
    format_.write(std::vector<int>(11, 31), path("no-such-folder/x.eqf"));
    EXPECT_TRUE(capture.containsError("Error saving file: "));
}

TEST(EqfParseTest, ParseIsPureOverBytes)
{
    EXPECT_FALSE(EqualizerEqfFormat::parse(QByteArray(298, '\0')));
    EXPECT_FALSE(EqualizerEqfFormat::parse(QByteArray(300, '\0')));
    // These bytes have no signature at all, yet 299 of them are enough for eleven values of 5.
    const auto values = EqualizerEqfFormat::parse(QByteArray(299, '\x05'));
    ASSERT_TRUE(values);
    EXPECT_EQ(*values, std::vector<int>(11, 5));
}

} // namespace
} // namespace kavio::test
