// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Kavio's audio library: output devices, streams from files, URLs and DSD
// files, sync callbacks, effects, sample and spectrum data, add-ons.
//
// The calls are a small C-style interface over integer handles, so callers
// translate one call to one line. Conventions shared by every call:
//
// - Handles (streams, syncs, effects, add-ons) are non-zero 32-bit values
//   that are never reused. Every call checks the handle it is given: an
//   unknown, freed or wrong-kind handle fails with KA_ERROR_HANDLE (5) and
//   leaves every buffer the caller passed untouched.
// - Every call sets the calling thread's last error (KA_ErrorGetCode): 0 on
//   success, one of the KA_ERROR_* codes on failure. Failure results are
//   false, 0 or (uint64_t)-1 / -1 as documented per call.
// - Every call may be made from any thread, including from inside a sync
//   callback (a callback may free the channel that fired it).
// - Sync callbacks run on one callback thread of the library, in the order
//   the events happened, never on the output or decoding threads.
// - Decoding and output run on the library's own threads.
//
// Samples: every channel decodes to 32-bit float when created with
// KA_SAMPLE_FLOAT (16-bit signed otherwise); byte positions and lengths
// count frames x channels x bytes per sample of that format. What reaches
// the output is the decoder's own samples, unchanged, wherever nothing
// changes them (volume and gain 1, pan 0, every effect doing nothing) and
// the output's rate, channels and sample format hold them (a stream
// created with KA_STREAM_OWN_FORMAT asks for those): integers of any
// depth up to 32 bits as they were decoded, floats as the codec gave them.
// Anything else is worked in floating point and converted to the output's
// format once.

#include "platform/audio/base/KavioAudioTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kavio {

// ---------------------------------------------------------------- set-up
// Initialises output `device` at `freq` Hz (0: 44100). -1 picks the default:
// "no sound" when KAVIO_AUDIO_DEVICE=none, else the chosen output
// (KA_CONFIG_DEVICE_NAME), else the first output that answers in table
// order (a sound server, then ALSA's default device); when none can be
// opened it falls back to "no sound" and logs it (KA_NoSoundReason).
// A device number opens that output (its device named by the choice when
// the choice names that output, else its default device).
// Already initialised: KA_ERROR_ALREADY unless KA_DEVICE_REINIT is given,
// which re-opens the output at the new rate (`freq` 0 keeps it) keeping
// every channel, and moves playback to another output when `device` or the
// choice now names another: the channels go on there from the frame last
// heard (KA_ERROR_DRIVER, nothing moved, when it can't be opened).
// Fails: KA_ERROR_DEVICE (unknown device), KA_ERROR_DRIVER (a named device
// can't be opened), KA_ERROR_FREQ. Streams may be created only after it.
bool KA_Init(int device, uint32_t freq, uint32_t flags);
// Frees every channel, sync and effect and closes the output. Add-ons stay.
bool KA_Free();
// Device number of the output in use; -1 and KA_ERROR_INIT when none.
int KA_GetDevice();
// Facts of output `device`; false and KA_ERROR_DEVICE past the last.
bool KA_GetDeviceInfo(int device, KA_DEVICEINFO* info);
// The devices output `device` offers (as its system lists them), as
// choices; empty for an unknown device or one that offers none by name
// (the capture file). Asks the system on every call.
std::vector<KA_DEVICECHOICE> KA_GetDeviceChoices(int device);
// The output's current rate, latency, speakers and sample format, as the
// device took them. KA_ERROR_INIT without KA_Init.
bool KA_GetInfo(KA_INFO* info);
// The format the output is opened at from its next block on: rate (0:
// keep), channels (0: keep) and KA_FORMAT_* (0: keep); the device takes the
// nearest it has and KA_GetInfo tells which. Mixed playback is converted
// to it in one pass. KA_ERROR_INIT without KA_Init, KA_ERROR_FORMAT for an
// unknown format code, KA_ERROR_ILLPARAM for more than 32 channels.
bool KA_SetOutputFormat(uint32_t freq, uint32_t chans, uint32_t format);
// When the output in use failed while playing (KA_SYNC_DEV_FAIL), the
// last such failure since KA_Init: what went away and where playback went
// ("Sound server (PulseAudio) went away; playing through ALSA"). Empty
// when none did.
std::string KA_DeviceFailure();

