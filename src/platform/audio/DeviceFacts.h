// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/KavioAudio.h"

#include <string>
#include <vector>

namespace kavio::audio {

// Facts about the output device from ALSA. Nothing is cached: every call
// asks again. Any thread.
class DeviceFacts {
public:
    // KA_OK or KA_ERROR_DEVICE.
    static int outputDevice(KA_OUTPUTDEVICE& out);
    static int hardwareFormats(std::vector<KA_OUTPUTFORMAT>& out);

    // Pure helpers over outside text.
    // The driver column of /proc/asound/cards for `card` ("" when absent).
    static std::string driverOfCard(const std::string& cardsText, int card);
    // The transport a driver (and card id) stands for.
    static uint32_t transportOf(const std::string& driver, const std::string& cardId);
    // The card number of an ALSA device name ("hw:1,0", "plughw:CARD=2",
    // "hw:CARD=PCH,DEV=0" with `ids` giving card ids); -1 when none.
    static int cardOfDeviceName(const std::string& name, const std::vector<std::string>& ids);
};

} // namespace kavio::audio
