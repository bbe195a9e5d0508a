// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <memory>
#include <unordered_map>

struct UCollator;

namespace kavio {

class Logger;

// The order and the matching of texts for a reader of one locale, through
// ICU's collation: "Ø" sorts with "O" for an English reader and after "Z"
// for a Norwegian one, accented letters sit beside their plain ones.
//
// The media library stores a sort key beside each text it sorts (comparing
// keys bytewise gives the collation's order, so a sort makes no collation
// call per comparison) and a search text that a plain substring match can
// use (letters in one case; marks the locale doesn't count as a letter of
// their own dropped: "é" matches "e" in English, "å" stays itself in
// Norwegian); the play queue sorts its entries by the same keys.
//
// ICU's collation is opened when a key or a non-ASCII search text is first
// asked for (or the identity): a library whose stored keys are current
// (its stamp) and a queue that is never sorted don't load ICU's rules.
//
// Not thread-safe: the library uses it under its connection's lock, and a
// thread of its own makes keys with a clone; the queue uses one of its own
// inside its exclusive blocks.
class TextCollator {
public:
    // `locale` as ICU names it ("nb_NO", "en_US"); empty, "C" or "POSIX"
    // mean the root order. A locale ICU doesn't know falls back to its
    // nearest parent or the root order (logged).
    // With `numbersByValue`, runs of digits sort by their value ("2" before
    // "10"), as the play queue orders its entries; the identity says so.
    explicit TextCollator(const QString& locale, bool numbersByValue = false);
    ~TextCollator();
    TextCollator(const TextCollator&) = delete;
    TextCollator& operator=(const TextCollator&) = delete;

    // A collator of the same locale and rules, for use on another thread:
    // it makes the same keys and search texts as this one. Null (logged)
    // when ICU can't copy the opened collation.
    std::unique_ptr<TextCollator> clone() const;

    // The locale of the program's environment for ordering texts (its
    // collation setting: LC_ALL, then LC_COLLATE, then LANG).
    static QString environmentLocale();

    // The locale actually used and the version of its rules (opens the
    // collation).
    const QString& identity() const;

    // What the keys and search texts depend on, known without opening the
    // collation: the locale asked for, the order of numbers and the versions
    // of ICU and of Unicode the program runs with. Two collators of one
    // stamp make the same keys; stored keys made under another stamp are
    // made again.
    const QString& stamp() const { return stamp_; }

    // Whether ICU's collation has been opened (by a key, a non-ASCII search
    // text or the identity).
    bool isOpen() const { return opened_; }

    // The sort key of a text: bytewise comparison of two keys orders the
    // texts as the collation does (a key holds no zero byte).
    QByteArray sortKey(QStringView text) const;
    // The same, appended to `out`.
    void appendSortKey(QStringView text, std::string& out) const;

    // The text to match a search against, and the search folded the same
    // way: a substring of one folded text is a match.
    QString searchText(QStringView text) const;

private:
    TextCollator() = default;
    void open() const;
    QString foldCharacter(char32_t c) const;

    static const Logger logger_;
    QString locale_; // as asked for; empty for the root order
    bool numbersByValue_ = false;
    QString stamp_;
    mutable bool opened_ = false;
    mutable UCollator* collator_ = nullptr; // the locale's full order
    mutable UCollator* primary_ = nullptr; // the same at base-letter strength
    mutable QString identity_;
    mutable std::unordered_map<char32_t, QString> folded_;
};

} // namespace kavio