bool KA_SetConfig(uint32_t option, uint32_t value); // KA_ERROR_ILLTYPE for an unknown option
uint32_t KA_GetConfig(uint32_t option); // (uint32_t)-1 and KA_ERROR_ILLTYPE
bool KA_SetConfigPtr(uint32_t option, const void* value); // text options; the text is copied

// The calling thread's last error code.
int KA_ErrorGetCode();
// What failed in the calling thread's last call, where the library knows
// more than the code (the device queries: "the sound server did not
// answer"); empty otherwise.
std::string KA_ErrorGetText();

// ---------------------------------------------------------------- add-ons
// Loads an add-on (a shared library with the C interface of
// KavioAudioAddon.h). The caller loads only files of the program's private
// library folder (KA_PrivateLibraryDir). Refused with KA_ERROR_DENIED when the
// file is not a regular file, or it or its folder is group- or
// world-writable or owned by another user than root or the running user;
// KA_ERROR_FILEOPEN when it can't be loaded, KA_ERROR_FILEFORM when it
// lacks the entry point or has another interface version, KA_ERROR_ALREADY
// when it is already loaded. Streams whose files FFmpeg can't open are
// offered to the add-ons in load order.
KA_HPLUGIN KA_PluginLoad(const char* file, uint32_t flags);
const KA_PLUGININFO* KA_PluginGetInfo(KA_HPLUGIN handle);
bool KA_PluginFree(KA_HPLUGIN handle);
// The program's private library folder, from the executable's own location
// (/proc/self/exe): <exe dir>/../lib/<multiarch triplet>/kavio. Empty when it
// can't be found.
std::string KA_PrivateLibraryDir();
// The playable file extensions (lower case, no dot) the decoders of the
// built-in table declare; add-ons add theirs through their info.
std::vector<std::string> KA_FileExtensions();
// The MIME types of those files, as the decoders declare them.
std::vector<std::string> KA_FileMimeTypes();
// The playlists a stream may answer with, which the library then reads for
// the stream's address (with KA_CONFIG_NET_PLAYLIST): the MIME types and
// file extensions (no dot) of the player's playlist formats. None until set.
void KA_SetPlaylistTypes(std::vector<std::string> mimeTypes, std::vector<std::string> extensions);

// ---------------------------------------------------------------- streams
// Creates a stream from a file (mem false: `file` is a UTF-8 path; mem
// true: `file` points at `length` bytes the caller keeps alive while the
// stream exists). `offset`/`length` limit the file part read (0: all).
// Only regular files are opened. Returns once the format is known. Fails
// (0): KA_ERROR_INIT, KA_ERROR_FILEOPEN (missing, not a regular file,
// unreadable), KA_ERROR_FILEFORM (no decoder or add-on takes it),
// KA_ERROR_NOTAUDIO. DSD files decode to PCM (as KA_DSD_StreamCreateFile
// without DoP flags). Runs on the caller's thread.
KA_HSTREAM KA_StreamCreateFile(bool mem, const void* file, uint64_t offset, uint64_t length, uint32_t flags);
// Whether a file is one the built-in decoders make a stream of, without
// making one: they are asked as KA_StreamCreateFile asks them, reading at
// most `maxBytes` of the file and for at most `timeoutMs`, and what they
// opened is let go again. The add-ons are not asked: their opens read the
// file themselves, unbounded. True when a decoder takes it; false with
// KA_ERROR_FILEOPEN (missing, not a regular file, unreadable),
// KA_ERROR_FILEFORM (none takes it, also when the bytes ran out first),
// KA_ERROR_NOTAUDIO or KA_ERROR_TIMEOUT. Needs no KA_Init; any thread.
bool KA_ProbeFile(const char* file, uint64_t maxBytes, uint32_t timeoutMs);
// Creates a stream from an http(s) URL; returns once connected, the format
// is known and the pre-buffer (KA_CONFIG_NET_PREBUF of KA_CONFIG_NET_BUFFER)
// is filled or the download ended (KA_CONFIG_NET_TIMEOUT bounds each wait;
// a pre-buffer still short then gives a stream that starts stalled). Forward only.
// A reply that is a playlist (M3U/PLS) plays its first http(s) entry when
// KA_CONFIG_NET_PLAYLIST is 1. Fails (0): KA_ERROR_PROTOCOL (not http(s),
// also a redirect elsewhere), KA_ERROR_FILEOPEN (HTTP error status, refused
// connection, too many redirects, oversized headers), KA_ERROR_TIMEOUT,
// KA_ERROR_CERT (the server's certificate is not trusted), KA_ERROR_SSL (any
// other TLS failure), KA_ERROR_FILEFORM. `proc` (may be null) sees the data.
KA_HSTREAM KA_StreamCreateURL(const char* url, uint32_t offset, uint32_t flags, KA_DOWNLOADPROC proc, void* user);
// Creates a stream from a DSF or DFF file. Without DoP flags the DSD is
// converted to PCM at `freq` (0: KA_CONFIG_DSD_FREQ, else the output's
// rate). With KA_DSD_DOP / KA_DSD_DOP_AA it packs DSD over PCM at DSD rate / 16
// (ctype KA_CTYPE_STREAM_DSD): played bit-exact on the exclusive device
// (the user-named one, else hw: of the first card), no volume, pan or
// effect touches it. Fails like KA_StreamCreateFile; KA_ERROR_FILEFORM for
// a file that is not DSD.
KA_HSTREAM KA_DSD_StreamCreateFile(bool mem, const void* file, uint64_t offset, uint64_t length, uint32_t flags,
                                   uint32_t freq);
