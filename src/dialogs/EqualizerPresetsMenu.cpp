// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/EqualizerPresetsMenu.h"

#include "dialogs/LoadEqPanel.h"
#include "dialogs/OpenPanel.h"
#include "dialogs/SaveEqPanel.h"
#include "dialogs/SavePanel.h"
#include "dialogs/SelectorWrapper.h"
#include "foundation/UrlUtil.h"
#include "platform/StringTable.h"
#include "playback/Playlist.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace kavio {

namespace {

// Builds the presets menu tree on first request and runs its commands, which load, save and delete
// equalizer presets. A command that offers a list reads the presets from the equalizer, fills a
// modal panel with their names and leaves the change to the panel's callback, which hands a row
// number, a name or a set of values back to the equalizer. The named and autoload variants share
// one run method per operation and differ only in the list and the texts. The callbacks hold the
// equalizer weakly and check it again, since it may go away while a panel is open.
QString keyText(const char* key) { return StringTable::text(StringTable::main, QString::fromLatin1(key)); }

// Keeps order and duplicates, so row i of a panel is items[i]. The load and delete callbacks
// depend on that when they turn a row into a list index.
QStringList namesOf(const std::vector<EqualizerPresetItem>& items)
{
    QStringList names;
    for (const auto& item : items)
        names << item.name;
    return names;
}

// Returns a reference into `presets`, not a copy. The caller must copy what it needs while
// `presets` is alive, as runLoadPanel does with the items and the other panels do with the names.
const std::vector<EqualizerPresetItem>& itemsOf(const EqualizerPreset& presets, Equalizer::PresetList which)
{
    return which == Equalizer::PresetList::named ? presets.list : presets.autoload;
}

} // namespace

EqualizerPresetsMenu::EqualizerPresetsMenu(Equalizer& equalizer)
    : equalizer_(&equalizer)
{
}

// Defined here, where QMenu is a complete type; the header only declares it, and the unique_ptr
// needs the full type to delete it.
EqualizerPresetsMenu::~EqualizerPresetsMenu() = default;

// The menu stays owned by this object, so callers must not delete it.
QMenu* EqualizerPresetsMenu::equalizerPresetsMenu()
{
    build();
    return menu_.get();
}

// The submenu pointers are null until build() has run, which is why each accessor calls it first.
QMenu* EqualizerPresetsMenu::loadMenu()
{
    build();
    return loadMenu_;
}

QMenu* EqualizerPresetsMenu::saveMenu()
{
    build();
    return saveMenu_;
}

QMenu* EqualizerPresetsMenu::deleteMenu()
{
    build();
    return deleteMenu_;
}

void EqualizerPresetsMenu::build()
{
    // Building again would replace menu_ and destroy the menu and submenus whose pointers callers
    // already have.
    if (menu_)
        return;
    menu_ = std::make_unique<QMenu>();
    // Each action holds the menu object weakly: a menu kept by someone else
    // outliving this object does nothing.
    const auto add = [this](QMenu* menu, const char* key, void (EqualizerPresetsMenu::*command)()) {
        QAction* action = menu->addAction(keyText(key));
        // QPointer has no ->* operator, so the command is called through the raw pointer, right
        // after the check.
        SelectorWrapper::attach(action, [self = QPointer<EqualizerPresetsMenu>(this), command](QAction*) {
            if (self)
                (self.data()->*command)();
        });
    };
    // Submenus made by addMenu belong to menu_; the raw pointers are valid as long as it is.
    loadMenu_ = menu_->addMenu(keyText("eq.menu.preset.load"));
    saveMenu_ = menu_->addMenu(keyText("eq.menu.preset.save"));
    deleteMenu_ = menu_->addMenu(keyText("eq.menu.preset.delete"));

    add(loadMenu_, "eq.menu.preset.preset", &EqualizerPresetsMenu::loadPreset);
    add(loadMenu_, "eq.menu.preset.autoLoadPreset", &EqualizerPresetsMenu::loadAutoloadPreset);
    add(loadMenu_, "eq.menu.preset.default", &EqualizerPresetsMenu::loadDefault);
    loadMenu_->addSeparator();
    add(loadMenu_, "eq.menu.preset.fromEqf", &EqualizerPresetsMenu::loadFromEqf);

    add(saveMenu_, "eq.menu.preset.preset", &EqualizerPresetsMenu::savePreset);
    add(saveMenu_, "eq.menu.preset.autoLoadPreset", &EqualizerPresetsMenu::saveAutoloadPreset);
    add(saveMenu_, "eq.menu.preset.default", &EqualizerPresetsMenu::saveDefault);
    saveMenu_->addSeparator();
    add(saveMenu_, "eq.menu.preset.toEqf", &EqualizerPresetsMenu::saveToEqf);

    add(deleteMenu_, "eq.menu.preset.preset", &EqualizerPresetsMenu::deletePreset);
    add(deleteMenu_, "eq.menu.preset.autoLoadPreset", &EqualizerPresetsMenu::deleteAutoloadPreset);
}

