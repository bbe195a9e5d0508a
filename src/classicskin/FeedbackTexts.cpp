// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/FeedbackTexts.h"

#include "classicskin/WindowRecords.h"
#include "platform/StringTable.h"

#include <QStringList>

#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace kavio {

namespace {

// Builds the texts shown in the title display, the playlist and the window titles. Words come from
// the string table through text(), while numbers and times are formatted here. The functions keep
// no state, so equal input gives equal text as long as the table doesn't change. Those returning
// an optional give none for an item, band or window they don't know, which leaves the decision to
// the caller.
QString text(const char* key) { return StringTable::text(StringTable::classicSkin, QString::fromLatin1(key)); }

// Pads to at least two digits and never cuts: 7 gives 07, 123 stays 123.
QString twoDigits(std::int64_t n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// The band labels below the sliders; bands 5-10 are read in kHz.
constexpr std::array<const char*, 10> kBandLabels{"70", "180", "320", "600", "1", "3", "6", "12", "14", "16"};

} // namespace

QString FeedbackTexts::formatTime(std::int64_t seconds)
{
    // Zero stands for an unknown duration. Otherwise the hours appear only from 3600 on: 3599
    // gives 59:59 and 3725 gives 1:02:05.
    if (seconds == 0)
        return QStringLiteral("?");
    if (seconds < 3600)
        return minutesSeconds(seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(twoDigits((seconds / 60) % 60))
        .arg(twoDigits(seconds % 60));
}

QString FeedbackTexts::minutesSeconds(std::int64_t seconds)
{
    // Minutes aren't wrapped at an hour: 3725 gives 62:05.
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(twoDigits(seconds % 60));
}

QString FeedbackTexts::volumeText(int volume)
{
    return text("VolumeKey") + QLatin1Char(' ') + QString::number(volume) + QLatin1Char('%');
}

// Widens the centre so that it is easy to hit: -23 to 23 count as 0, while 24 stays 24.
int FeedbackTexts::balanceDetent(int balance) { return std::abs(balance) <= 23 ? 0 : balance; }

QString FeedbackTexts::balanceText(int balance)
{
    if (balance == 0)
        return text("BalanceCenterKey");
    // The sign is shown as a side, not a minus: -40 gives 40% with the left word.
    return text("BalanceKey") + QLatin1Char(' ') + QString::number(std::abs(balance)) + QStringLiteral("% ") +
           text(balance < 0 ? "LeftKey" : "RightKey");
}

// The product is taken in 64 bits, since value * 100 can overflow an int. A value of 75 with a
// length of 300 gives 01:15/05:00 (25%).
QString FeedbackTexts::seekText(int value, int length)
{
    // A stream without a known length has no percentage to show.
    const int percent = length >= 1 ? static_cast<int>(static_cast<std::int64_t>(value) * 100 / length) : 0;
    const int total = length >= 1 ? length : 0;
    // One arg call with all the strings fills the places in a single pass, so a percent sign in
    // the translated word can't be taken for a place marker.
    return QStringLiteral("%1: %2:%3/%4:%5 (%6%)")
        .arg(text("SeekToKey"), twoDigits(value / 60), twoDigits(value % 60), twoDigits(total / 60),
             twoDigits(total % 60), QString::number(percent));
}

float FeedbackTexts::equalizerDecibels(int value)
{
    // Maps 0 to +12 dB and 63 to -12 dB, with zero at 31.5, between two whole values.
    float db = static_cast<float>((value - 31.5) / 31.5 * -12.0);
    // 31 and 32 come out at about 0.19 and -0.19 dB; both are made exactly 0, so the centre reads
    // as zero.
    if (std::fabs(db) <= 0.32f)
        db = 0;
    return db;
}

std::optional<QString> FeedbackTexts::equalizerBandText(int tag, int value)
{
    if (tag < 0 || tag > 10)
        return std::nullopt;
    const float db = equalizerDecibels(value);
    // The labels hold only the bands, so tag 1 is at index 0. Tag 3 with value 10 reads 320, the
    // Hz unit and +8.2.
    const QString frequency = tag == 0 ? text("equalizer.display.preamp") : QString::fromLatin1(kBandLabels[tag - 1]);
    const QString unit = tag == 0 ? QString() : text(tag <= 4 ? "equalizer.display.hz" : "equalizer.display.khz");
    // Only the plus is added, as QString::number writes the minus itself.
    const QString sign = db >= 0 ? QStringLiteral("+") : QString();
    return StringTable::format(StringTable::classicSkin, QStringLiteral("equalizer.display.title"), frequency, unit,
                               sign, QString::number(db, 'f', 1), text("equalizer.display.db"));
}

std::optional<QString> FeedbackTexts::clutterBarText(int item, bool alwaysOnTop, bool doubleSized)
{
    switch (item) {
    case 0:
        return text("ClutterBarOptionsMenuKey");
    case 1:
        // The text names what a press would do, so it is the opposite of the current state; the
        // double size text works the same way.
        return text(alwaysOnTop ? "ClutterBarDisableAlwaysOnTopKey" : "ClutterBarEnableAlwaysOnTopKey");
    case 2:
        return text("ClutterBarFileBoxKey");
    case 3:
        return text(doubleSized ? "ClutterBarDisableDoubleSizeKey" : "ClutterBarEnableDoubleSizeKey");
    case 4:
        return text("ClutterBarVisMenuKey");
    default:
        return std::nullopt;
    }
}

QString FeedbackTexts::itemTitle(std::optional<int> shownPosition, const std::optional<QString>& title,
                                 const QString& path)
{
    // The path stands in only when there is no title at all; an empty title is kept as it is.
    const QString prefix = shownPosition ? QString::number(*shownPosition) + QStringLiteral(". ") : QString();
    return prefix + (title ? *title : path);
}

QString FeedbackTexts::playlistInfo(const std::optional<std::vector<std::int64_t>>& selectedDurations,
                                    std::optional<std::int64_t> totalDuration)
{
    // No selection gives 0:00, but a selection that sums to 0 goes through formatTime and gives a
    // question mark.
    QString selection = QStringLiteral("0:00");
    if (selectedDurations) {
        std::int64_t sum = 0;
        for (std::int64_t d : *selectedDurations)
            sum += d;
        selection = formatTime(sum);
    }
    const QString total = totalDuration ? QStringLiteral("/") + formatTime(*totalDuration) : QStringLiteral("/0:00");
    return selection + total;
}

QString FeedbackTexts::streamInfo(int bitrate, int sampleRate, int channels)
{
    QStringList parts;
    if (bitrate > 0)
        parts << QStringLiteral("%1 kbps").arg(bitrate);
    // Whole kHz only, rounded down: 44100 gives 44 kHz. Rates below 1000 are left out rather than
    // shown as 0, and more than two channels still read as stereo.
    if (sampleRate >= 1000)
        parts << QStringLiteral("%1 kHz").arg(sampleRate / 1000);
    if (channels > 0)
        parts << (channels == 1 ? QStringLiteral("mono") : QStringLiteral("stereo"));
    return parts.join(QStringLiteral(", "));
}

QString FeedbackTexts::defaultTitle(const QString& shortVersion, const QString& buildVersion)
{
    return QStringLiteral("Kavio ") + shortVersion + QLatin1Char('(') + buildVersion + QLatin1Char(')');
}

QString FeedbackTexts::mainWindowTitle(const std::optional<QString>& playingEntry)
{
    const QString program = QStringLiteral("Kavio");
    // Without an entry, or with an empty one, the program name stands alone, with no dangling
    // dash.
    if (!playingEntry || playingEntry->isEmpty())
        return program;
    return *playingEntry + QStringLiteral(" - ") + program;
}

std::optional<QString> FeedbackTexts::windowTitle(const QString& windowIdentifier)
{
    const std::array<std::pair<const QString*, const char*>, 5> titles{{
        {&WindowRecords::mainId, "Kavio"},
        {&WindowRecords::playlistId, "Kavio Playlist"},
        {&WindowRecords::equalizerId, "Kavio Equalizer"},
        {&WindowRecords::albumArtId, "Kavio Album Art"},
        {&WindowRecords::mediaLibraryId, "Kavio Media Library"},
    }};
    for (const auto& [id, title] : titles)
        if (*id == windowIdentifier)
            return QString::fromLatin1(title);
    return std::nullopt;
}

} // namespace kavio