// Stops and frees a stream, its syncs and effects; waits until no library
// thread uses it, so after it returns no callback of it starts.
bool KA_StreamFree(KA_HSTREAM handle);
// Makes every stream open in progress on any thread (the KA_*StreamCreate*
// calls) give up at its next read with KA_ERROR_CANCELLED; opens started
// after the call are not touched. Any thread; never blocks.
void KA_CancelOpens();
// KA_FILEPOS_* of a stream; (uint64_t)-1 with KA_ERROR_NOTAVAIL (37) when
// the value is unknown, KA_ERROR_NOTFILE for net-only modes on files.
uint64_t KA_StreamGetFilePosition(KA_HSTREAM handle, uint32_t mode);

// ---------------------------------------------------------------- channels
// Starts or resumes playback (restart true: from the beginning; an ended
// channel also starts again from the beginning). KA_ERROR_DECODE for
// decoding channels.
bool KA_ChannelPlay(KA_HANDLE handle, bool restart);
bool KA_ChannelPause(KA_HANDLE handle); // KA_ERROR_ALREADY when paused, KA_ERROR_NOPLAY when not playing
bool KA_ChannelStop(KA_HANDLE handle);
uint32_t KA_ChannelIsActive(KA_HANDLE handle); // KA_ACTIVE_*; 0 with KA_ERROR_HANDLE too
bool KA_ChannelGetInfo(KA_HANDLE handle, KA_CHANNELINFO* info);
bool KA_ChannelSetAttribute(KA_HANDLE handle, uint32_t attrib, float value);
bool KA_ChannelGetAttribute(KA_HANDLE handle, uint32_t attrib, float* value);
// Audible position (what the listener hears now: the output's delay is
// taken off); -1 with KA_ERROR_NOTAVAIL for an unknown mode.
uint64_t KA_ChannelGetPosition(KA_HANDLE handle, uint32_t mode);
// KA_POS_BYTE: seek, sample-accurate (files only: KA_ERROR_NOTFILE for
// net streams); KA_POS_END: playback ends at that byte (0 removes it).
// KA_ERROR_POSITION past the end.
bool KA_ChannelSetPosition(KA_HANDLE handle, uint64_t pos, uint32_t mode);
// Length in bytes; -1 with KA_ERROR_NOTAVAIL when unknown (live streams).
uint64_t KA_ChannelGetLength(KA_HANDLE handle, uint32_t mode);
double KA_ChannelBytes2Seconds(KA_HANDLE handle, uint64_t pos); // < 0 on failure
uint64_t KA_ChannelSeconds2Bytes(KA_HANDLE handle, double pos); // whole frames; -1 on failure
// Sets a sync; 0 with KA_ERROR_ILLTYPE for an unknown type.
KA_HSYNC KA_ChannelSetSync(KA_HANDLE handle, uint32_t type, uint64_t param, KA_SYNCPROC proc, void* user);
bool KA_ChannelRemoveSync(KA_HANDLE handle, KA_HSYNC sync);
// Adds an effect; effects run in insertion order whatever the priority.
// 0 with KA_ERROR_ILLTYPE for an unknown type.
KA_HFX KA_ChannelSetFX(KA_HANDLE handle, uint32_t type, int priority);
bool KA_ChannelRemoveFX(KA_HANDLE handle, KA_HFX fx);
// Parameters of an effect: KA_PARAMEQ or KA_FX_VOLUME_PARAM. Set values
// are clamped to the effect's range; NaN values are refused (KA_ERROR_ILLPARAM).
bool KA_FXGetParameters(KA_HFX handle, void* params);
bool KA_FXSetParameters(KA_HFX handle, const void* params);
// Playing channels: KA_DATA_FFT* gives the magnitude spectrum (Hann window,
// mixed to mono, a full-scale sine at a bin centre reads about 1.0) of the
// samples at the audible position; a byte count gives the most recent
// interleaved samples at the audible position (512 bytes = 128 floats).
// Nothing played yet gives zeros. Decoding channels: a byte count reads
// (consumes) decoded data; FFT flags decode and analyse the next block.
// Returns the bytes written, (uint32_t)-1 on failure (buffer untouched).
uint32_t KA_ChannelGetData(KA_HANDLE handle, void* buffer, uint32_t length);
// Gapless: `next` (a stream made and never played, not DSD over PCM)
// plays from `handle`'s last frame on: its first frame follows in the same
// block of the output, nothing between. When `next` asks for another format
// (KA_STREAM_OWN_FORMAT) the output first plays out what it holds and
// reopens at it. `next` plays from the join (KA_ChannelIsActive: playing,
// its position counts from its first frame once heard); `handle` stays as
// it is until its last frame was heard, then ends: stopped, KA_SYNC_END
// with data 1. Until then it can't be moved or restarted, and pausing it
// doesn't pause `next`. `next` 0 takes a link (or a wait) away; a stream
// that follows another can't be played by itself (KA_ERROR_ALREADY).
// Fails: KA_ERROR_ENDED (`handle` ended, or its end was reached without a
// next), KA_ERROR_ALREADY (`next` played or follows another stream),
// KA_ERROR_FORMAT (a decoding or DSD-over-PCM stream, or `next` is
// `handle`), KA_ERROR_HANDLE.
bool KA_ChannelSetNext(KA_HANDLE handle, KA_HSTREAM next);
// A next stream for `handle` is being made (KA_ChannelSetNext will name it,
// or take the wait away with 0); a link is taken away. The output waits for
// it at `handle`'s end rather than end it, on every device, for as long as
// an open may take (KA_CONFIG_OPEN_TIMEOUT) and 10 seconds more: it first
// hands the device the frames before the end, which it plays meanwhile (a
// device that plays in real time runs dry only when the wait is longer than
// what it holds). Pausing, stopping, moving or freeing `handle` ends the
// wait at once (a paused one waits again when it plays on). Fails like
// KA_ChannelSetNext.
bool KA_ChannelAwaitNext(KA_HANDLE handle);