// Shows one preset list and applies the confirmed row's values. Cancel sends back the values that
// were current when the panel opened.
void EqualizerPresetsMenu::runLoadPanel(Equalizer::PresetList which, const char* titleKey)
{
    if (!equalizer_)
        return;
    // One snapshot serves both the rows and the callback, so a row number still fits if the
    // equalizer's lists change while the panel is open.
    const EqualizerPreset presets = equalizer_->presets();
    initialPreset_ = presets.current;
    const std::vector<EqualizerPresetItem> items = itemsOf(presets, which);

    LoadEqPanel panel;
    panel.setWindowTitle(keyText(titleKey));
    panel.view()->confirmButton()->setText(keyText("eq.menu.preset.loadPreset.confirm"));
    panel.items = namesOf(items);
    panel.reload();
    QPointer<Equalizer> eq = equalizer_;
    // With three items, rows 0 to 2 are applied, while -1 and 3 are ignored. The test for a
    // negative index has to come before the cast to an unsigned type.
    panel.confirmationButtonPressed = [eq, items](int index) {
        if (eq && index >= 0 && index < static_cast<int>(items.size()))
            eq->equalizerUpdated(items[static_cast<std::size_t>(index)].values);
    };
    // Captures its own copy, so a later change of initialPreset_ doesn't alter what this panel
    // restores.
    panel.cancelPressed = [eq, initial = initialPreset_] {
        if (eq)
            eq->equalizerUpdated(initial);
    };
    panel.runModal();
}

void EqualizerPresetsMenu::loadPreset() { runLoadPanel(Equalizer::PresetList::named, "eq.menu.preset.loadPreset"); }

void EqualizerPresetsMenu::loadAutoloadPreset()
{
    runLoadPanel(Equalizer::PresetList::autoload, "eq.menu.preset.loadAutoloadPreset");
}

// Applies the default values at once, without a panel, and leaves initialPreset_ as it was.
void EqualizerPresetsMenu::loadDefault()
{
    if (equalizer_)
        equalizer_->equalizerUpdated(equalizer_->presets().defaultValues);
}

void EqualizerPresetsMenu::loadFromEqf()
{
    if (!equalizer_)
        return;
    OpenPanel panel;
    panel.setWindowTitle(keyText("eq.menu.panel.title.fromEqf"));
    panel.setOnlyDirectorySelection(false);
    panel.setAllowsMultipleSelection(false);
    QStringList types;
    for (const auto& format : equalizer_->formats())
        types << format->fileExtension();
    panel.setAllowedFileTypes(types);
    // Only the first path is used. No matching format, or a read that gives no values, leaves the
    // equalizer unchanged.
    panel.selectedHandler = [eq = equalizer_](const QStringList& paths) {
        if (!eq || paths.isEmpty())
            return;
        const auto format = eq->formatFor(paths.front());
        if (!format)
            return;
        const std::vector<int> values = format->read(paths.front());
        if (!values.empty())
            eq->equalizerUpdated(values);
    };
    panel.run();
}

