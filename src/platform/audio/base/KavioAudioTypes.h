// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The audio library's vocabulary, shared by its parts and its callers:
// handle types, error codes, flags and option numbers, and the records the
// calls fill in. The calls themselves and their conventions are in
// platform/audio/KavioAudio.h.

#include <cstdint>
#include <string>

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
constexpr int KA_ERROR_SSL = 10; // TLS failure (handshake, cipher, the trusted certificates' file)
constexpr int KA_ERROR_CERT = 11; // the server's certificate is not trusted
constexpr int KA_ERROR_ALREADY = 14; // already initialised / already playing
constexpr int KA_ERROR_NOTAUDIO = 17; // the file holds no audio
constexpr int KA_ERROR_ILLTYPE = 19; // unknown type (sync, effect, tag, attribute)
constexpr int KA_ERROR_ILLPARAM = 20; // invalid parameter
constexpr int KA_ERROR_DEVICE = 23; // invalid device
constexpr int KA_ERROR_NOPLAY = 24; // the channel is not playing
constexpr int KA_ERROR_FREQ = 25; // invalid sample rate
constexpr int KA_ERROR_NOTFILE = 27; // the stream is not a file stream
constexpr int KA_ERROR_NONET = 32; // no network connection could be made
constexpr int KA_ERROR_NOTAVAIL = 37; // the value is not available (unknown)
constexpr int KA_ERROR_DECODE = 38; // a decoding channel can't be played
constexpr int KA_ERROR_TIMEOUT = 40; // the connection timed out
constexpr int KA_ERROR_FILEFORM = 41; // unsupported file format
constexpr int KA_ERROR_ENDED = 45; // the channel has ended
constexpr int KA_ERROR_PROTOCOL = 48; // URL scheme not allowed (also on redirects)
constexpr int KA_ERROR_DENIED = 49; // refused (add-on ownership or permissions)
constexpr int KA_ERROR_CANCELLED = 256; // the open was given up by KA_CancelOpens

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
                                    // its last frame was heard and the stream linked with KA_ChannelSetNext plays on;
                                    // data KA_END_BROKEN_OFF: a net stream whose server stopped sending
constexpr uint32_t KA_END_BROKEN_OFF = 2; // nothing arrived for KA_CONFIG_NET_TIMEOUT: the download was given up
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

// ---------------------------------------------------------------- device facts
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
// One hardware format of the output's bit-exact device: bits per sample
// and a rate it accepts.
struct KA_OUTPUTFORMAT {
    uint32_t bits; // 16, 24, 32 (container bits of linear PCM)
    uint32_t rate; // Hz
};

} // namespace kavio