// Tags of a net stream (see KA_TAG_*). The text stays valid until the
// calling thread's next KA_ChannelGetTags. Null with KA_ERROR_NOTAVAIL.
const char* KA_ChannelGetTags(KA_HANDLE handle, uint32_t tags);

// ---------------------------------------------------------------- device facts
// The device the output in use plays to, as its output sees it (an ALSA
// card, a sound server's sink). Nothing is cached: every call asks again.
// Facts of the device the output uses; the parts its output can't tell stay
// empty (a PCM of no card, a busy card's rates). KA_ERROR_INIT before
// KA_Init; KA_ERROR_DEVICE when the output can't be asked at all (a sound
// server that stopped answering).
bool KA_GetOutputDevice(KA_OUTPUTDEVICE* info);
// When KA_Init(KA_DEVICE_DEFAULT) found no usable sound device and settled
// on the no-sound device: each device it tried and why it failed ("sound
// server: Connection refused; default: No such file or directory"). Empty
// while a sound device is in use, before KA_Init, and when no sound was
// asked for (KA_DEVICE_NOSOUND, or KAVIO_AUDIO_DEVICE=none).
std::string KA_NoSoundReason();

// The formats the output in use plays unchanged, on the device it sends
// DSD over PCM to (ALSA: the chosen hw: device, else hw: of the first card;
// its hardware, not a plug): every linear PCM format it takes with the
// standard rates (44.1 kHz .. 768 kHz) it accepts. Writes at most `max`
// entries and returns how many there are; -1 with KA_ERROR_DEVICE when
// there is none (a sound server mixes every stream, no card) or it can't be
// opened (busy).
int KA_GetOutputFormats(KA_OUTPUTFORMAT* formats, int max);

} // namespace kavio
