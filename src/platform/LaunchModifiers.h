// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace kavio {

// The modifier keys held while the player starts: Shift alone switches on
// the alternate title-bar images, Alt (the Option key) lets the user pick
// the media-library file. On X11 the real keyboard state is read, Caps
// Lock included, so "Shift alone" means exactly that; the command-line
// flags `--alternate-title` (Shift) and `--choose-library` (Alt) do the
// same where no keyboard state can be read (Wayland, scripts).
//
// Main thread, after the application object exists. Never fails: what
// can't be read counts as not held.
struct LaunchModifiers {
    bool shift = false;
    bool lock = false; // Caps Lock on
    bool control = false;
    bool alt = false;
    bool other = false; // Super or any further modifier (Num Lock is ignored)

    static inline const QString alternateTitleFlag = QStringLiteral("--alternate-title");
    static inline const QString chooseLibraryFlag = QStringLiteral("--choose-library");

    // Shift held and no other modifier, Caps Lock included.
    bool shiftAlone() const { return shift && !lock && !control && !alt && !other; }
    // Alt, with or without others (the key the design calls Option).
    bool option() const { return alt; }

    // The keys held now (X11), merged with the flags in `arguments`.
    static LaunchModifiers atLaunch(const QStringList& arguments);
    // The flags alone.
    static LaunchModifiers fromArguments(const QStringList& arguments);
    // `arguments` without the two flags (what is left are files).
    static QStringList withoutFlags(const QStringList& arguments);

    // Which core modifier bits (1 << 3 = Mod1 ...) hold Alt and Num Lock.
    struct X11Masks {
        uint16_t alt = 0x08;
        uint16_t numLock = 0x10;
    };
    // A core X11 modifier state (Shift 0x01, Lock 0x02, Control 0x04,
    // Mod1..Mod5 0x08..0x80) read with the given masks.
    static LaunchModifiers fromCoreState(uint16_t state, X11Masks masks);
    // The keys held now on an X11 display; none when the query fails.
    static std::optional<LaunchModifiers> readX11(xcb_connection_t* connection);
    // Where Alt and Num Lock sit in the display's modifier mapping (the
    // usual Mod1 and Mod2 when they can't be found).
    static X11Masks x11Masks(xcb_connection_t* connection);

    bool operator==(const LaunchModifiers&) const = default;
};

} // namespace kavio
