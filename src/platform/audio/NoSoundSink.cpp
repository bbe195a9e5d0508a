// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/NoSoundSink.h"

#include "platform/audio/AudioConfig.h"
#include "platform/audio/KavioAudio.h"
#include "platform/audio/Outputs.h"

#include <thread>

namespace kavio::audio {

void NoSoundSink::pace(int64_t frames)
{
    const uint32_t speed = AudioConfig::instance().noSoundSpeed.load();
    // A changed speed restarts the clock, since frames counted at the old speed would give a wrong
    // deadline. After idle() it restarts too, so the silent gap isn't made up by a burst of
    // unpaced blocks.
    if (!running_ || speed != speed_) {
        running_ = true;
        speed_ = speed;
        start_ = std::chrono::steady_clock::now();
        written_ = 0;
    }
    written_ += frames;
    if (speed_ == 0)
        return;
    // The deadline comes from the total since start_, not from this block alone, so late wake-ups
    // don't add up. At 48000 Hz and speed 2, 96000 frames are due 1 second after start_.
    const double seconds = static_cast<double>(written_) / (static_cast<double>(rate_) * speed_);
    std::this_thread::sleep_until(start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(seconds)));
}

bool NoSoundSink::write(const float*, int64_t frames)
{
    pace(frames);
    return true;
}

bool NoSoundSink::writeWords(const float*, int64_t frames, int)
{
    pace(frames);
    return true;
}

namespace {

std::unique_ptr<OutputSink> openNoSound(const SinkRequest& r, std::string&)
{
    return std::make_unique<NoSoundSink>(r.rate);
}

} // namespace

extern const OutputDescriptor noSoundOutput = {"nosound", "No sound", KA_DEVICE_NOSOUND, &openNoSound};

} // namespace kavio::audio
