// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/output/AlsaErrorHandler.h"

#include "platform/log/Logger.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace kavio::audio {

namespace {

// Turns each complaint ALSA's library raises into one debug log line, through a process-wide
// callback that install() registers once.
void logAlsa(const char* file, int line, const char* function, int error, const char* format, ...)
{
    static const Logger log("ALSA");
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // ALSA's own text is cut at 1023 characters by the buffer; the prefix and error text are added
    // outside that limit.
    std::string message = std::string("ALSA lib ") + (file ? file : "?") + ":" + std::to_string(line) + ":(" +
                          (function ? function : "?") + ") " + text;
    // Zero means no error code came with the message, so nothing is appended.
    if (error)
        message += std::string(": ") + snd_strerror(error);
    log.debug("%@", {message});
}

} // namespace

void AlsaErrorHandler::install()
{
    // Concurrent first callers wait here until the handler is set.
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&logAlsa); });
}

} // namespace kavio::audio