// Precondition: equalizer_ is not null, because the list is read from it without a check. Both
// callers test it first.
void EqualizerPresetsMenu::runSavePanel(Equalizer::PresetList which, const char* titleKey, const QString& proposedName)
{
    SaveEqPanel panel;
    panel.setWindowTitle(keyText(titleKey));
    panel.view()->confirmButton()->setText(keyText("eq.menu.preset.savePreset.confirm"));
    // With no proposed name the text field keeps what the panel put there.
    if (!proposedName.isEmpty())
        panel.view()->fileTextField()->setText(proposedName);
    panel.items = namesOf(itemsOf(equalizer_->presets(), which));
    panel.reloadTable();
    panel.confirmationButtonPressed = [eq = equalizer_, which](const QString& name) {
        if (eq)
            eq->storePreset(which, name);
    };
    panel.runModal();
}

void EqualizerPresetsMenu::savePreset()
{
    if (equalizer_)
        runSavePanel(Equalizer::PresetList::named, "eq.menu.preset.savePreset", {});
}

void EqualizerPresetsMenu::saveAutoloadPreset()
{
    if (!equalizer_ || !equalizer_->playlist())
        return;
    const Playlist& playlist = *equalizer_->playlist();
    // This tests whether there is an active index, so the first entry, index 0, passes.
    const auto index = playlist.activeIndex();
    if (!index)
        return;
    const auto item = playlist.item(*index);
    if (!item)
        return;
    // A remote item keeps its whole URL as the name; a local one keeps the part after the last
    // slash, so "/music/live/song.flac" proposes "song.flac".
    const QString name = isRemoteURL(item->path) ? item->path : item->path.section(QLatin1Char('/'), -1);
    runSavePanel(Equalizer::PresetList::autoload, "eq.menu.preset.saveAutoloadPreset", name);
}

void EqualizerPresetsMenu::saveDefault()
{
    if (equalizer_)
        equalizer_->saveCurrentAsDefault();
}

void EqualizerPresetsMenu::saveToEqf()
{
    if (!equalizer_)
        return;
    SavePanel panel;
    panel.accessoryView()->checkBox()->hide();
    panel.savePanel()->selectFile(keyText("eq.menu.panel.title.eqfDefault"));
    panel.savePanel()->setWindowTitle(keyText("eq.menu.panel.title.toEqf"));
    std::vector<SavePanel::Format> formats;
    for (const auto& format : equalizer_->formats())
        formats.push_back({format->fileExtension(), format->description()});
    panel.setFormats(std::move(formats));
    // The chosen path decides the format, and nothing is written if none matches. The values are
    // read when the panel completes, not when it opens.
    panel.completionHandler = [eq = equalizer_](const QString& path) {
        if (!eq)
            return;
        if (const auto format = eq->formatFor(path))
            format->write(eq->current(), path);
    };
    panel.run();
}

void EqualizerPresetsMenu::runDeletePanel(Equalizer::PresetList which, const char* titleKey)
{
    if (!equalizer_)
        return;
    LoadEqPanel panel;
    panel.setWindowTitle(keyText(titleKey));
    panel.view()->confirmButton()->setText(keyText("eq.menu.preset.deletePreset.confirm"));
    panel.items = namesOf(itemsOf(equalizer_->presets(), which));
    panel.reload();
    // Confirming a row here deletes it, so selecting one must not already count as confirming.
    panel.acceptOnSelect = false;
    // The row number goes to removePreset as the list index. There is no cancel handler because
    // nothing changes before confirmation.
    panel.confirmationButtonPressed = [eq = equalizer_, which](int index) {
        if (eq)
            eq->removePreset(which, index);
    };
    panel.runModal();
}

void EqualizerPresetsMenu::deletePreset()
{
    runDeletePanel(Equalizer::PresetList::named, "eq.menu.preset.deletePreset");
}

void EqualizerPresetsMenu::deleteAutoloadPreset()
{
    runDeletePanel(Equalizer::PresetList::autoload, "eq.menu.preset.deleteAutoloadPreset");
}

} // namespace kavio
