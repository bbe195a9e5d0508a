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

#include <cstdint>
#include <string>
#include <vector>

namespace kavio {

using KA_HANDLE = uint32_t;
using KA_HSTREAM = uint32_t;
using KA_HSYNC = uint32_t;
using KA_HFX = uint32_t;
using KA_HPLUGIN = uint32_t;

// ---------------------------------------------------------------- errors
constexpr int KA_OK = 0;
constexpr int KA_ERROR_MEM = 1; // out of memory
constexpr int KA_ERROR_FILEOPEN = 2; // the file or URL can't be opened
constexpr int KA_ERROR_DRIVER = 3; // no usable output driver
constexpr int KA_ERROR_HANDLE = 5; // unknown or freed handle
constexpr int KA_ERROR_FORMAT = 6; // sample format not supported by the device
constexpr int KA_ERROR_POSITION = 7; // invalid position
constexpr int KA_ERROR_INIT = 8; // KA_Init has not been called
constexpr int KA_ERROR_START = 9; // the output can't be started
constexpr int KA_ERROR_SSL = 10; // TLS failure (certificate, handshake)
constexpr int KA_ERROR_ALREADY = 14; // already initialised / already playing
constexpr int KA_ERROR_NOTAUDIO = 17; // the file holds no audio
constexpr int KA_ERROR_ILLTYPE = 19; // unknown type (sync, effect, tag, attribute)
constexpr int KA_ERROR_ILLPARAM = 20; // invalid parameter
constexpr int KA_ERROR_DEVICE = 23; // invalid device
constexpr int KA_ERROR_NOPLAY = 24; // the channel is not playing
constexpr int KA_ERROR_FREQ = 25; // invalid sample rate
constexpr int KA_ERROR_NOTFILE = 27; // the stream is not a file stream
constexpr int KA_ERROR_EMPTY = 31; // nothing to read
constexpr int KA_ERROR_NONET = 32; // no network connection could be made
constexpr int KA_ERROR_NOTAVAIL = 37; // the value is not available (unknown)
constexpr int KA_ERROR_DECODE = 38; // a decoding channel can't be played
constexpr int KA_ERROR_TIMEOUT = 40; // the connection timed out
constexpr int KA_ERROR_FILEFORM = 41; // unsupported file format
constexpr int KA_ERROR_CODEC = 44; // codec not available
constexpr int KA_ERROR_ENDED = 45; // the channel has ended
constexpr int KA_ERROR_PROTOCOL = 48; // URL scheme not allowed (also on redirects)
constexpr int KA_ERROR_DENIED = 49; // refused (add-on ownership or permissions)
constexpr int KA_ERROR_CANCELLED = 256; // the open was given up by KA_CancelOpens
constexpr int KA_ERROR_UNKNOWN = -1;

// ---------------------------------------------------------------- devices
// Device numbers are the places in the library's table of outputs: 0 the
// "no sound" device (consumes audio at real-time pace from a monotonic
// clock, or at the virtual clock chosen with KA_CONFIG_NOSOUND_SPEED), then
// the outputs in the order the default choice tries them (KA_GetDeviceInfo
// lists them with their driver names), -1 the default: the chosen output
// (KA_CONFIG_DEVICE_NAME) or, with none chosen, the first that answers.
constexpr int KA_DEVICE_DEFAULT = -1;
constexpr int KA_DEVICE_NOSOUND = 0;

// KA_Init flags.
constexpr uint32_t KA_DEVICE_REINIT = 0x80; // re-initialise an initialised device
constexpr uint32_t KA_DEVICE_FREQ = 0x4000; // set the device's rate to freq
constexpr uint32_t KA_DEVICE_HOG = 0x10000; // exclusive use (only for a user-named device)

// Sample formats of an output (KA_INFO.format, KA_SetOutputFormat):
// little-endian, interleaved.
constexpr uint32_t KA_FORMAT_S16 = 1;
constexpr uint32_t KA_FORMAT_S24_3 = 2; // 24-bit in 3 bytes
constexpr uint32_t KA_FORMAT_S24 = 3; // 24-bit in the low 3 bytes of 4
constexpr uint32_t KA_FORMAT_S32 = 4;
constexpr uint32_t KA_FORMAT_FLOAT = 5;

// ---------------------------------------------------------------- config
constexpr uint32_t KA_CONFIG_BUFFER = 0; // output buffer length, ms (default 100)
constexpr uint32_t KA_CONFIG_NET_TIMEOUT = 11; // connect/answer time-out, ms (default 5000)
constexpr uint32_t KA_CONFIG_NET_BUFFER = 12; // net stream buffer, ms of audio (default 5000)
constexpr uint32_t KA_CONFIG_NET_PREBUF = 15; // % of the net buffer filled before (re)start (default 75)
constexpr uint32_t KA_CONFIG_NET_AGENT = 16; // (ptr) user agent text
constexpr uint32_t KA_CONFIG_NET_PLAYLIST = 21; // 1: a URL returning a playlist plays its first http(s) entry
constexpr uint32_t KA_CONFIG_DEV_DEFAULT =
    36; // 1: follow the default device (accepted; ALSA "default" follows by itself)
// Kavio's own options.
constexpr uint32_t KA_CONFIG_DEVICE_NAME =
    0x10100; // (ptr) the chosen output ("" or null: none, the first
             // that answers): "none", an output's driver name ("pulse"), "DRIVER:DEVICE" ("alsa:hw:0,0",
             // "capture:/tmp/out.wav"), or any other text as a device of the output that takes bare names
             // (ALSA: "hw:0,0"). KAVIO_AUDIO_DEVICE in the environment wins over it. Counts from the next KA_Init
             // (KA_DEVICE_REINIT moves a running output to it).
constexpr uint32_t KA_CONFIG_NOSOUND_SPEED = 0x10101; // no-sound clock: 1 real time (default), N: N times
                                                      // faster, 0: unpaced virtual clock (as fast as decoding)
constexpr uint32_t KA_CONFIG_NET_CAINFO = 0x10102; // (ptr) extra CA bundle file for https ("" or null: system's)
constexpr uint32_t KA_CONFIG_OPEN_TIMEOUT = 0x10104; // ms a stream open may take before it fails with
                                                     // KA_ERROR_TIMEOUT (default 20000; 0: the default)
constexpr uint32_t KA_CONFIG_DSD_FREQ = 0x10103; // PCM rate of DSD converted to PCM; 0 (default): the output rate
constexpr uint32_t KA_CONFIG_MEDIA_NAME = 0x10105; // (ptr) what plays, for outputs that show it (a sound
                                                   // server's stream list); "" or null: the program's name

// ---------------------------------------------------------------- stream flags
constexpr uint32_t KA_SAMPLE_FLOAT = 0x100; // 32-bit float samples (else 16-bit)
constexpr uint32_t KA_DSD_DOP = 0x400; // DSD over PCM 1.0
constexpr uint32_t KA_DSD_DOP_AA = 0x800; // DSD over PCM, "Audio Adapter" mode (same packing)
constexpr uint32_t KA_STREAM_BLOCK = 0x100000; // net: download in small blocks, forward only
constexpr uint32_t KA_STREAM_DECODE = 0x200000; // decoding channel: not played, read with KA_ChannelGetData
constexpr uint32_t KA_STREAM_STATUS = 0x800000; // net: pass status and headers to the download callback
constexpr uint32_t KA_STREAM_OWN_FORMAT = 0x1000000; // while it plays, the output takes the stream's own format:
                                                     // its rate, channels and sample depth, as near as the device has
                                                     // them (see "Samples" above)
constexpr uint32_t KA_ASYNCFILE = 0x40000000; // read the file asynchronously (accepted)

// ---------------------------------------------------------------- channel types
constexpr uint32_t KA_CTYPE_STREAM = 0x10000; // any other format FFmpeg decodes
constexpr uint32_t KA_CTYPE_STREAM_OGG = 0x10002; // Ogg Vorbis / Opus / Speex
constexpr uint32_t KA_CTYPE_STREAM_MP1 = 0x10003;
constexpr uint32_t KA_CTYPE_STREAM_MP2 = 0x10004;
constexpr uint32_t KA_CTYPE_STREAM_MP3 = 0x10005;
constexpr uint32_t KA_CTYPE_STREAM_AIFF = 0x10006;
constexpr uint32_t KA_CTYPE_STREAM_FLAC = 0x10900;
constexpr uint32_t KA_CTYPE_STREAM_AAC = 0x10b00; // AAC, ALAC and other MP4/M4A content
constexpr uint32_t KA_CTYPE_STREAM_DSD = 0x11700; // DSD over PCM only
constexpr uint32_t KA_CTYPE_STREAM_DSD_PCM = 0x11701; // DSD converted to PCM
constexpr uint32_t KA_CTYPE_STREAM_WAV = 0x40000; // WAV (any codec other than PCM/float)
constexpr uint32_t KA_CTYPE_STREAM_WAV_PCM = 0x50001;
constexpr uint32_t KA_CTYPE_STREAM_WAV_FLOAT = 0x50003;
constexpr uint32_t KA_CTYPE_STREAM_ADDON = 0x20000; // add-on types are 0x20000 | the add-on's own type

// ---------------------------------------------------------------- syncs
constexpr uint32_t KA_SYNC_POS = 0; // playback reached byte position `param`
constexpr uint32_t KA_SYNC_END = 2; // the channel ended (also at an end position set with KA_POS_END); data 1:
                                    // its last frame was heard and the stream linked with KA_ChannelSetNext plays on
constexpr uint32_t KA_SYNC_META = 4; // a new ICY metadata block arrived (read it with KA_TAG_META)
constexpr uint32_t KA_SYNC_STALL = 6; // data 0: playback stalled (buffer ran dry), 1: resumed
constexpr uint32_t KA_SYNC_DEV_FAIL = 14; // the output device failed while playing (any channel):
                                          // data 1: playback moved on to another output (KA_DeviceFailure
                                          // says which and why), 0: the channels paused (KA_ACTIVE_PAUSED_DEVICE)
constexpr uint32_t KA_SYNC_ONETIME = 0x80000000; // remove the sync after it fired once

// Called on the library's callback thread. `handle` is the sync, `channel`
// the channel it was set on, `data` the event's value, `user` the caller's.
using KA_SYNCPROC = void (*)(KA_HSYNC handle, uint32_t channel, uint32_t data, void* user);

// Net streams: called on the download thread with each block of received
// data (as received, ICY metadata included); with KA_STREAM_STATUS
// first once with the response's header lines (zero-terminated texts ended
// by an empty one). `length` 0 with a null buffer marks the end of the download.
using KA_DOWNLOADPROC = void (*)(const void* buffer, uint32_t length, void* user);

// ---------------------------------------------------------------- states
constexpr uint32_t KA_ACTIVE_STOPPED = 0;
constexpr uint32_t KA_ACTIVE_PLAYING = 1;
constexpr uint32_t KA_ACTIVE_STALLED = 2;
constexpr uint32_t KA_ACTIVE_PAUSED = 3;
constexpr uint32_t KA_ACTIVE_PAUSED_DEVICE = 4; // the output device failed or went away

// ---------------------------------------------------------------- attributes
constexpr uint32_t KA_ATTRIB_FREQ = 1; // read only: the channel's sample rate
constexpr uint32_t KA_ATTRIB_VOL = 2; // 0..1 (clamped)
constexpr uint32_t KA_ATTRIB_PAN = 3; // -1 (left) .. 1 (right) (clamped)
constexpr uint32_t KA_ATTRIB_BITRATE = 12; // read only: kbit/s (0 when unknown)
constexpr uint32_t KA_ATTRIB_GAIN = 0x10100; // a gain applied with the volume, linear 0..16 (clamped; 1 none):
                                             // a loudness correction such as ReplayGain's

// ---------------------------------------------------------------- positions
constexpr uint32_t KA_POS_BYTE = 0;
constexpr uint32_t KA_POS_END = 0x10; // KA_ChannelSetPosition: where playback ends (fires END)

// KA_StreamGetFilePosition modes.
constexpr uint32_t KA_FILEPOS_CURRENT = 0; // bytes read from the file / download so far by the decoder
constexpr uint32_t KA_FILEPOS_DOWNLOAD = 1; // bytes downloaded (files: the size)
constexpr uint32_t KA_FILEPOS_END = 2; // end of the data (size; 37 when unknown)
constexpr uint32_t KA_FILEPOS_CONNECTED = 4; // net: 1 while the connection is open, else 0
constexpr uint32_t KA_FILEPOS_BUFFER = 5; // net: bytes waiting in the download buffer
constexpr uint32_t KA_FILEPOS_SIZE = 8; // total size (37 when unknown, e.g. a live stream)
constexpr uint32_t KA_FILEPOS_BUFFERING = 9; // net: percentage of buffering still to do before
                                             // playback resumes (0 when not buffering; 37 for files)

// ---------------------------------------------------------------- effects
constexpr uint32_t KA_FX_PARAMEQ = 7; // peaking biquad band, parameters KA_PARAMEQ
constexpr uint32_t KA_FX_VOLUME = 9; // volume with a ramp, parameters KA_FX_VOLUME_PARAM

struct KA_PARAMEQ {
    float fCenter; // centre frequency, Hz: 20 .. 0.45 x the channel's rate (clamped)
    float fBandwidth; // bandwidth in semitones: 1 .. 36 (clamped)
    float fGain; // gain at the centre in dB: -15 .. +15 (clamped)
};

struct KA_FX_VOLUME_PARAM {
    float fTarget; // level to reach (0 .. 10, linear)
    float fCurrent; // level now (set: jump there first; -1 keeps the current level)
    float fTime; // seconds to go from the current level to the target (0: at once)
    uint32_t lCurve; // 0 linear ramp, 1 logarithmic (in dB)
};

// ---------------------------------------------------------------- data
constexpr uint32_t KA_DATA_AVAILABLE = 0; // decoding channels: bytes readable now
constexpr uint32_t KA_DATA_FFT512 = 0x80000001; // 256 floats
constexpr uint32_t KA_DATA_FFT1024 = 0x80000002; // 512 floats
constexpr uint32_t KA_DATA_FFT2048 = 0x80000003; // 1024 floats
constexpr uint32_t KA_DATA_FLOAT = 0x40000000; // with a byte count: float samples whatever the channel's format

// ---------------------------------------------------------------- tags
constexpr uint32_t KA_TAG_HTTP = 3; // net: the response's header lines (status line first),
                                    // zero-terminated texts ended by an empty one
constexpr uint32_t KA_TAG_ICY = 4; // net: the same lines, only when the reply was "ICY 200 OK"
constexpr uint32_t KA_TAG_META = 5; // net: the last ICY metadata block, zero-terminated

// ---------------------------------------------------------------- records
struct KA_CHANNELINFO {
    uint32_t freq; // sample rate, Hz (DSD over PCM: the DoP frame rate, DSD rate / 16)
    uint32_t chans; // channels
    uint32_t flags; // the creation flags (KA_SAMPLE_FLOAT, KA_STREAM_DECODE, KA_DSD_DOP, ...)
    uint32_t ctype; // KA_CTYPE_*
    uint32_t origres; // bits per sample of the source (1 for DSD, 0 unknown)
    KA_HPLUGIN plugin; // the add-on that decodes it, 0 none
    uint32_t sample; // always 0
    const char* filename; // path or URL as given; valid for the life of the process
};

struct KA_INFO {
    uint32_t flags; // 0
    uint32_t latency; // output latency, ms
    uint32_t minbuf; // smallest useful buffer, ms
    uint32_t speakers; // output channels the device took
    uint32_t freq; // output rate the device took, Hz
    uint32_t format; // sample format the device took (KA_FORMAT_*)
};

struct KA_DEVICEINFO {
    const char* name; // the device in use or chosen, else the output's description (valid for the process)
    const char* driver; // the output's name: "none", "pulse", "alsa", "capture", ...
    const char* description; // the output's description for people ("No sound", "ALSA", ...)
    uint32_t flags; // KA_DEVICE_ENABLED | KA_DEVICE_DEFAULTED | KA_DEVICE_INIT | KA_DEVICE_SERVER
};
constexpr uint32_t KA_DEVICE_ENABLED = 1;
constexpr uint32_t KA_DEVICE_DEFAULTED = 2; // may be the default choice (tried when nothing is chosen)
constexpr uint32_t KA_DEVICE_INIT = 4; // the output in use
constexpr uint32_t KA_DEVICE_SERVER = 8; // a sound server: it mixes and resamples; nothing plays bit-exact

// One device an output offers, as a choice for KA_CONFIG_DEVICE_NAME.
struct KA_DEVICECHOICE {
    std::string choice; // "alsa:hw:CARD=PCH,DEV=0", "pulse"
    std::string description; // the output's text for it
};

// Add-on information: its formats (name, type, extension filter such as
// "*.dsf;*.dff"). Valid while the add-on is loaded.
struct KA_PLUGINFORM {
    uint32_t ctype;
    const char* name;
    const char* exts;
};
struct KA_PLUGININFO {
    uint32_t version;
    uint32_t formatc;
    const KA_PLUGINFORM* formats;
};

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
// The playable file extensions (lower case, no dot) of the built-in table
// that this FFmpeg build can demux; add-ons add theirs through their info.
std::vector<std::string> KA_FileExtensions();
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
// Creates a stream from an http(s) URL; returns once connected, the format
// is known and the pre-buffer (KA_CONFIG_NET_PREBUF of KA_CONFIG_NET_BUFFER)
// is filled or the download ended (KA_CONFIG_NET_TIMEOUT bounds each wait;
// a pre-buffer still short then gives a stream that starts stalled). Forward only.
// A reply that is a playlist (M3U/PLS) plays its first http(s) entry when
// KA_CONFIG_NET_PLAYLIST is 1. Fails (0): KA_ERROR_PROTOCOL (not http(s),
// also a redirect elsewhere), KA_ERROR_FILEOPEN (HTTP error status, refused
// connection, too many redirects, oversized headers), KA_ERROR_TIMEOUT,
// KA_ERROR_SSL, KA_ERROR_FILEFORM. `proc` (may be null) sees the data.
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
// or take the wait away with 0); a link is taken away. An output paced by
// the library's own clock (no sound, capture) waits for it at `handle`'s
// end, up to 30 seconds, rather than end it; a device that plays in real
// time never waits. Fails like KA_ChannelSetNext.
bool KA_ChannelAwaitNext(KA_HANDLE handle);

// Tags of a net stream (see KA_TAG_*). The text stays valid until the
// calling thread's next KA_ChannelGetTags. Null with KA_ERROR_NOTAVAIL.
const char* KA_ChannelGetTags(KA_HANDLE handle, uint32_t tags);

// ---------------------------------------------------------------- device facts
// The device the output in use plays to, as its output sees it (an ALSA
// card, a sound server's sink). Nothing is cached: every call asks again.
// Transport types are four-character codes.
constexpr uint32_t KA_TRANSPORT_UNKNOWN = 0;
constexpr uint32_t KA_TRANSPORT_BUILTIN = 0x626c746e; // 'bltn' (HDA and other on-board drivers)
constexpr uint32_t KA_TRANSPORT_USB = 0x75736220; // 'usb '
constexpr uint32_t KA_TRANSPORT_BLUETOOTH = 0x626c7565; // 'blue'
constexpr uint32_t KA_TRANSPORT_HDMI = 0x68646d69; // 'hdmi'
constexpr uint32_t KA_TRANSPORT_PCI = 0x70636920; // 'pci '
constexpr uint32_t KA_TRANSPORT_VIRTUAL = 0x76697274; // 'virt' (the no-sound device, loopback cards)

struct KA_OUTPUTDEVICE {
    uint32_t id; // 0 the no-sound device or a device without a number of its own, else the output's
                 // number for it + 1 (an ALSA card, a sound server's sink)
    char name[256]; // the device's name for people ("No sound" for the no-sound device)
    char pcm[128]; // the output's own name of the device ("default", a sink's name; "" for no sound)
    uint32_t transport; // KA_TRANSPORT_* (unknown when the output can't tell)
    uint32_t nominalRate; // the output's current rate, Hz
    uint32_t maxRate; // highest rate the device offers, Hz (0: unknown)
};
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

// One hardware format of the output's bit-exact device: bits per sample
// and a rate it accepts.
struct KA_OUTPUTFORMAT {
    uint32_t bits; // 16, 24, 32 (container bits of linear PCM)
    uint32_t rate; // Hz
};
// The formats the output in use plays unchanged, on the device it sends
// DSD over PCM to (ALSA: the chosen hw: device, else hw: of the first card;
// its hardware, not a plug): every linear PCM format it takes with the
// standard rates (44.1 kHz .. 768 kHz) it accepts. Writes at most `max`
// entries and returns how many there are; -1 with KA_ERROR_DEVICE when
// there is none (a sound server mixes every stream, no card) or it can't be
// opened (busy).
int KA_GetOutputFormats(KA_OUTPUTFORMAT* formats, int max);

} // namespace kavio
