// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/AudioEngineStreamOpener.h"

#include "foundation/UrlUtil.h"
#include "playback/AudioEngineError.h"
#include "platform/QtLogText.h"

#include <algorithm>

namespace kavio {

namespace {

// Opens library streams with flags chosen by source, play mode and device, and limits a stream to
// a segment of its file. For a file, DSD over PCM is tried first where it applies, and plain PCM
// is the fallback; both file and URL streams add the flag from ownFormatFlag(). Library errors are
// checked after the last call of each operation, so a failed DSD attempt alone is not an error.
// cut() works on a stream that is already open.
constexpr uint32_t kUrlFlags = KA_STREAM_BLOCK | KA_STREAM_STATUS | KA_SAMPLE_FLOAT; // 0x900100
constexpr uint32_t kFileFlags = KA_ASYNCFILE | KA_SAMPLE_FLOAT; // 0x40000100
constexpr uint32_t kDopFlags = KA_ASYNCFILE | KA_DSD_DOP | KA_SAMPLE_FLOAT; // 0x40000500
constexpr uint32_t kDopAAFlags = KA_ASYNCFILE | KA_DSD_DOP_AA | KA_SAMPLE_FLOAT; // 0x40000900

} // namespace

AudioEngineStreamOpener::AudioEngineStreamOpener(const AudioEngineDsdHelper& dsd, const AudioEngineDeviceInfo& device,
                                                 const Logger& log)
    : dsd_(dsd)
    , device_(device)
    , log_(log)
{
}

// Only the two Bluetooth transports give 0. A failed device query counts like any other transport,
// so it doesn't keep the stream from opening.
uint32_t AudioEngineStreamOpener::ownFormatFlag() const
{
    // A Bluetooth device keeps its rate: each change of it costs a new link.
    try {
        const uint32_t transport = device_.transportType(device_.defaultOutputDevice());
        if (transport == AudioEngineDeviceInfo::transportBluetooth ||
            transport == AudioEngineDeviceInfo::transportBluetoothLE)
            return 0;
    } catch (const AudioEngineDeviceInfo::CoreAudioError&) {
        // Unknown: the output takes the stream's format as far as it can.
    }
    return KA_STREAM_OWN_FORMAT;
}

KA_HSTREAM AudioEngineStreamOpener::openUrl(const QString& url) const
{
    const QByteArray text = url.toUtf8();
    const KA_HSTREAM h = KA_StreamCreateURL(text.constData(), 0, kUrlFlags | ownFormatFlag(), nullptr, nullptr);
    AudioEngineError::throwIfFailed(log_);
    return h;
}

KA_HSTREAM AudioEngineStreamOpener::openFile(const QString& path, DsdPlayModeConfig mode) const
{
    const QByteArray file = path.toUtf8();
    const AudioEngineDsdHelper::Capability capability = dsd_.dsdCapability();
    KA_HSTREAM h = 0;
    // All three must hold: a DSD file, a mode other than pcm, and a capable device. Otherwise h
    // stays 0 and the PCM path below runs.
    if (isDsdFile(path) && mode != DsdPlayModeConfig::pcm && capability.canPlay) {
        const uint32_t flags = mode == DsdPlayModeConfig::dop ? kDopFlags : kDopAAFlags;
        h = KA_DSD_StreamCreateFile(false, file.constData(), 0, 0, flags, 0);
        if (h) {
            KA_CHANNELINFO info{};
            KA_ChannelGetInfo(h, &info);
            // The rate is known only once the stream is open. With a device maximum of 192000, a
            // stream at 176400 is kept, while one at 352800 is freed and the file reopened as PCM.
            if (capability.maxRate < static_cast<int64_t>(info.freq)) {
                log_.debug("DSD frequency: %d Max device available frequency %d. Play with PCM",
                           {info.freq, capability.maxRate});
                KA_StreamFree(h);
                h = 0;
            }
        }
    }
    if (!h)
        h = KA_StreamCreateFile(false, file.constData(), 0, 0, kFileFlags | ownFormatFlag());
    AudioEngineError::throwIfFailed(log_);
    return h;
}

std::optional<AudioEngineSegment> AudioEngineStreamOpener::cut(KA_HSTREAM h, std::optional<int64_t> start,
                                                               std::optional<int64_t> length) const
{
    // A start of 0 without a length is the whole file, so it needs no cut.
    const bool toTheEnd = start && *start > 0 && !length;
    if (!start || !((length && *length >= 1) || toTheEnd))
        return std::nullopt;
    // A segment reaching past the file (a sheet's last track with a
    // length of its own) ends with the file instead.
    const uint64_t total = KA_ChannelGetLength(h, KA_POS_BYTE);
    // Read before the conversions below, which are library calls too and could change the code.
    const bool lengthKnown = KA_ErrorGetCode() == KA_OK;
    // A start without a length runs to the file's end, which must be known.
    if (toTheEnd && !lengthKnown)
        return std::nullopt;
    uint64_t from = KA_ChannelSeconds2Bytes(h, static_cast<double>(*start));
    uint64_t to = toTheEnd ? total : KA_ChannelSeconds2Bytes(h, static_cast<double>(*start + *length));
    // In a file of 200 seconds, start 180 and length 60 ask for 240, so the end is pulled back to
    // the file's length. With an unknown length there is nothing to clamp to.
    if (lengthKnown) {
        from = std::min(from, total);
        to = std::min(to, total);
    }
    KA_ChannelSetPosition(h, from, KA_POS_BYTE);
    // A segment that ends with the file needs no end position, as the stream stops there by
    // itself.
    if (!lengthKnown || to < total)
        KA_ChannelSetPosition(h, to, KA_POS_END);
    AudioEngineError::throwIfFailed(log_);
    return AudioEngineSegment{from, to};
}

} // namespace kavio
