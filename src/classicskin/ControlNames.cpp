// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/ControlNames.h"

#include "platform/StringTable.h"
#include "playback/AudioEngineEqualizer.h"

#include <QWidget>

namespace kavio {

namespace {

// Turns a control into a readable name by way of a string table and a key. keyOf() picks the pair
// for a control and text() looks it up; name() uses them for one control, nameTransport() repeats
// that for a row of buttons, and stripItems() looks up lists of keys of its own. equalizerSlider()
// formats the band names from the frequency table of AudioEngineEqualizer instead. No name is kept
// between calls, so each request is a fresh lookup.
struct Key {
    const QString* table;
    const char* key;
};

QString text(const Key& k) { return StringTable::text(*k.table, QString::fromLatin1(k.key)); }

// Only the addresses are taken here. The table is read in text(), when a name is asked for, so
// these pointers do not depend on the order in which static objects are constructed.
const QString* const mainTable = &StringTable::main;
const QString* const skinTable = &StringTable::classicSkin;

Key keyOf(ControlNames::Control control)
{
    using C = ControlNames::Control;
    // There is no default label, so a compiler that checks switches over enumerations can report
    // an enumerator without a key.
    switch (control) {
    case C::previous:
        return {mainTable, "PreviousTitleTopMenuItemKey"};
    case C::play:
        return {mainTable, "PlayTitleTopMenuItemKey"};
    case C::pause:
        return {mainTable, "PauseTitleTopMenuItemKey"};
    case C::stop:
        return {mainTable, "StopTitleTopMenuItemKey"};
    case C::next:
        return {mainTable, "NextTitleTopMenuItemKey"};
    case C::eject:
        return {skinTable, "Control.Eject"};
    case C::menu:
        return {skinTable, "Control.Menu"};
    case C::minimize:
        return {skinTable, "Control.Minimize"};
    case C::shade:
        return {skinTable, "Control.Shade"};
    case C::unshade:
        return {skinTable, "Control.Unshade"};
    case C::close:
        return {mainTable, "Common.Button.Close"};
    case C::volume:
        return {skinTable, "Control.Volume"};
    case C::balance:
        return {skinTable, "Control.Balance"};
    case C::position:
        return {skinTable, "Control.Position"};
    case C::shuffle:
        return {mainTable, "ShuffleTitleTopMenuItemKey"};
    case C::repeat:
        return {mainTable, "RepeatTitleTopMenuItemKey"};
    case C::equalizerWindow:
        return {skinTable, "EqualizerWindowTitleKey"};
    case C::playlistWindow:
        return {skinTable, "PlaylistWindowTitleKey"};
    case C::visualizer:
        // Shares its text with the title of the visualizer group in the preferences pane, so a
        // change to that string changes both.
        return {skinTable, "CS.Pref.VisualizerGroup"};
    case C::equalizerOn:
        return {skinTable, "Control.EqualizerOn"};
    case C::equalizerAuto:
        return {skinTable, "Control.EqualizerAuto"};
    case C::presets:
        return {skinTable, "Control.Presets"};
    case C::preamp:
        return {skinTable, "Control.Preamp"};
    case C::equalizerCurve:
        return {skinTable, "Control.EqualizerCurve"};
    case C::playlist:
        return {mainTable, "PlaylistTitleTopMenuItemKey"};
    case C::albumArt:
        return {skinTable, "AlbumArtWindowTitleKey"};
    case C::addStrip:
        return {skinTable, "Control.Strip.Add"};
    case C::removeStrip:
        return {skinTable, "Control.Strip.Remove"};
    case C::selectStrip:
        return {skinTable, "Control.Strip.Select"};
    case C::miscStrip:
        return {skinTable, "Control.Strip.Misc"};
    case C::listStrip:
        return {skinTable, "Control.Strip.List"};
    }
    // Reached only by a value outside the enumeration, since each enumerator returns above.
    return {skinTable, ""};
}

} // namespace

QString ControlNames::name(Control control) { return text(keyOf(control)); }

void ControlNames::name(QWidget* widget, Control control) { widget->setAccessibleName(name(control)); }

void ControlNames::nameTransport(const std::array<QWidget*, 6>& buttons)
{
    // Buttons and names are paired by position alone, so this order must match the order in which
    // callers pass the buttons. The pointers must not be null: name() calls setAccessibleName() on
    // them without a check.
    const std::array<Control, 6> order{Control::previous, Control::play, Control::pause,
                                       Control::stop,     Control::next, Control::eject};
    for (std::size_t i = 0; i < buttons.size(); ++i)
        name(buttons[i], order[i]);
}

QString ControlNames::equalizerSlider(int index)
{
    const auto& bands = AudioEngineEqualizer::bandFrequencies;
    // An index below 0 or past the last band gets the preamp's name, as 0 does, so the table is
    // never read outside its bounds. The sign is tested first, so the cast sees only positive
    // numbers.
    if (index <= 0 || static_cast<std::size_t>(index) > bands.size())
        return name(Control::preamp);
    // Bands are counted from 1 because 0 is the preamp, so slider 1 reads entry 0.
    const float hz = bands[static_cast<std::size_t>(index) - 1];
    // Example: 60 goes into the hertz text as 60, while 16000 goes into the kilohertz text as 16.
    // Exactly 1000 already counts as kilohertz and gives 1.
    if (hz >= 1000)
        return StringTable::format(StringTable::classicSkin, QStringLiteral("Control.Kilohertz"), hz / 1000);
    return StringTable::format(StringTable::classicSkin, QStringLiteral("Control.Hertz"), hz);
}

std::vector<QString> ControlNames::stripItems(Control strip)
{
    // The cases only choose keys; the lookup is done once at the end and keeps their order, so
    // moving a key here moves the item in the result.
    std::vector<Key> keys;
    switch (strip) {
    case Control::addStrip:
        keys = {{mainTable, "FileTopMenuAddFilesItemKey"},
                {mainTable, "FileTopMenuAddDirectoryItemKey"},
                {mainTable, "FileTopMenuAddLocationItemKey"}};
        break;
    case Control::removeStrip:
        // This strip has four items where the other strips have three, so the length of the result
        // cannot be taken as fixed.
        keys = {{mainTable, "PlaylistTopMenuRemoveSelectedItemKey"},
                {mainTable, "PlaylistTopMenuCropSelectedItemKey"},
                {mainTable, "PlaylistTopMenuClearPlaylistItemKey"},
                {skinTable, "Control.Strip.RemoveMore"}};
        break;
    case Control::selectStrip:
        keys = {{mainTable, "PlaylistTopMenuSelectAllItemKey"},
                {mainTable, "PlaylistTopMenuSelectNoneItemKey"},
                {mainTable, "PlaylistTopMenuInvertItemKey"}};
        break;
    case Control::miscStrip:
        keys = {{skinTable, "Control.Strip.MiscOptions"},
                {mainTable, "PlaylistContextMenuInfoItemsKey"},
                {skinTable, "Control.Strip.Sort"}};
        break;
    case Control::listStrip:
        keys = {{mainTable, "FileTopMenuOpenPlaylistItemKey"},
                {mainTable, "FileTopMenuSavePlaylistItemKey"},
                {mainTable, "NewPlaylistLabelKey"}};
        break;
    default:
        break;
    }
    std::vector<QString> names;
    names.reserve(keys.size());
    for (const Key& k : keys)
        names.push_back(text(k));
    return names;
}

} // namespace kavio
