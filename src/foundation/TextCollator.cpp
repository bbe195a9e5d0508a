// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/TextCollator.h"

#include "platform/log/Logger.h"
#include "platform/QtLogText.h"

#include <unicode/ucol.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/uloc.h>
#include <unicode/uversion.h>

#include <array>
#include <cstdlib>

namespace kavio {

// Wraps an ICU collator that gives texts byte-comparable sort keys and folds them for searching.
// The constructor only records the settings and a stamp; the collator is opened at the first call
// that needs it, with the root order as the fallback. A second collator of primary strength tells
// foldCharacter whether a marked letter counts as its base letter. Opening and the cache of folded
// characters change the object inside const methods without a lock, so calls on one object must
// not overlap.
const Logger TextCollator::logger_{"TextCollator"};

namespace {

UCollator* openCollator(const QByteArray& locale, UErrorCode& status)
{
    // ICU calls do nothing when handed a failed status, so an earlier failure must be cleared
    // before the second try.
    status = U_ZERO_ERROR;
    return ucol_open(locale.constData(), &status);
}

bool isAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Case folding that may lengthen a text ("ß" to "ss"), as a search must
// match both spellings; Qt's folds one character to one.
QString fullCaseFold(const QString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    std::array<UChar, 16> buffer;
    const int32_t length = u_strFoldCase(buffer.data(), static_cast<int32_t>(buffer.size()),
                                         reinterpret_cast<const UChar*>(text.utf16()),
                                         static_cast<int32_t>(text.size()), U_FOLD_CASE_DEFAULT, &status);
    // A result that doesn't fit sets a failure status and falls back to Qt's folding. One that
    // fills the buffer exactly is only a warning about the missing terminator, which is harmless
    // as the length is passed on.
    if (U_FAILURE(status) || length > static_cast<int32_t>(buffer.size()))
        return text.toCaseFolded();
    return QString(reinterpret_cast<const QChar*>(buffer.data()), length);
}

QString versionText(const UVersionInfo version)
{
    std::array<char, U_MAX_VERSION_STRING_LENGTH> text{};
    u_versionToString(version, text.data());
    return QString::fromLatin1(text.data());
}

} // namespace

// The stamp is built from the settings and the library versions alone, so it is there without
// opening a collator. For locale "C" with numbers by value it starts with "root;icu" and ends with
// ";numbers".
TextCollator::TextCollator(const QString& locale, bool numbersByValue)
    : locale_((locale == "C" || locale == "POSIX") ? QString() : locale)
    , numbersByValue_(numbersByValue)
{
    UVersionInfo icu;
    u_getVersion(icu);
    UVersionInfo unicode;
    u_getUnicodeVersion(unicode);
    stamp_ = QString("%1;icu %2;unicode %3%4")
                 .arg(locale_.isEmpty() ? QStringLiteral("root") : locale_, versionText(icu), versionText(unicode),
                      numbersByValue_ ? QStringLiteral(";numbers") : QString());
}

void TextCollator::open() const
{
    if (opened_)
        return;
    // Set before trying, so a failure is logged once and not tried again at every call.
    opened_ = true;
    bool numbersByValue = numbersByValue_;
    UErrorCode status = U_ZERO_ERROR;
    collator_ = openCollator(locale_.toUtf8(), status);
    if (U_FAILURE(status) || !collator_) {
        logger_.error("Can't open the collation of locale %@ (%@); texts sort in the root order",
                      {locale_, u_errorName(status)});
        // If this fails too, collator_ stays null: sort keys come out empty and folding goes by
        // case alone.
        collator_ = openCollator("", status);
    } else if (status == U_USING_DEFAULT_WARNING && !locale_.isEmpty()) {
        // ICU reports the fallback to root as a warning, not a failure, so the collator is usable
        // here.
        logger_.error("No collation is known for locale %@; texts sort in the root order", {locale_});
    }
    UErrorCode primaryStatus = U_ZERO_ERROR;
    if (collator_ && numbersByValue) {
        ucol_setAttribute(collator_, UCOL_NUMERIC_COLLATION, UCOL_ON, &primaryStatus);
        if (U_FAILURE(primaryStatus)) {
            logger_.error("Can't sort numbers by value (%@); digits sort as text", {u_errorName(primaryStatus)});
            // Only the local flag is cleared: identity_ then tells the order really in use, while
            // stamp_ keeps the one asked for.
            numbersByValue = false;
        }
        primaryStatus = U_ZERO_ERROR;
    }
    if (collator_) {
        // The locale the rules were really taken from, which can be a parent of the one asked for,
        // or root.
        const char* actual = ucol_getLocaleByType(collator_, ULOC_ACTUAL_LOCALE, &primaryStatus);
        primaryStatus = U_ZERO_ERROR;
        // Primary strength compares base letters and ignores case and those accents the locale
        // treats as mere marks.
        primary_ = ucol_clone(collator_, &primaryStatus);
        if (primary_)
            ucol_setStrength(primary_, UCOL_PRIMARY);
        UVersionInfo version;
        ucol_getVersion(collator_, version);
        identity_ = QString("%1@%2").arg(QString::fromUtf8(actual && *actual ? actual : "root"), versionText(version));
        if (numbersByValue)
            identity_ += QStringLiteral("+numbers");
    }
}

const QString& TextCollator::identity() const
{
    open();
    return identity_;
}

std::unique_ptr<TextCollator> TextCollator::clone() const
{
    // Nothing is open yet, so the same settings are enough and the new object opens its own
    // collator when needed.
    if (!opened_)
        return std::make_unique<TextCollator>(locale_, numbersByValue_);
    std::unique_ptr<TextCollator> copy(new TextCollator());
    UErrorCode status = U_ZERO_ERROR;
    if (collator_)
        copy->collator_ = ucol_clone(collator_, &status);
    // A source whose own opening failed has no collator to copy and still gives a valid clone;
    // only a failed copy returns null, which the caller must check for.
    if (U_FAILURE(status) || (collator_ && !copy->collator_)) {
        logger_.error("Can't copy the collation %@ (%@)", {identity_, u_errorName(status)});
        return nullptr;
    }
    status = U_ZERO_ERROR;
    // A failure here is tolerated: without primary_ the copy still sorts, but no longer reduces
    // marked letters to their base.
    if (primary_)
        copy->primary_ = ucol_clone(primary_, &status);
    copy->locale_ = locale_;
    copy->numbersByValue_ = numbersByValue_;
    copy->stamp_ = stamp_;
    // Keeps open() from replacing the copied collators, which would leak them. The cache of folded
    // characters is not copied and fills again.
    copy->opened_ = true;
    copy->identity_ = identity_;
    return copy;
}

TextCollator::~TextCollator()
{
    if (primary_)
        ucol_close(primary_);
    if (collator_)
        ucol_close(collator_);
}

QString TextCollator::environmentLocale()
{
    // The usual POSIX precedence: the first variable that is set and not empty decides, and later
    // ones aren't looked at.
    for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value)
            continue;
        QString locale = QString::fromLocal8Bit(value);
        // "nb_NO.UTF-8@euro" names the locale nb_NO.
        for (const char stop : {'.', '@'}) {
            if (const qsizetype at = locale.indexOf(QChar(stop)); at >= 0)
                locale.truncate(at);
        }
        // Tested after the cut, so "C.UTF-8" in LC_ALL gives the root order even when LANG names a
        // language.
        return (locale == "C" || locale == "POSIX") ? QString() : locale;
    }
    return {};
}

