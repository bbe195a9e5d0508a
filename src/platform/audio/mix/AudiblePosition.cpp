// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/mix/AudiblePosition.h"

#include <algorithm>

namespace kavio::audio {

AudiblePosition::AudiblePosition(int channels, int64_t tapFrames)
    : tap_(channels, tapFrames)
{
}

void AudiblePosition::advance(const float* frames, int64_t count)
{
    // Rendered is not heard yet: the lag (and its floor, what the device
    // doesn't hold yet) grows by the same frames in the same step.
    std::lock_guard lock(mutex_);
    tap_.write(frames, count);
    rendered_ += count;
    lag_ += count;
    floor_ += count;
}

void AudiblePosition::restart(int64_t frame)
{
    {
        std::lock_guard lock(mutex_);
        rendered_ = frame;
        start_ = frame;
        lastHeard_ = frame;
    }
    setLag(0);
    tap_.clear();
}

void AudiblePosition::fitTap(int64_t frames)
{
    // Every read and write of the tap's frames holds the lock: none sees
    // them move.
    std::lock_guard lock(mutex_);
    tap_.resize(frames);
}

void AudiblePosition::rewind(int64_t frame)
{
    std::lock_guard lock(mutex_);
    const int64_t back = std::max<int64_t>(0, rendered_.load() - frame);
    tap_.unwrite(back);
    rendered_ -= back;
    lag_ = std::max<int64_t>(0, lag_ - back);
    floor_ = 0;
}

void AudiblePosition::setLag(int64_t lag, int64_t floor, double framesPerSecond,
                             std::chrono::steady_clock::time_point at)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    lag_ = lag;
    floor_ = std::min(floor, lag);
    rate_ = framesPerSecond;
    stamp_ = at == std::chrono::steady_clock::time_point{} ? now : std::min(at, now);
}

int64_t AudiblePosition::lag(bool playing) const
{
    std::lock_guard lock(mutex_);
    return lagLocked(playing);
}

int64_t AudiblePosition::unsent() const
{
    std::lock_guard lock(mutex_);
    return floor_;
}

int64_t AudiblePosition::heard(bool playing) const
{
    std::lock_guard lock(mutex_);
    const int64_t now = std::max<int64_t>(start_.load(), rendered_.load() - lagLocked(playing));
    lastHeard_ = std::max(now, lastHeard_);
    return lastHeard_;
}

int64_t AudiblePosition::lagLocked(bool playing) const
{
    if (rate_ <= 0 || !playing)
        return lag_;
    const double played = std::chrono::duration<double>(std::chrono::steady_clock::now() - stamp_).count() * rate_;
    return std::max(floor_, lag_ - static_cast<int64_t>(played));
}

} // namespace kavio::audio
