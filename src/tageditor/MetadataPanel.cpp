// SPDX-License-Identifier: GPL-3.0-or-later
#include "tageditor/MetadataPanel.h"

#include "foundation/TimeUtil.h"
#include "platform/QtLogText.h"
#include "platform/StringTable.h"
#include "platform/log/Logger.h"
#include "tags/TagPictures.h"
#include "tageditor/EditableImageView.h"
#include "tageditor/LimitedImageDecoder.h"
#include "tageditor/MetadataPanelView.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

#include <limits>

namespace kavio {

namespace {

// Shows the values that a set of items have in common and writes the ticked ones back to each
// item. Tables of rows tie a widget and its apply box to a member of TagLibItem, so filling the
// fields in setItems() and reading them in applyChanges() go through the same pairs. setItems()
// must come before OK: it stores the items and the compilation state that applyChanges() compares
// against. OK applies the fields to the stored items, hands them to the completion and closes the
// panel; nothing reaches the items before that.
const Logger& log()
{
    static const Logger logger{"MetadataPanel"};
    return logger;
}

// The rows of the panel: a field, its apply box and the item property it
// edits, in the order they are applied.
struct TextRow {
    // A plain QWidget because the genre is a combo box and the other rows are line edits;
    // fieldText() and setFieldText() tell them apart.
    QWidget* field;
    QCheckBox* box;
    // A pointer to member, so one loop can read or write a different property of any item for each
    // row.
    std::optional<QString> TagLibItem::*property;
};

// Numbers have rows of their own because their text has to be parsed before it can be stored, and
// may be refused.
struct NumberRow {
    QLineEdit* field;
    QCheckBox* box;
    std::optional<int> TagLibItem::*property;
};

// Pairs widgets with properties for both reading and writing. A new text field needs only a line
// here, provided its widget is a QLineEdit or a QComboBox. The year is a text row, so a date such
// as 1999-05-01 is kept whole instead of being parsed as a number. The rows only borrow the view's
// widgets and must not outlive it.
std::vector<TextRow> textRows(const MetadataPanelView& v)
{
    return {
        {v.artistTextField, v.artistCheckBox, &TagLibItem::artist},
        {v.titleTextField, v.titleCheckBox, &TagLibItem::title},
        {v.albumTextField, v.albumCheckBox, &TagLibItem::album},
        {v.albumArtistTextField, v.albumArtistCheckBox, &TagLibItem::albumArtist},
        {v.commentsTextField, v.commentsCheckBox, &TagLibItem::comment},
        {v.genreComboBox, v.genreCheckBox, &TagLibItem::genre},
        {v.yearTextField, v.yearCheckBox, &TagLibItem::date},
    };
}

// The whole-number counterpart of textRows(). Track and disc totals are separate rows with their
// own boxes, so a total can be applied to many files without touching their individual numbers.
std::vector<NumberRow> numberRows(const MetadataPanelView& v)
{
    return {
        {v.trackTextField, v.trackCheckBox, &TagLibItem::trackNumber},
        {v.totalTracksTextField, v.totalTracksCheckBox, &TagLibItem::totalTracksNumber},
        {v.diskTextField, v.diskCheckBox, &TagLibItem::discNumber},
        {v.totalDiscsTextField, v.totalDiscsCheckBox, &TagLibItem::totalDiscsNumber},
        {v.bpmTextField, v.bpmCheckBox, &TagLibItem::bpm},
    };
}

QString fieldText(QWidget* field)
{
    if (auto* combo = qobject_cast<QComboBox*>(field)) {
        return combo->currentText();
    }
    // The cast is unchecked: anything in a row that is not a combo box must be a QLineEdit.
    return static_cast<QLineEdit*>(field)->text();
}

void setFieldText(QWidget* field, const QString& text)
{
    if (auto* combo = qobject_cast<QComboBox*>(field)) {
        // Sets the edit line without choosing a list entry, so a genre missing from allGenres()
        // can be shown too. This needs the combo box to be editable.
        combo->setEditText(text);
    } else {
        static_cast<QLineEdit*>(field)->setText(text);
    }
}

// Gives the value that every item has, or none if the list is empty, one item lacks the value or
// one differs from the first. With the artists A, A and none the result is none, and the field is
// then left alone rather than showing a value that is only partly true. `equal` decides what
// counts as the same, and the first item's own form is returned.
template <typename T, typename Equal>
std::optional<T> commonValue(const std::vector<TagLibItem>& items, std::optional<T> TagLibItem::*property, Equal equal)
{
    if (items.empty() || !(items.front().*property)) {
        return std::nullopt;
    }
    const T& first = *(items.front().*property);
    for (const TagLibItem& item : items) {
        const auto& value = item.*property;
        if (!value || !equal(*value, first)) {
            return std::nullopt;
        }
    }
    return first;
}

bool sameText(const QString& a, const QString& b)
{
    // An accented letter may be stored as one character or as a letter plus a combining mark. Both
    // look the same to the user, so they are compared in composed form. The plain comparison comes
    // first and spares equal texts the normalization.
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

std::optional<int> parseWholeNumber(const QString& text)
{
    // Accepts an optional sign and ASCII digits only. "+7" gives 7 and "007" gives 7, while an
    // empty text, "3/12" and " 7" give none.
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    if (!wholeNumber.match(text).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    // Parsed as 64 bits so that the range can be checked before narrowing: 2147483648 parses here
    // but is one above the largest int and is refused below. `ok` covers texts too long even for
    // 64 bits.
    const qlonglong value = text.toLongLong(&ok);
    // The item keeps numbers as int: a value outside that range can't be
    // stored and is treated like a text that doesn't parse.
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

} // namespace

const QStringList& MetadataPanel::allGenres()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid for the
    // rest of the program.
    static const QStringList genres = [] {
        static const char* const names[] = {
            "A capella",
            "Abstract",
            "Acid",
            "Acid Jazz",
            "Acid Punk",
            "Acoustic",
            "Afro-Punk",
            "Ambient",
            "Ambient Dub",
            "Americana",
            "Anime",
            "Art Rock",
            "Audio Theatre",
            "Audiobook",
            "Avantgarde",
            "Ballad",
            "Baroque",
            "Bass",
            "Bebop",
            "Beat",
            "Big Band",
            "Big Beat",
            "Bhangra",
            "Black Metal",
            "Bluegrass",
            "Blues",
            "Booty Bass",
            "Breakbeat",
            "BritPop",
            "Crossover",
            "Cabaret",
            "Celtic",
            "Chamber Music",
            "Chanson",
            "Chillout",
            "Chillwave",
            "Chiptune",
            "Chorus",
            "Christian Gangsta",
            "Christian Rap",
            "Christian Rock",
            "Classic Rock",
            "Classical",
            "Club",
            "Club House",
            "Comedy",
            "Contemporary C",
            "Country",
            "Cult",
            "Dance",
            "Dance Hall",
            "Darkwave",
            "Death Metal",
            "Digital Dub",
            "Disco",
            "Downtempo",
            "Dream",
            "Dream Pop",
            "Drill",
            "Drum & Bass",
            "Drum Solo",
            "Dub",
            "Dubstep",
            "EBM",
            "Easy Listening",
            "Eclectic",
            "Electro",
            "Electroclash",
            "Electronica",
            "Emo",
            "Ethnic",
            "Ethnotronic",
            "Euro-House",
            "Euro-Techno",
            "Eurodance",
            "Experimental",
            "Fast-Fusion",
            "Folk",
            "Folk/Rock",
            "Freestyle",
            "Funk",
            "Fusion",
            "Game",
            "Garage",
            "Garage Rock",
            "Glam Rock",
            "Global",
            "Goa",
            "Gospel",
            "Gothic",
            "Gothic Rock",
            "Grime",
            "Grindcore",
            "Grunge",
            "G-Funk",
            "Hard Rock",
            "Hardcore",
            "Heavy Metal",
            "Hip-Hop",
            "House",
            "Humour",
            "IDM",
            "Illbient",
            "Indie",
            "Indie Rock",
            "Indietronica",
            "Indietronic",
            "Industrial",
            "Industro-Goth",
            "Instrumental",
            "Instrumental Pop",
            "Instrumental Rock",
            "Jazz",
            "Jazz+Funk",
            "Jazz Fusion",
            "Jazz Rock",
            "JPop",
            "Jungle",
            "K-Pop",
            "Krautrock",
            "Latin",
            "Leftfield",
            "Lo-Fi",
            "Lounge",
            "Math Rock",
            "Meditative",
            "Merengue",
            "Merseybeat",
            "Metal",
            "Musical",
            "National Folk",
            "Native American",
            "Neoclassical",
            "Neue Deutsche Welle",
            "New Age",
            "New Romantic",
            "New Wave",
            "Noise",
            "Nu-Breakz",
            "Oldies",
            "Opera",
            "Other",
            "Podcast",
            "Polka",
            "Polsk Punk",
            "Pop",
            "Pop-Folk",
            "Pop/Funk",
            "Porn Groove",
            "Post-Punk",
            "Post-Punk Revival",
            "Post-Rock",
            "Power Ballad",
            "Primus",
            "Progressive Rock",
            "Psybient",
            "Psychadelic",
            "Psychill",
            "Psychedelic Rock",
            "Psytrance",
            "Punk",
            "Punk Rock",
            "R&B",
            "Rap",
            "Rave",
            "Reggae",
            "Retro",
            "Revival",
            "Rhythmic Soul",
            "Rock",
            "Rock & Roll",
            "Salsa",
            "Samba",
            "Satire",
            "Showtunes",
            "Shoegaze",
            "Ska",
            "Slow Jam",
            "Slow Rock",
            "Soul",
            "Sound Clip",
            "Soundtrack",
            "Southern Rock",
            "Space",
            "Space Rock",
            "Speech",
            "Stoner Rock",
            "Swing",
            "Symphonic Rock",
            "Symphony",
            "SynthPop",
            "Tango",
            "Techno",
            "Techno-Industrial",
            "Terror",
            "Thrash Metal",
            "Top 40",
            "Trailer",
            "Trip-Hop",
            "Trop Rock",
            "Tribal",
            "Vocal",
            "World Music",
            "Jazz Rock",
            "Jazz Fusion",
            "Post-Punk Revival",
            "Electronica",
            "Psychill",
            "Ethnotronic",
            "Americana",
            "Ambient Dub",
            "Digital Dub",
            "Chillwave",
            "Stoner Rock",
        };
        QStringList list;
        for (const char* name : names) {
            list.append(QString::fromUtf8(name));
        }
        return list;
    }();
    return genres;
}

MetadataPanel::MetadataPanel()
    : ModalPanel()
    , view_(new MetadataPanelView(this))
{
    setContentView(view_);
    // A title bar only: OK and Cancel (or Escape) are the ways out, and the
    // layout is made for this one size.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setFixedSize(670, 440);
    // Becomes null when the panel is destroyed. Naming the panel as the connection's context also
    // ends the connection then.
    const QPointer<MetadataPanel> self(this);
    connect(view_->okButton, &QPushButton::clicked, this, [self] {
        if (self) {
            self->okButtonPressed();
        }
    });
    view_->genreComboBox->addItems(allGenres());
    // Must follow addItems(): filling an empty combo box selects its first entry, which would
    // otherwise stand there as the genre of files that have none or differ.
    view_->genreComboBox->setEditText(QString());
    updatePanelTitle(0);
}

MetadataPanel::~MetadataPanel() = default;

// Fills the panel from the items and takes them over for OK. A value the items don't share leaves
// its field untouched, which is meant for a panel that has just been made: fields from an earlier
// call are not cleared.
void MetadataPanel::setItems(std::vector<TagLibItem> items)
{
    for (const TextRow& row : textRows(*view_)) {
        if (const auto value = commonValue(items, row.property, sameText)) {
            setFieldText(row.field, *value);
        }
    }
    for (const NumberRow& row : numberRows(*view_)) {
        if (const auto value = commonValue(items, row.property, std::equal_to<int>())) {
            row.field->setText(QString::number(*value));
        }
    }
    // The artwork is shown only when the items hold exactly the same bytes; the same picture
    // encoded differently counts as different.
    if (const auto picture = commonValue(items, &TagLibItem::albumImageData, std::equal_to<QByteArray>())) {
        // The file's picture is outside input like a dropped one.
        const QImage image = LimitedImageDecoder::decode(*picture);
        if (!image.isNull()) {
            // The original bytes go along with the pixels, so that applying the artwork can write
            // them back without encoding again.
            view_->artworkImageView->setImage(image, *picture);
        }
    }
    // Comes after the fields are filled, so the apply boxes start unticked whatever the filling
    // did to them. Only an unticked box keeps OK from writing a shared value back.
    for (QAbstractButton* button : view_->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
        if (button->isCheckable()) {
            button->setChecked(false);
        }
    }
    const Qt::CheckState state = compilationState(items);
    // The third state is offered only for items that disagree, where it stands for leaving them as
    // they are. Otherwise a click just switches between on and off. This follows the loop above,
    // which would clear a state set earlier.
    view_->compilationCheckBox->setTristate(state == Qt::PartiallyChecked);
    view_->compilationCheckBox->setCheckState(state);
    // Remembered so that applyChanges() can tell a user's change from the state the panel began
    // with.
    shownCompilation_ = state;
    const FileFacts facts = fileFacts(items);
    view_->fileFactsLabel->setText(facts.facts);
    view_->filePathField->setText(facts.path);
    // Shows the start of a path too long for the field instead of its end.
    view_->filePathField->setCursorPosition(0);
    view_->filePathField->setToolTip(facts.path);
    updatePanelTitle(static_cast<int>(items.size()));
    // Moved last, because the steps above still read `items`.
    tagLibItems_ = std::move(items);
}

// Builds the line of technical facts and the path text. Format facts appear only when shared by
// the items, while length and size are added up. For no items both texts stay empty, which differs
// from items without any known fact: those get the text of MetadataFactsNoneKey.
MetadataPanel::FileFacts MetadataPanel::fileFacts(const std::vector<TagLibItem>& items)
{
    FileFacts shown;
    if (items.empty())
        return shown;
    // A fact all items share, else none.
    auto common = [&items](auto TagLibItem::*property) {
        // Compares the optionals themselves, so a missing value differs from a present one. Rates
        // of 44100, 44100 and 48000 give an empty result, and so does 44100 beside an item with no
        // rate.
        auto value = items.front().*property;
        for (const TagLibItem& item : items)
            if (!(item.*property == value))
                return decltype(value)();
        return value;
    };
    const QLocale locale;
    QStringList facts;
    if (const auto codec = common(&TagLibItem::codec))
        facts << *codec;
    if (const auto bits = common(&TagLibItem::bitsPerSample))
        facts << StringTable::format(StringTable::main, QStringLiteral("MetadataFactsBitsKey"), *bits);
    // A rate of zero or less is treated as unknown and left out, as are such channel counts and
    // bitrates below.
    if (const auto rate = common(&TagLibItem::sampleRate); rate && *rate > 0)
        facts << locale.toString(*rate) + QStringLiteral(" Hz");
    if (const auto channels = common(&TagLibItem::channels); channels && *channels > 0)
        facts << (*channels == 2
                      ? StringTable::text(StringTable::main, QStringLiteral("MetadataFactsStereoKey"))
                      : StringTable::plural(StringTable::main, QStringLiteral("MetadataFactsChannelsKey"), *channels));
    if (const auto bitrate = common(&TagLibItem::bitrate); bitrate && *bitrate > 0)
        facts << locale.toString(*bitrate) + QStringLiteral(" kb/s");
    if (items.size() > 1)
        facts << StringTable::plural(StringTable::main, QStringLiteral("MetadataFactsFilesKey"),
                                     static_cast<long long>(items.size()));
    // Both stay empty until an item supplies a value, so an unknown total is not shown as zero.
    // Items without one are skipped: lengths of 200, none and 100 add up to 300.
    std::optional<qint64> length, size;
    for (const TagLibItem& item : items) {
        if (item.length)
            length = length.value_or(0) + *item.length;
        if (item.fileSize)
            size = size.value_or(0) + *item.fileSize;
    }
    // The sum is kept in 64 bits and capped at the largest int before the cast, so a very long
    // selection can't wrap to a negative time.
    if (length && *length > 0)
        facts << TimeUtil::format(static_cast<int>(std::min<qint64>(*length, std::numeric_limits<int>::max())), false,
                                  true, true);
    if (size)
        facts << locale.formattedDataSize(*size);
    shown.facts = facts.isEmpty() ? StringTable::text(StringTable::main, QStringLiteral("MetadataFactsNoneKey"))
                                  : facts.join(QStringLiteral(" \u00B7 "));

    if (items.size() == 1) {
        shown.path = items.front().path.value_or(QString());
    } else {
        // Several files show their folder only if they share it: /a/x.mp3 and /a/y.mp3 give /a,
        // and adding /b/z.mp3 gives an empty text. Nothing sets the folder again once it is
        // cleared. The paths are compared as text, so links to the same folder count as different.
        QString folder = QFileInfo(items.front().path.value_or(QString())).absolutePath();
        for (const TagLibItem& item : items)
            if (QFileInfo(item.path.value_or(QString())).absolutePath() != folder)
                folder.clear();
        shown.path = folder;
    }
    return shown;
}

// Reduces the items' compilation values to one box state. The stored values are compared, not
// their meaning: an item with "0" and one with no value give the partial state, though each alone
// would show as unchecked.
Qt::CheckState MetadataPanel::compilationState(const std::vector<TagLibItem>& items)
{
    if (items.empty()) {
        return Qt::Unchecked;
    }
    const std::optional<QString>& first = items.front().isCompilation;
    for (const TagLibItem& item : items) {
        if (item.isCompilation != first) {
            return Qt::PartiallyChecked;
        }
    }
    // Only the exact text "1" counts as checked; a missing value or any other text is unchecked.
    return first == QStringLiteral("1") ? Qt::Checked : Qt::Unchecked;
}

// Writes the ticked fields into one item and leaves its other properties alone. It doesn't change
// the panel, so okButtonPressed() can call it for each item in turn with the same result.
void MetadataPanel::applyChanges(TagLibItem& item) const
{
    for (const TextRow& row : textRows(*view_)) {
        if (row.box->isChecked()) {
            // An emptied field is stored as an empty text, not as a missing value.
            item.*row.property = fieldText(row.field);
        }
    }
    for (const NumberRow& row : numberRows(*view_)) {
        if (row.box->isChecked()) {
            // A text that doesn't parse is passed over even with its box ticked, and the item
            // keeps the number it had.
            if (const auto number = parseWholeNumber(row.field->text())) {
                item.*row.property = *number;
            }
        }
    }
    if (view_->artworkCheckBox->isChecked()) {
        const QImage& image = view_->artworkImageView->image();
        const QByteArray& encoded = view_->artworkImageView->encodedBytes();
        // A ticked box with an empty view means that the picture is to be removed.
        if (image.isNull()) {
            item.albumImageData = std::nullopt;
        } else if (!TagPictures::mimeTypeOf(encoded).isEmpty()) {
            item.albumImageData = encoded; // a JPEG or PNG file's cover as it was
        } else {
            // Reached for pictures that came as pixels, whose bytes are empty, and for bytes whose
            // type mimeTypeOf() doesn't know. They are encoded into a separate array, so the item
            // is touched only once that has succeeded.
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            if (image.save(&buffer, "JPEG")) {
                item.albumImageData = jpeg;
            } else {
                // The file keeps its own picture rather than losing it.
                log().error("Can't encode the artwork as JPEG for %@", {item.path.value_or(QString())});
            }
        }
    }
    // The compilation box is written only when the user changed it: an item
    // keeps the value it had (none included) otherwise.
    const Qt::CheckState compilation = view_->compilationCheckBox->checkState();
    // Returns from the whole method, so any step added for another property has to go above this.
    // For items that disagreed, leaving the box partly checked ends here, while checking it gives
    // each of them "1".
    if (compilation == shownCompilation_) {
        return;
    }
    switch (compilation) {
    // The partial state has no single value to write, so the item is left alone.
    case Qt::PartiallyChecked:
        break;
    case Qt::Checked:
        item.isCompilation = QStringLiteral("1");
        break;
    case Qt::Unchecked:
        item.isCompilation = QStringLiteral("0");
        break;
    }
}

// The only place where the completion is called, so closing the panel in another way drops the
// edits. Every item is updated before the completion sees the list, and the items are passed by
// reference, not copied. The panel closes last and so stays open while the completion runs,
// including any message that it shows.
void MetadataPanel::okButtonPressed()
{
    for (TagLibItem& item : tagLibItems_) {
        applyChanges(item);
    }
    if (completion) {
        completion(tagLibItems_);
    }
    closePanel(0);
}

void MetadataPanel::updatePanelTitle(int count)
{
    // The count picks the plural form of the title; the constructor passes 0 until setItems()
    // knows the real number.
    setWindowTitle(StringTable::plural(StringTable::main, QStringLiteral("MetaDataPanelTitleKey"), count));
}

} // namespace kavio