void TextCollator::appendSortKey(QStringView text, std::string& out) const
{
    if (text.isEmpty())
        return;
    open();
    if (!collator_)
        return;
    const auto* chars = reinterpret_cast<const UChar*>(text.utf16());
    const auto length = static_cast<int32_t>(text.size());
    std::array<uint8_t, 256> buffer;
    // ICU returns the full length needed, closing zero included, even when the buffer is too
    // small. A key of 300 bytes therefore goes on to the second call with a buffer of that size.
    int32_t needed = ucol_getSortKey(collator_, chars, length, buffer.data(), static_cast<int32_t>(buffer.size()));
    if (needed <= 0)
        return;
    if (needed <= static_cast<int32_t>(buffer.size())) {
        // The closing zero is left off, so what a caller appends next follows the key directly.
        out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(needed - 1));
        return;
    }
    std::string large(static_cast<std::size_t>(needed), '\0');
    needed = ucol_getSortKey(collator_, chars, length, reinterpret_cast<uint8_t*>(large.data()), needed);
    if (needed > 0)
        out.append(large.data(), static_cast<std::size_t>(needed - 1)); // without the closing zero
}

QByteArray TextCollator::sortKey(QStringView text) const
{
    std::string key;
    appendSortKey(text, key);
    return QByteArray(key.data(), static_cast<qsizetype>(key.size()));
}

QString TextCollator::foldCharacter(char32_t c) const
{
    // The result depends only on the character and the collator, so it can be kept. The collator
    // must be open before the first call, or a result found without primary_ would stay in the
    // cache; searchText sees to that.
    if (const auto it = folded_.find(c); it != folded_.end())
        return it->second;
    const QString whole = QString::fromUcs4(&c, 1);
    QString result = fullCaseFold(whole);
    const QString decomposed = whole.normalized(QString::NormalizationForm_D);
    // A leading surrogate is left out because taking one unit as the base would split a pair.
    if (primary_ && decomposed.size() > 1 && !decomposed.at(0).isSurrogate()) {
        // A letter with marks is matched by its base letter where the locale
        // counts the marks as no letter of their own ("é" in English; not
        // "å" in Norwegian).
        const QString base = decomposed.left(1);
        if (ucol_strcoll(primary_, reinterpret_cast<const UChar*>(whole.utf16()), static_cast<int32_t>(whole.size()),
                         reinterpret_cast<const UChar*>(base.utf16()), static_cast<int32_t>(base.size())) == UCOL_EQUAL)
            result = fullCaseFold(base);
    }
    folded_.emplace(c, result);
    return result;
}

QString TextCollator::searchText(QStringView text) const
{
    // Plain ASCII needs no locale rules, so such searches never open the collator.
    if (isAscii(text))
        return text.toString().toLower();
    open();
    // Characters are folded one by one, so a letter and its marks must first become one character
    // where possible: "e" with a combining acute turns into "é" and can then match "e".
    const QString composed = text.toString().normalized(QString::NormalizationForm_C);
    QString result;
    result.reserve(composed.size());
    for (const char32_t c : composed.toUcs4()) {
        // ASCII is lowered in place, "A" (65) to "a" (97), and stays out of the cache.
        if (c < 0x80)
            result += QChar(static_cast<char16_t>(c >= 'A' && c <= 'Z' ? c + 32 : c));
        else
            result += foldCharacter(c);
    }
    return result;
}

} // namespace kavio
