// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/AudioEngineError.h"

#include "platform/QtLogText.h"
#include "platform/audio/KavioAudio.h"
#include "platform/log/Logger.h"

namespace kavio {

// Turns the audio library's error code into an exception whose text is fixed at construction, so
// what() only hands out a stored string. throwIfFailed() links the library to it: it reads the
// code, returns on KA_OK, and otherwise logs and throws.
AudioEngineError::AudioEngineError(int32_t code)
    : code_(code)
    , what_(descriptionOf(code).toStdString())
{
}

QString AudioEngineError::localizedDescription() const { return descriptionOf(code_); }

void AudioEngineError::throwIfFailed(const Logger& log)
{
    // Has to follow the library call being checked directly, since another call in between could
    // replace the code.
    const int code = KA_ErrorGetCode();
    if (code == KA_OK)
        return;
    const AudioEngineError error(code);
    log.error("Code:%d, %@", {code, error.localizedDescription()});
    throw error;
}

QString AudioEngineError::descriptionOf(int32_t code)
{
    switch (code) {
    case KA_ERROR_FILEOPEN:
        return QStringLiteral("Can't open audio stream");
    case KA_ERROR_HANDLE:
        return QStringLiteral("Invalid handle");
    case KA_ERROR_FILEFORM:
        return QStringLiteral("unsupported file format");
    case KA_ERROR_TIMEOUT:
        return QStringLiteral("opening took too long");
    case KA_ERROR_CANCELLED:
        return QStringLiteral("opening was cancelled");
    // Codes without a text of their own end here; the number itself is still in the log line and
    // in code().
    default:
        return QStringLiteral("Unknown error");
    }
}

} // namespace kavio
