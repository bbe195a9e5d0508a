// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/DeviceFacts.h"

#include "platform/audio/AlsaErrorHandler.h"
#include "platform/audio/Output.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

namespace kavio::audio {

namespace {

// Answers questions about the sound hardware by asking ALSA and the kernel's card list afresh.
// outputDevice() turns the output's PCM name into a card number, then uses that number to gather
// the card's name, transport and highest rate. hardwareFormats() tries one sample format and rate
// after another on the exclusive device. The text helpers touch no device and share no state, so
// they can be run on made-up input. ALSA handles are closed in the function that opened them, so a
// return added after an open has to close first.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::vector<std::string> cardIds()
{
    // The index is the card number, so gaps stay as empty strings: cards 0 and 2 give three
    // entries with the middle one empty. A card that can't be opened keeps an empty id too.
    std::vector<std::string> ids;
    int card = -1;
    // snd_card_next() steps on from the number it is given: -1 asks for the first card, and -1
    // comes back after the last.
    while (snd_card_next(&card) == 0 && card >= 0) {
        if (card >= static_cast<int>(ids.size()))
            ids.resize(static_cast<size_t>(card) + 1);
        snd_ctl_t* ctl = nullptr;
        const std::string hw = "hw:" + std::to_string(card);
        if (snd_ctl_open(&ctl, hw.c_str(), 0) == 0) {
            snd_ctl_card_info_t* info = nullptr;
            snd_ctl_card_info_alloca(&info);
            if (snd_ctl_card_info(ctl, info) == 0)
                ids[static_cast<size_t>(card)] = snd_ctl_card_info_get_id(info);
            snd_ctl_close(ctl);
        }
    }
    return ids;
}

int firstCard()
{
    int card = -1;
    // Success with no card present leaves -1 in `card`, so both cases return the same value.
    if (snd_card_next(&card) < 0)
        return -1;
    return card;
}

uint32_t maxHardwareRate(int card)
{
    snd_pcm_t* pcm = nullptr;
    const std::string hw = "hw:" + std::to_string(card) + ",0";
    // Non-blocking, so a device held by another program fails at once instead of making the caller
    // wait; 0 then stands for an unknown rate.
    if (snd_pcm_open(&pcm, hw.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return 0;
    snd_pcm_hw_params_t* params = nullptr;
    snd_pcm_hw_params_alloca(&params);
    unsigned rate = 0;
    // This fills `params` with all the device can do; the maximum is read from that range without
    // configuring the device.
    if (snd_pcm_hw_params_any(pcm, params) >= 0)
        snd_pcm_hw_params_get_rate_max(params, &rate, nullptr);
    snd_pcm_close(pcm);
    return rate;
}

} // namespace

std::string DeviceFacts::driverOfCard(const std::string& cardsText, int card)
{
    // " 0 [PCH            ]: HDA-Intel - HDA Intel PCH"
    std::istringstream in(cardsText);
    std::string line;
    while (std::getline(in, line)) {
        size_t i = 0;
        while (i < line.size() && line[i] == ' ')
            ++i;
        size_t j = i;
        while (j < line.size() && std::isdigit(static_cast<unsigned char>(line[j])))
            ++j;
        // The tests run left to right: no digits or more than three skip the line before
        // std::stoi() could throw on them.
        if (j == i || j - i > 3 || std::stoi(line.substr(i, j - i)) != card)
            continue;
        const size_t colon = line.find("]: ", j);
        if (colon == std::string::npos)
            continue;
        const size_t start = colon + 3;
        // The dash needs a space on both sides, so the sample line gives "HDA-Intel" and isn't cut
        // inside the name. Without such a dash the rest of the line is the driver.
        const size_t dash = line.find(" - ", start);
        return line.substr(start, dash == std::string::npos ? std::string::npos : dash - start);
    }
    return {};
}

uint32_t DeviceFacts::transportOf(const std::string& driver, const std::string& cardId)
{
    const std::string d = lower(driver);
    const std::string id = lower(cardId);
    // The first match wins, so the order matters: driver "HDA-Intel" with card id "HDMI" is HDMI,
    // because that test comes before the one for "hda".
    if (d.find("usb") != std::string::npos)
        return KA_TRANSPORT_USB;
    if (d.find("blue") != std::string::npos || id.find("blue") != std::string::npos)
        return KA_TRANSPORT_BLUETOOTH;
    if (id.find("hdmi") != std::string::npos || d.find("hdmi") != std::string::npos)
        return KA_TRANSPORT_HDMI;
    if (d.find("hda") != std::string::npos || d.find("ac97") != std::string::npos || d.find("sof") != std::string::npos)
        return KA_TRANSPORT_BUILTIN;
    if (d == "loopback" || d == "dummy" || d == "aloop")
        return KA_TRANSPORT_VIRTUAL;
    if (!d.empty() && d.find("pci") != std::string::npos)
        return KA_TRANSPORT_PCI;
    return KA_TRANSPORT_UNKNOWN;
}

int DeviceFacts::cardOfDeviceName(const std::string& name, const std::vector<std::string>& ids)
{
    const size_t colon = name.find(':');
    if (colon == std::string::npos)
        return -1;
    const std::string kind = name.substr(0, colon);
    if (kind != "hw" && kind != "plughw")
        return -1;
    std::string rest = name.substr(colon + 1);
    if (rest.rfind("CARD=", 0) == 0)
        rest = rest.substr(5);
    // Without a comma find() gives npos and the whole rest is kept; "PCH,DEV=0" becomes "PCH".
    const std::string card = rest.substr(0, rest.find(','));
    if (card.empty())
        return -1;
    // An empty text would pass all_of(), which is why it was turned away above. The limit of three
    // digits keeps std::stoi() in range.
    if (std::all_of(card.begin(), card.end(), [](unsigned char c) { return std::isdigit(c); }))
        return card.size() <= 3 ? std::stoi(card) : -1;
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == card)
            return static_cast<int>(i);
    return -1;
}

int DeviceFacts::outputDevice(KA_OUTPUTDEVICE& out)
{
    out = KA_OUTPUTDEVICE{};
    Output& output = Output::instance();
    out.nominalRate = output.rate();
    if (output.device() == KA_DEVICE_NOSOUND) {
        out.id = 0;
        std::snprintf(out.name, sizeof out.name, "%s", "No sound");
        out.transport = KA_TRANSPORT_VIRTUAL;
        out.maxRate = 768000;
        return KA_OK;
    }
    const std::string pcm = output.pcmName();
    std::snprintf(out.pcm, sizeof out.pcm, "%s", pcm.c_str());
    int card = cardOfDeviceName(pcm, cardIds());
    // A name such as "default" tells no card, so the first card stands in for it.
    if (card < 0)
        card = firstCard();
    if (card < 0)
        return KA_ERROR_DEVICE;
    char* longName = nullptr;
    if (snd_card_get_name(card, &longName) < 0 || !longName)
        return KA_ERROR_DEVICE;
    std::snprintf(out.name, sizeof out.name, "%s", longName);
    std::free(longName);
    // One above the card number, which leaves 0 to mean no sound: card 0 gets id 1.
    out.id = static_cast<uint32_t>(card) + 1;
    std::ifstream cards("/proc/asound/cards");
    std::stringstream text;
    text << cards.rdbuf();
    // The cards are listed again here, and the list may have changed since the first look, hence
    // the bounds check below.
    const auto ids = cardIds();
    out.transport = transportOf(driverOfCard(text.str(), card),
                                card < static_cast<int>(ids.size()) ? ids[static_cast<size_t>(card)] : "");
    out.maxRate = maxHardwareRate(card);
    return KA_OK;
}

int DeviceFacts::hardwareFormats(std::vector<KA_OUTPUTFORMAT>& out)
{
    out.clear();
    AlsaErrorHandler::install();
    const std::string name = Output::exclusiveDeviceName();
    if (name.empty())
        return KA_ERROR_DEVICE;
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return KA_ERROR_DEVICE;
    snd_pcm_hw_params_t* any = nullptr;
    snd_pcm_hw_params_alloca(&any);
    snd_pcm_hw_params_t* params = nullptr;
    snd_pcm_hw_params_alloca(&params);
    if (snd_pcm_hw_params_any(pcm, any) < 0) {
        snd_pcm_close(pcm);
        return KA_ERROR_DEVICE;
    }
    struct Format {
        snd_pcm_format_t format;
        uint32_t bits;
    };
    static const Format formats[] = {{SND_PCM_FORMAT_S16_LE, 16},
                                     {SND_PCM_FORMAT_S24_3LE, 24},
                                     {SND_PCM_FORMAT_S24_LE, 24},
                                     {SND_PCM_FORMAT_S32_LE, 32}};
    static const uint32_t rates[] = {44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000, 705600, 768000};
    for (const auto& f : formats) {
        // Setting a format narrows `params`, so each format starts from the untouched copy in
        // `any`.
        snd_pcm_hw_params_copy(params, any);
        if (snd_pcm_hw_params_set_format(pcm, params, f.format) < 0)
            continue;
        // Turns off ALSA's own rate conversion, so that the rates tested below are those of the
        // hardware.
        snd_pcm_hw_params_set_rate_resample(pcm, params, 0);
        for (uint32_t rate : rates)
            if (snd_pcm_hw_params_test_rate(pcm, params, rate, 0) == 0)
                out.push_back(KA_OUTPUTFORMAT{f.bits, rate});
    }
    snd_pcm_close(pcm);
    return KA_OK;
}

} // namespace kavio::audio
