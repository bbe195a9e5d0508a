// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/Equalizer.h"

#include "platform/log/Logger.h"
#include "settings/SettingsLocation.h"
#include "foundation/UrlUtil.h"
#include "platform/DispatchQueue.h"
#include "platform/QtLogText.h"
#include "playback/AudioEngine.h"
#include "playback/EqualizerEqfFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include "foundation/AtomicFile.h"

#include <algorithm>
#include <filesystem>

namespace kavio {

// Keeps the equalizer presets in memory, reads them from a file at construction, and sends the
// current values to the audio engine. The stored data is guarded by one mutex, which is held just
// for the access itself: changes are made under it, and applyCurrent() then takes it again to read
// the values. Changes to presets stay in memory until save() writes them. Automatic presets take
// another route: their values are looked up by file name and reach the owner through the updated
// handler.
const Logger Equalizer::logger_{"Equalizer"};

namespace {

// No presets file comes near this; a bigger one is not read.
constexpr qint64 maxFileSize = 16 * 1024 * 1024;

} // namespace

// load() runs last because it needs the folder and the engine. No updated handler can be set yet,
// so the loaded values go straight to the engine.
Equalizer::Equalizer(Config& config, Playlist* playlist, AudioEngine& audioEngine, QString applicationFolder)
    : formats_{std::make_shared<EqualizerEqfFormat>()}
    , config_(config)
    , playlist_(playlist)
    , audioEngine_(audioEngine)
    , folder_(applicationFolder.isEmpty() ? SettingsLocation::folder() : std::move(applicationFolder))
    , presets_(EqualizerPreset::defaults())
{
    load();
}

Equalizer::~Equalizer() = default;

QString Equalizer::presetsPath() const { return QDir(folder_).filePath(QStringLiteral("equalizer")); }

QString Equalizer::rejectedPresetsPath() const { return QDir(folder_).filePath(QStringLiteral("equalizer.rejected")); }

void Equalizer::load()
{
    // Shared by the failure paths below: whatever goes wrong, the service ends up with the default
    // presets and the engine with their current values. The lock ends before applyCurrent(), which
    // locks the same non-recursive mutex and would otherwise deadlock.
    const auto restoreDefault = [this](const std::string& reason) {
        logger_.error("Can't read equalizer data: %@. Restore default", {reason});
        {
            std::lock_guard lock(mutex_);
            presets_ = EqualizerPreset::defaults();
        }
        applyCurrent();
    };

    // Before the first save there is no file: that is normal, not an error.
    if (!QFileInfo::exists(presetsPath()) && !QFileInfo(presetsPath()).isSymLink()) {
        logger_.info("No equalizer presets saved yet: the default ones are used");
        {
            std::lock_guard lock(mutex_);
            presets_ = EqualizerPreset::defaults();
        }
        applyCurrent();
        return;
    }
    QFile file(presetsPath());
    if (!file.open(QIODevice::ReadOnly))
        return restoreDefault(file.errorString().toStdString());
    // Checked before reading, so an oversized file is not pulled into memory. It is copied aside
    // first, as a later save() replaces it.
    if (file.size() > maxFileSize) {
        keepRejected();
        return restoreDefault("the file is too large");
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return restoreDefault(file.errorString().toStdString());
    try {
        // Decoded into a local value outside the lock: a DecodeError leaves presets_ untouched,
        // and other threads don't wait for the parsing.
        EqualizerPreset decoded = EqualizerPreset::decode({bytes.constData(), static_cast<std::size_t>(bytes.size())});
        {
            std::lock_guard lock(mutex_);
            presets_ = std::move(decoded);
        }
        logger_.debug("Equalizer loaded");
        applyCurrent();
    } catch (const EqualizerPreset::DecodeError& e) {
        // The defaults are written over the file at quit: keep the user's
        // presets where they can still be recovered.
        keepRejected();
        restoreDefault(e.what());
    }
}

void Equalizer::keepRejected() const
{
    std::error_code ec;
    // With an error code given, a failed copy is reported in ec and only logged. An earlier
    // rejected copy is overwritten, so just the latest is kept.
    std::filesystem::copy_file(presetsPath().toStdString(), rejectedPresetsPath().toStdString(),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec)
        logger_.error("Can't keep the unreadable equalizer data: %@", {ec.message()});
    else
        logger_.info("Unreadable equalizer data kept as %@", {rejectedPresetsPath()});
}

bool Equalizer::save() const
{
    std::string bytes;
    {
        // Only the encoding needs the lock. The file is written after its release, so a play
        // worker looking up a preset doesn't wait for the disk.
        std::lock_guard lock(mutex_);
        bytes = presets_.encode();
    }
    QString error;
    const bool written = AtomicFile::write(presetsPath(), QByteArray::fromStdString(bytes), error);
    if (!written)
        logger_.error("Can't save equalizer presets: %@", {error});
    return written;
}

void Equalizer::pushToEngine(const std::vector<int>& values)
{
    // Padding guarantees the 11 values read here: v[0] is the preamp, v[1] to v[10] are the bands.
    // Further values are ignored.
    const std::vector<int> v = EqualizerPreset::padded(values);
    AudioEngineEqualizer eq;
    eq.preamp = v[0];
    std::copy(v.begin() + 1, v.begin() + 1 + static_cast<std::ptrdiff_t>(eq.bands.size()), eq.bands.begin());
    audioEngine_.setEqualizer(eq);
    audioEngine_.applyEqualizer();
}

void Equalizer::applyCurrent() { pushToEngine(current()); }

// Returns a copy of the values, so the caller can use them after the lock is gone, even if the
// preset is replaced or removed meanwhile.
std::optional<std::vector<int>> Equalizer::autoloadValues(const QString& path) const
{
    const QString name = path.section(QLatin1Char('/'), -1);
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(presets_.autoload.begin(), presets_.autoload.end(),
                                 [&](const EqualizerPresetItem& item) { return item.name == name; });
    if (it == presets_.autoload.end())
        return std::nullopt;
    return it->values;
}

void Equalizer::applyAutoloadPreset(const QString& path)
{
    auto values = autoloadValues(path);
    if (!values)
        return;
    // On the main thread the engine is left to the handler, which makes the values current and
    // applies them.
    if (DispatchQueue::main().isCurrent())
        return equalizerUpdated(*values);
    // Off the main thread the engine gets the values first; the stored current values follow only
    // when the queued handler runs.
    pushToEngine(*values);
    // The service may be gone by the time the main queue gets here; the QPointer is then null and
    // the call is dropped.
    DispatchQueue::main().async([self = QPointer<Equalizer>(this), v = std::move(*values)] {
        if (self)
            self->equalizerUpdated(v);
    });
}

void Equalizer::setEqualizerUpdated(UpdatedHandler handler) { equalizerUpdated_ = std::move(handler); }

void Equalizer::equalizerUpdated(const std::vector<int>& values) const
{
    if (equalizerUpdated_)
        equalizerUpdated_(values);
}

EqualizerPreset Equalizer::presets() const
{
    std::lock_guard lock(mutex_);
    return presets_;
}

std::vector<int> Equalizer::current() const
{
    std::lock_guard lock(mutex_);
    return presets_.current;
}

void Equalizer::setCurrent(std::vector<int> values)
{
    std::lock_guard lock(mutex_);
    presets_.current = EqualizerPreset::padded(std::move(values));
}

// The reference points into presets_, so callers must hold mutex_ for as long as they use it.
std::vector<EqualizerPresetItem>& Equalizer::listOf(PresetList which)
{
    return which == PresetList::named ? presets_.list : presets_.autoload;
}

void Equalizer::storePreset(PresetList which, const QString& name)
{
    {
        std::lock_guard lock(mutex_);
        auto& items = listOf(which);
        const auto it = std::find_if(items.begin(), items.end(),
                                     [&](const EqualizerPresetItem& item) { return item.name == name; });
        // Replacing in place keeps the item's position in the list; only the first item of that
        // name is touched.
        if (it != items.end())
            *it = {name, presets_.current};
        else
            items.push_back({name, presets_.current});
    }
    applyCurrent();
}

void Equalizer::removePreset(PresetList which, int index)
{
    {
        std::lock_guard lock(mutex_);
        auto& items = listOf(which);
        // Returns from the whole method, so a bad index also skips applyCurrent().
        if (index < 0 || index >= static_cast<int>(items.size()))
            return;
        items.erase(items.begin() + index);
    }
    applyCurrent();
}

void Equalizer::saveCurrentAsDefault()
{
    {
        std::lock_guard lock(mutex_);
        presets_.defaultValues = presets_.current;
    }
    applyCurrent();
}

// Only the path is lowercased, so a format has to give its extension in lower case to be found:
// "Rock.EQF" matches "eqf". Null when no format fits.
std::shared_ptr<const EqualizerPresetFormat> Equalizer::formatFor(const QString& path) const
{
    const QString extension = pathExtension(path).toLower();
    for (const auto& format : formats_)
        if (format->fileExtension() == extension)
            return format;
    return nullptr;
}

} // namespace kavio
