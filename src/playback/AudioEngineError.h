// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <string>

namespace kavio {

class Logger;

// A failed audio-library call, carrying the library's error code (the
// KA_ERROR_* values of platform/audio/KavioAudio.h).
class AudioEngineError : public std::exception {
public:
    explicit AudioEngineError(int32_t code);

    int32_t code() const { return code_; }
    // "Can't open audio stream" (2), "Invalid handle" (5), "unsupported
    // file format" (41), "Unknown error" for any other code.
    QString localizedDescription() const;
    const char* what() const noexcept override { return what_.c_str(); }

    static QString descriptionOf(int32_t code);
    // After a library call: when it failed (KA_ErrorGetCode on this thread),
    // logs "Code:%d, %@" to `log` and throws the error.
    static void throwIfFailed(const Logger& log);

private:
    int32_t code_;
    std::string what_;
};

} // namespace kavio
