// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A throw-away output for tests of programs that link the audio library: it
// is added to the table of outputs for the object's life, records per
// device what it is given (interleaved stereo floats, the format it took),
// and is paced like the no-sound device (KA_CONFIG_NOSOUND_SPEED). One at a
// time.
//
//     RecordingOutput output("kaviotest", "Test output", 0, {{"dev1", "Test device one"}});
//     ::setenv("KAVIO_AUDIO_DEVICE", "kaviotest:dev1", 1);   // or choose it in the preferences
//     ... play ...
//     output.frames("dev1"), output.opened()

#include "platform/audio/output/Outputs.h"
#include "platform/audio/output/VirtualClock.h"

#include <cassert>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kavio::test {

// Puts a descriptor into the audio library's table of outputs and keeps what is played through it.
// The descriptor's callbacks are static functions without a context argument, so they reach the
// object through active(), which is why only one may live at a time. open() checks the requested
// device against the list, notes its name and returns a Sink, whose write() appends the samples to
// the owner's frames_. A Sink holds a reference to its owner, so it must not be used after the
// owner is gone. mutex_ guards opened_ and frames_, and readers get copies.
class RecordingOutput {
public:
    RecordingOutput(const char* name, const char* description, uint32_t flags, std::vector<audio::OutputDevice> devices)
        : devices_(std::move(devices))
        , descriptor_{name, description, flags, nullptr, &open, &listDevices, nullptr, nullptr, &facts, nullptr}
    {
        assert(!active());
        // Set before the descriptor is added, so that a callback finds the object as soon as the
        // table knows the output.
        active() = this;
        number_ = audio::Outputs::add(&descriptor_);
    }
    ~RecordingOutput()
    {
        // Taken out of the table first: open() and listDevices() use active() without a null
        // check.
        audio::Outputs::remove(&descriptor_);
        active() = nullptr;
    }
    // The table was given the address of descriptor_ and active() points at this object; a copy
    // would match neither.
    RecordingOutput(const RecordingOutput&) = delete;
    RecordingOutput& operator=(const RecordingOutput&) = delete;

    // Its device number.
    int device() const { return number_; }
    // The devices opened, in order.
    std::vector<std::string> opened() const
    {
        std::lock_guard lock(mutex_);
        return opened_;
    }
    std::vector<float> frames(const std::string& device) const
    {
        std::lock_guard lock(mutex_);
        const auto it = frames_.find(device);
        // A device that was never written to gives an empty vector, the same as one with no
        // frames.
        return it == frames_.end() ? std::vector<float>() : it->second;
    }
    // Sinks that are open stay usable: their next write makes the device's entry in frames_ anew.
    void clear()
    {
        std::lock_guard lock(mutex_);
        opened_.clear();
        frames_.clear();
    }

private:
    class Sink final : public audio::OutputSink {
    public:
        Sink(RecordingOutput& owner, std::string device, const audio::OutputFormat& format)
            : owner_(owner)
            , device_(std::move(device))
            , format_(format)
            , clock_(format.rate)
        {
        }
        const audio::OutputFormat& format() const override { return format_; }
        bool write(const void* frames, int64_t count) override
        {
            // The clock is served before the lock is taken, so time spent in it doesn't hold up a
            // test reading the recording.
            clock_.take(count);
            const auto* f = static_cast<const float*>(frames);
            std::lock_guard lock(owner_.mutex_);
            auto& kept = owner_.frames_[device_];
            // count is in frames, the vector in samples: 480 stereo frames append 960 floats. The
            // cast to float holds because open() gives every sink the f32 format.
            kept.insert(kept.end(), f, f + count * format_.channels);
            return true;
        }
        bool drain() override { return true; }
        bool pause(bool) override
        {
            clock_.restart();
            return true;
        }
        int64_t delay() override { return 0; }
        void idle() override { clock_.restart(); }
        uint32_t latencyMs() const override { return 0; }
        bool virtualClock() const override { return true; }

    private:
        RecordingOutput& owner_;
        std::string device_;
        audio::OutputFormat format_;
        audio::VirtualClock clock_;
    };

    static RecordingOutput*& active()
    {
        static RecordingOutput* output = nullptr;
        return output;
    }
    static std::unique_ptr<audio::OutputSink> open(const audio::OutputRequest& r, std::string& why)
    {
        RecordingOutput* self = active();
        bool known = false;
        for (const auto& d : self->devices_)
            known = known || d.name == r.device;
        // An unknown device is refused with its own reason whether or not exact is set; a known
        // one is refused only for exact, as the format below is fixed except for its rate.
        if (!known || r.exact) {
            why = known ? "plays nothing unchanged" : "no such test device";
            return nullptr;
        }
        const audio::OutputFormat format{r.rate, 2, audio::SampleFormat::f32};
        std::lock_guard lock(self->mutex_);
        // Opening a device twice lists it twice here, while both sinks append to the same entry of
        // frames_.
        self->opened_.push_back(r.device);
        return std::make_unique<Sink>(*self, r.device, format);
    }
    static std::vector<audio::OutputDevice> listDevices() { return active()->devices_; }
    static bool facts(const std::string& device, KA_OUTPUTDEVICE& out, std::string&)
    {
        std::snprintf(out.name, sizeof out.name, "Test %s", device.c_str());
        return true;
    }

    std::vector<audio::OutputDevice> devices_;
    audio::OutputDescriptor descriptor_;
    int number_ = -1;
    mutable std::mutex mutex_;
    std::vector<std::string> opened_;
    std::map<std::string, std::vector<float>> frames_;
};

} // namespace kavio::test
