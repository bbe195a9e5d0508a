// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <string>

namespace kavio {

// Facts of the device the output plays to, asked of the audio library
// (which asks the output in use: a sound server, ALSA) on every call:
// nothing is cached, so a change of the device takes effect with the next
// stream. Parts the output can't tell are empty, not errors. Any thread.
// A query that can't be answered at all (no output, a server that stopped
// answering) throws CoreAudioError with the library's error code and its
// account of what failed. Virtual so that tests can stand in for a device
// they don't have.
class AudioEngineDeviceInfo {
public:
    // A failed device query; `status` is the audio library's error code.
    class CoreAudioError : public std::exception {
    public:
        explicit CoreAudioError(int32_t status, QString reason = {});
        int32_t status() const { return status_; }
        // What failed, as the library said ("the audio output is not initialised").
        const QString& reason() const { return reason_; }
        QString localizedDescription() const;
        const char* what() const noexcept override { return what_.c_str(); }

    private:
        int32_t status_;
        QString reason_;
        std::string what_;
    };

    // Transport types that are left at their own rate (wireless links).
    static constexpr uint32_t transportBluetooth = 0x626c7565; // 'blue'
    static constexpr uint32_t transportBluetoothLE = 0x626c6561; // 'blea'

    virtual ~AudioEngineDeviceInfo() = default;

    virtual uint32_t defaultOutputDevice() const;
    virtual uint32_t transportType(uint32_t device) const;
    virtual double nominalSampleRate(uint32_t device) const;
    // The highest rate the device offers; its nominal rate when it names none.
    virtual double maxSampleRate(uint32_t device) const;
    virtual QString deviceName() const;

    // The four bytes of a code, most significant first, as text ("bltn");
    // "????" when a byte is not printable ASCII. Never fails.
    static QString fourCharText(uint32_t code);
};

} // namespace kavio
