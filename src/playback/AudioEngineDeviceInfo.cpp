// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/AudioEngineDeviceInfo.h"

#include "platform/audio/KavioAudio.h"

#include <cstring>

namespace kavio {

namespace {

// Every device reading below takes a fresh snapshot here, so two readings in a row may describe
// different devices if the output changes between them; a failed query throws CoreAudioError.
KA_OUTPUTDEVICE outputDevice()
{
    KA_OUTPUTDEVICE info{};
    if (!KA_GetOutputDevice(&info)) {
        const int code = KA_ErrorGetCode();
        throw AudioEngineDeviceInfo::CoreAudioError(code, QString::fromStdString(KA_ErrorGetText()));
    }
    return info;
}

} // namespace

// what_ is built from status_ and reason_, so both must be declared before it in the class.
AudioEngineDeviceInfo::CoreAudioError::CoreAudioError(int32_t status, QString reason)
    : status_(status)
    , reason_(std::move(reason))
    , what_(localizedDescription().toStdString())
{
}

QString AudioEngineDeviceInfo::CoreAudioError::localizedDescription() const
{
    if (reason_.isEmpty())
        return QStringLiteral("Output device query failed (error %1)").arg(status_);
    return QStringLiteral("Output device query failed: %1 (error %2)").arg(reason_).arg(status_);
}

uint32_t AudioEngineDeviceInfo::defaultOutputDevice() const { return outputDevice().id; }

// The id passed in is ignored: the answer is for the library's output device at the time of the
// call.
uint32_t AudioEngineDeviceInfo::transportType(uint32_t) const { return outputDevice().transport; }

double AudioEngineDeviceInfo::nominalSampleRate(uint32_t) const { return outputDevice().nominalRate; }

double AudioEngineDeviceInfo::maxSampleRate(uint32_t) const
{
    const KA_OUTPUTDEVICE info = outputDevice();
    // A maximum of 0 or less falls back to the nominal rate.
    return info.maxRate > 0 ? info.maxRate : info.nominalRate;
}

QString AudioEngineDeviceInfo::deviceName() const
{
    const KA_OUTPUTDEVICE info = outputDevice();
    // The bounded length keeps the read inside the array even when the name fills it without a
    // terminator.
    return QString::fromUtf8(info.name, static_cast<qsizetype>(strnlen(info.name, sizeof info.name)));
}

QString AudioEngineDeviceInfo::fourCharText(uint32_t code)
{
    QString text;
    // Highest byte first: 0x75736220 gives "usb ".
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<char>((code >> shift) & 0xFF);
        // Bytes from 0x80 up fail one of the two tests whether char is signed or not; one
        // unprintable byte rejects the whole code.
        if (c < 0x20 || c > 0x7E)
            return QStringLiteral("????");
        text += QLatin1Char(c);
    }
    return text;
}

} // namespace kavio
