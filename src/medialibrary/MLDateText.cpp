// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLDateText.h"

#include <QDate>
#include <QTime>

namespace kavio::MLDateText {

namespace {

// The decimal value of text[from, from + count), or -1 when one is no digit.
int digits(QStringView text, qsizetype from, qsizetype count)
{
    // The caller must have checked that the range lies within the text. With at most four digits
    // per call the value can't overflow.
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        // Only ASCII digits pass; a sign, a space or a digit of another script gives -1.
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

std::optional<QDateTime> parse(QStringView text)
{
    // yyyy-MM-dd HH:mm:ss
    // 0123456789012345678
    if (text.size() != 19 || text[4] != u'-' || text[7] != u'-' || text[10] != u' ' || text[13] != u':' ||
        text[16] != u':')
        return std::nullopt;
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    // Digits alone don't make a date: 2023-02-30 gets this far and is refused by QDate, as
    // 24:00:00 is by QTime.
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::LocalTime);
}

QString format(const QDateTime& dateTime)
{
    // Converted before the split, since the calendar day itself can differ between UTC and local
    // time.
    const QDateTime local = dateTime.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    // Zero padding keeps the fixed positions parse() checks: 5 March 2024 starts with
    // "2024-03-05".
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second());
}

} // namespace kavio::MLDateText
