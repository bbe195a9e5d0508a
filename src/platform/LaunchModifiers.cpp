// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LaunchModifiers.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace kavio {

namespace {
// Works out which modifier keys count as held at startup, from the X server and from command-line
// flags. For the server, readX11 queries the modifier state, x11Masks finds which of its bits mean
// Alt and Num Lock on this keyboard, and fromCoreState turns both into plain booleans. atLaunch
// then adds the flags on top. A failed query gives up that source, or falls back to the usual
// masks, and startup goes on.
constexpr uint16_t shiftBit = 0x01;
constexpr uint16_t lockBit = 0x02;
constexpr uint16_t controlBit = 0x04;
constexpr uint16_t modBits = 0xF8; // Mod1..Mod5

constexpr uint32_t keysymAltL = 0xffe9;
constexpr uint32_t keysymAltR = 0xffea;
constexpr uint32_t keysymNumLock = 0xff7f;

// xcb allocates its replies with malloc and leaves them to the caller, so they must go to free,
// not delete.
struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;
} // namespace

LaunchModifiers LaunchModifiers::fromCoreState(uint16_t state, X11Masks masks)
{
    LaunchModifiers m;
    m.shift = state & shiftBit;
    m.lock = state & lockBit;
    m.control = state & controlBit;
    m.alt = state & masks.alt;
    // What is left of Mod1..Mod5 once Alt and Num Lock are taken out. With the default masks 0xF8
    // shrinks to 0xE0, so state 0x11 (Shift and Num Lock) still counts as Shift alone, while 0x41
    // sets `other`.
    m.other = state & modBits & ~masks.alt & ~masks.numLock;
    return m;
}

LaunchModifiers LaunchModifiers::fromArguments(const QStringList& arguments)
{
    LaunchModifiers m;
    m.shift = arguments.contains(alternateTitleFlag);
    m.alt = arguments.contains(chooseLibraryFlag);
    return m;
}

QStringList LaunchModifiers::withoutFlags(const QStringList& arguments)
{
    QStringList rest;
    for (const QString& a : arguments)
        if (a != alternateTitleFlag && a != chooseLibraryFlag)
            rest << a;
    return rest;
}

LaunchModifiers::X11Masks LaunchModifiers::x11Masks(xcb_connection_t* connection)
{
    X11Masks masks;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_keycode_t first = setup->min_keycode;
    // Both ends are included: keycodes 8 to 255 make 248.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> keyboard(xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, first, static_cast<uint8_t>(count)), nullptr));
    Reply<xcb_get_modifier_mapping_reply_t> modifiers(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    if (!keyboard || !modifiers)
        return masks;

    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(keyboard.get());
    const int symsLength = xcb_get_keyboard_mapping_keysyms_length(keyboard.get());
    const int perKeycode = keyboard->keysyms_per_keycode;
    // The keysyms lie in one flat table, perKeycode entries for each keycode from `first` on. With
    // first 8 and 7 entries, keycode 64 owns 392 to 398. The checks keep a code below `first` or a
    // short table from being read out of bounds.
    const auto keycodeHas = [&](xcb_keycode_t code, auto&& match) {
        if (code < first || perKeycode == 0)
            return false;
        const int start = (code - first) * perKeycode;
        for (int i = start; i < start + perKeycode && i < symsLength; ++i)
            if (match(syms[i]))
                return true;
        return false;
    };

    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modifiers.get());
    const int perModifier = modifiers->keycodes_per_modifier;
    uint16_t alt = 0;
    uint16_t numLock = 0;
    // Modifier rows 3..7 are Mod1..Mod5.
    for (int row = 3; row < 8; ++row) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[row * perModifier + i];
            // 0 marks an unused slot in the row, not a key.
            if (code == 0)
                continue;
            // The row number is also the bit number in the modifier state: row 3 gives 0x08, row 4
            // gives 0x10. Alt keys found in several rows add up to one mask.
            if (keycodeHas(code, [](xcb_keysym_t s) { return s == keysymAltL || s == keysymAltR; }))
                alt |= static_cast<uint16_t>(1u << row);
            if (keycodeHas(code, [](xcb_keysym_t s) { return s == keysymNumLock; }))
                numLock |= static_cast<uint16_t>(1u << row);
        }
    }
    // A mask of 0 would make the key undetectable, so the default stays when no row holds it.
    if (alt)
        masks.alt = alt;
    if (numLock)
        masks.numLock = numLock;
    return masks;
}

std::optional<LaunchModifiers> LaunchModifiers::readX11(xcb_connection_t* connection)
{
    if (!connection || xcb_connection_has_error(connection))
        return std::nullopt;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return std::nullopt;
    // The pointer query is used for its mask, which carries the modifier state. Its mouse button
    // bits lie above the low eight, where fromCoreState doesn't look.
    Reply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr));
    if (!pointer)
        return std::nullopt;
    return fromCoreState(pointer->mask, x11Masks(connection));
}

LaunchModifiers LaunchModifiers::atLaunch(const QStringList& arguments)
{
    LaunchModifiers held;
    // The interface is null when Qt doesn't run on X11; `held` then starts with no key held. The
    // connection belongs to Qt and must not be closed here.
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (const auto read = readX11(x11->connection()))
            held = *read;
    }
    const LaunchModifiers flags = fromArguments(arguments);
    // The flags can only add keys. With Caps Lock read as on, the Shift flag still doesn't make
    // shiftAlone() true.
    held.shift = held.shift || flags.shift;
    held.alt = held.alt || flags.alt;
    return held;
}

} // namespace kavio
