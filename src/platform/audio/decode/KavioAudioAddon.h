// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The C interface of an audio add-on: a shared library whose file name,
// lower-cased, contains "libkavio-audio" (other than the library's own
// "libkavio-audio.so"), placed in the program's private library folder.
// It exports one function, kavio_audio_addon(), returning a description
// that stays valid while the library is loaded.
//
// The library calls a decoder from one thread at a time (never two calls
// on the same decoder at once). A decoder reads only the file it was given.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KAVIO_AUDIO_ADDON_VERSION 1
#define KAVIO_AUDIO_ADDON_ENTRY "kavio_audio_addon"

typedef struct KavioAddonFormat {
    uint32_t ctype; /* add-on's own type (the channel type is 0x20000 | ctype) */
    const char* name; /* format name, e.g. "Raw float" */
    const char* exts; /* extension filter, e.g. "*.kraw;*.kr" */
} KavioAddonFormat;

typedef struct KavioAddonStreamInfo {
    uint32_t rate; /* frames per second */
    uint32_t channels; /* 1..8 */
    uint32_t bits; /* source resolution, 0 unknown */
    int64_t frames; /* total frames, -1 unknown */
    uint32_t ctype; /* which of the add-on's formats */
} KavioAddonStreamInfo;

typedef struct KavioAddonDecoder {
    /* Opens `path`. Returns a decoder state and fills `info`, or null when
       the file is not of the add-on's formats (or can't be read). */
    void* (*open)(const char* path, KavioAddonStreamInfo* info);
    /* Reads up to `frames` interleaved float frames; returns the frames
       read, 0 at the end, -1 on a read error. */
    int64_t (*read)(void* state, float* out, int64_t frames);
    /* Moves to frame `frame`; returns 0 on success, -1 when it can't. */
    int (*seek)(void* state, int64_t frame);
    void (*close)(void* state);
} KavioAddonDecoder;

typedef struct KavioAddonInfo {
    uint32_t version; /* KAVIO_AUDIO_ADDON_VERSION */
    uint32_t formatCount;
    const KavioAddonFormat* formats;
    KavioAddonDecoder decoder;
} KavioAddonInfo;

typedef const KavioAddonInfo* (*KavioAudioAddonEntry)(void);

#ifdef __cplusplus
}
#endif
