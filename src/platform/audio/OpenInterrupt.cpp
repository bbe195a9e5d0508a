/*
 * Cancels opens through a shared counter instead of a flag: each instance keeps the count it saw
 * when made, and cancelAll() raises it, so running opens see a difference while later ones start
 * level and nothing needs resetting.
 */
#include "platform/audio/OpenInterrupt.h"

#include <atomic>

namespace kavio::audio {

namespace {

std::atomic<uint64_t> cancelGeneration{0};
std::atomic<uint32_t> openTimeoutMs{OpenInterrupt::kDefaultTimeoutMs};

} // namespace

void OpenInterrupt::cancelAll() { cancelGeneration.fetch_add(1, std::memory_order_acq_rel); }

void OpenInterrupt::setTimeoutMs(uint32_t ms) { openTimeoutMs.store(ms ? ms : kDefaultTimeoutMs); }

uint32_t OpenInterrupt::timeoutMs() { return openTimeoutMs.load(); }

// The deadline is fixed here, so setTimeoutMs() can't stretch or shorten an open already running.
OpenInterrupt::OpenInterrupt()
    : generation_(cancelGeneration.load(std::memory_order_acquire))
    , deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(openTimeoutMs.load()))
{
}

bool OpenInterrupt::cancelled() const { return cancelGeneration.load(std::memory_order_acquire) != generation_; }

bool OpenInterrupt::fired() const { return cancelled() || std::chrono::steady_clock::now() >= deadline_; }

} // namespace kavio::audio
