// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <pulse/pulseaudio.h>

#include <string>

namespace kavio::audio {

// The functions of libpulse the sound-server output calls (each named
// without its "pa_" prefix).
#define KAVIO_PULSE_FUNCTIONS(X)                                                                                       \
    X(bytes_to_usec)                                                                                                   \
    X(channel_map_init_extend)                                                                                         \
    X(context_connect)                                                                                                 \
    X(context_disconnect)                                                                                              \
    X(context_errno)                                                                                                   \
    X(context_get_server_info)                                                                                         \
    X(context_get_sink_info_by_name)                                                                                   \
    X(context_get_state)                                                                                               \
    X(context_new_with_proplist)                                                                                       \
    X(context_unref)                                                                                                   \
    X(mainloop_dispatch)                                                                                               \
    X(mainloop_free)                                                                                                   \
    X(mainloop_get_api)                                                                                                \
    X(mainloop_iterate)                                                                                                \
    X(mainloop_new)                                                                                                    \
    X(mainloop_poll)                                                                                                   \
    X(mainloop_prepare)                                                                                                \
    X(mainloop_wakeup)                                                                                                 \
    X(operation_cancel)                                                                                                \
    X(operation_get_state)                                                                                             \
    X(operation_unref)                                                                                                 \
    X(proplist_free)                                                                                                   \
    X(proplist_gets)                                                                                                   \
    X(proplist_new)                                                                                                    \
    X(proplist_sets)                                                                                                   \
    X(sample_spec_valid)                                                                                               \
    X(stream_connect_playback)                                                                                         \
    X(stream_cork)                                                                                                     \
    X(stream_disconnect)                                                                                               \
    X(stream_drain)                                                                                                    \
    X(stream_get_buffer_attr)                                                                                          \
    X(stream_get_state)                                                                                                \
    X(stream_get_timing_info)                                                                                          \
    X(stream_new_with_proplist)                                                                                        \
    X(stream_set_name)                                                                                                 \
    X(stream_unref)                                                                                                    \
    X(stream_update_timing_info)                                                                                       \
    X(stream_writable_size)                                                                                            \
    X(stream_write)                                                                                                    \
    X(strerror)                                                                                                        \
    X(timeval_age)                                                                                                     \
    X(usec_to_bytes)

// libpulse, loaded the first time the sound-server output is tried, so that
// a process playing to another output never maps it (nor the libraries it
// pulls in). Stays loaded once loaded. Any thread.
struct PulseSinkApi {
// Makes one function pointer per listed name, typed from libpulse's own declaration: stream_write
// becomes a member of type decltype(&::pa_stream_write), so a call through the table is checked
// against the same signature as a direct call. decltype does not evaluate its operand, so naming
// the functions here needs the header at build time but does not make the program link against the
// library. Each pointer starts as null and get() fills it before handing the table out, so a
// caller holding a table from get() can call its members without testing them first.
#define KAVIO_PULSE_MEMBER(name) decltype(&::pa_##name) name = nullptr;
    // The same list makes the members here and the lookups in get(), so the two can't drift apart:
    // a function added to KAVIO_PULSE_FUNCTIONS gets both, and a call to one that is not listed
    // does not compile. A listed name must be declared by the libpulse header, or the member's
    // type fails to build. It must also be found in the library at run time: a single absent
    // function makes get() return null for the whole table, so each new entry raises what the
    // installed library has to provide.
    KAVIO_PULSE_FUNCTIONS(KAVIO_PULSE_MEMBER)
#undef KAVIO_PULSE_MEMBER

    // The functions; null with the reason in `why` when libpulse can't be
    // loaded or lacks one of them (asked again on the next call).
    static const PulseSinkApi* get(std::string& why);
    // Whether libpulse has been loaded into this process by get().
    static bool loaded();
};

} // namespace kavio::audio
