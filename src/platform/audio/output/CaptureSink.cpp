// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/output/CaptureSink.h"

#include "platform/audio/output/Outputs.h"
#include "platform/log/Logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace kavio::audio {

namespace {

// Streams frames into a WAV file whose sizes are known only at the end. The first write() calls
// start(), which claims a number for the path, creates the .part file and writes a first header;
// write() then appends samples, and drain() and the destructor rewrite the header with the byte
// count so far. A failed write sets failed_, so later writes are refused and the destructor
// deletes the .part file in place of renaming it.
const Logger& log()
{
    static const Logger l("AudioOutput");
    return l;
}

struct Numbering {
    std::mutex mutex;
    std::map<std::string, int> made;
};

// Allocated once and not freed, so the mutex and map stay usable while static objects are
// destroyed at exit.
Numbering& numbering()
{
    static auto* n = new Numbering();
    return *n;
}

void put16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void putText(std::vector<uint8_t>& b, const char* four) { b.insert(b.end(), four, four + 4); }

} // namespace

std::string CaptureSink::numbered(const std::string& path, int n)
{
    if (n <= 1)
        return path;
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // Not "." + to_string(n): GCC 12 warns of it (-Wrestrict) at -O3.
    std::string mark = std::to_string(n);
    mark.insert(mark.begin(), '.');
    // A dot starts an extension only inside the last path component and not as its first
    // character: "/a.b/out" gives "/a.b/out.2", "out.wav" gives "out.2.wav". Without a slash, npos
    // + 1 wraps to 0, so ".wav" gives ".wav.2".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        return path + mark;
    return path.substr(0, dot) + mark + path.substr(dot);
}

void CaptureSink::restartNumbering()
{
    std::lock_guard lock(numbering().mutex);
    numbering().made.clear();
}

std::unique_ptr<CaptureSink> CaptureSink::open(const OutputRequest& request, std::string& why)
{
    if (request.device.empty()) {
        why = "a capture needs a file (capture:PATH)";
        return nullptr;
    }
    struct stat st { };
    // lstat looks at a link itself, so a link passes whatever it points to; a path that doesn't
    // exist yet passes too.
    if (::lstat(request.device.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        why = request.device + " is not a regular file";
        return nullptr;
    }
    std::unique_ptr<CaptureSink> sink(
        new CaptureSink(OutputFormat{request.rate, request.channels, request.samples.front()}));
    sink->path_ = request.device;
    return sink;
}

CaptureSink::~CaptureSink()
{
    if (!out_)
        return;
    // The final header and samples are synced before the rename, so PATH doesn't come to name a
    // file whose contents are still unwritten.
    const bool ok = writeHeader() && std::fflush(out_) == 0 && ::fsync(::fileno(out_)) == 0;
    const bool closed = std::fclose(out_) == 0;
    const std::string part = file_ + ".part";
    if (ok && closed && !failed_ && std::rename(part.c_str(), file_.c_str()) == 0)
        return;
    log().error("Can't write the capture file %@: %@", {file_, std::string(std::strerror(errno))});
    std::remove(part.c_str());
}

bool CaptureSink::start()
{
    int n;
    {
        std::lock_guard lock(numbering().mutex);
        // A new path starts at 0 in the map, so its first file gets 1. The number is used up even
        // when making the file fails.
        n = ++numbering().made[path_];
    }
    file_ = numbered(path_, n);
    const std::string part = file_ + ".part";
    ::unlink(part.c_str());
    // O_EXCL fails on any existing name, links included, hence the unlink of a leftover .part
    // before it.
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 || !(out_ = ::fdopen(fd, "wb"))) {
        if (fd >= 0)
            ::close(fd);
        log().error("Can't make the capture file %@: %@", {part, std::string(std::strerror(errno))});
        return false;
    }
    return writeHeader();
}

bool CaptureSink::writeHeader()
{
    const int bits = format_.bytesPerSample() * 8;
    const int valid = OutputFormat::bitsOf(format_.sample);
    const bool isFloat = format_.sample == SampleFormat::f32;
    const bool extensible = format_.channels > 2 || valid != bits;
    // Held 80 below the 32-bit limit so that adding up to 60 header bytes can't wrap; a longer
    // capture keeps its samples, but the header states the capped size.
    const auto data = static_cast<uint32_t>(std::min<uint64_t>(dataBytes_, 0xFFFFFFFFull - 80));
    std::vector<uint8_t> h;
    putText(h, "RIFF");
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for a plain fmt chunk and 8 for the
    // data chunk's head make 36; the extensible fmt chunk is 24 longer.
    put32(h, (extensible ? 60 : 36) + data);
    putText(h, "WAVE");
    putText(h, "fmt ");
    put32(h, extensible ? 40 : 16);
    put16(h, extensible ? 0xFFFE : isFloat ? 3 : 1);
    put16(h, static_cast<uint32_t>(format_.channels));
    put32(h, format_.rate);
    put32(h, static_cast<uint32_t>(format_.rate * format_.frameBytes()));
    put16(h, static_cast<uint32_t>(format_.frameBytes()));
    put16(h, static_cast<uint32_t>(bits));
    if (extensible) {
        put16(h, 22);
        put16(h, static_cast<uint32_t>(valid));
        put32(h, 0); // no speaker positions
        // The sub-format GUID: PCM (1) or IEEE float (3), then the standard tail.
        put32(h, isFloat ? 3 : 1);
        for (const uint32_t v : {0x00100000u, 0xAA000080u, 0x719B3800u})
            put32(h, v);
    }
    putText(h, "data");
    put32(h, data);
    // The format doesn't change, so a rewritten header has the same length and covers only the old
    // one; seeking back to the end lets write() append.
    return std::fseek(out_, 0, SEEK_SET) == 0 && std::fwrite(h.data(), 1, h.size(), out_) == h.size() &&
           std::fseek(out_, 0, SEEK_END) == 0;
}

bool CaptureSink::write(const void* frames, int64_t count)
{
    clock_.take(count);
    if (failed_ || (!out_ && !start())) {
        failed_ = true;
        return false;
    }
    const size_t bytes = static_cast<size_t>(count * format_.frameBytes());
    if (format_.sample == SampleFormat::s24) {
        // WAV keeps a sample of a wider container in its upper bits.
        std::vector<uint32_t> shifted(bytes / 4);
        std::memcpy(shifted.data(), frames, bytes);
        // 0x00123456 becomes 0x12345600. Shifting a copy leaves the caller's frames as they were.
        for (uint32_t& v : shifted)
            v <<= 8;
        failed_ = std::fwrite(shifted.data(), 1, bytes, out_) != bytes;
    } else {
        failed_ = std::fwrite(frames, 1, bytes, out_) != bytes;
    }
    dataBytes_ += bytes;
    return !failed_;
}

bool CaptureSink::drain() { return !out_ || (writeHeader() && std::fflush(out_) == 0); }

bool CaptureSink::pause(bool)
{
    clock_.restart();
    return true;
}

namespace {

std::unique_ptr<OutputSink> openCapture(const OutputRequest& request, std::string& why)
{
    return CaptureSink::open(request, why);
}

std::vector<OutputDevice> captureDevices() { return {}; }

std::string captureExactDevice(const std::string& device) { return device; }

bool captureFormats(const std::string&, std::vector<KA_OUTPUTFORMAT>& out, std::string&)
{
    out.clear();
    for (uint32_t bits : {16u, 24u, 32u})
        for (uint32_t rate : {44100u, 48000u, 88200u, 96000u, 176400u, 192000u, 352800u, 384000u, 705600u, 768000u})
            out.push_back(KA_OUTPUTFORMAT{bits, rate});
    return true;
}

bool captureFacts(const std::string& device, KA_OUTPUTDEVICE& out, std::string&)
{
    std::snprintf(out.name, sizeof out.name, "Capture to %s", device.c_str());
    std::snprintf(out.pcm, sizeof out.pcm, "%s", device.c_str());
    out.transport = KA_TRANSPORT_VIRTUAL;
    out.maxRate = 768000;
    return true;
}

// The next capture to a path used before gets number 1 again, so it replaces that file when it
// closes.
void refreshCapture() { CaptureSink::restartNumbering(); }

} // namespace

extern const OutputDescriptor captureOutput = {
    "capture",
    "Capture to a WAV file",
    0,
    nullptr,
    &openCapture,
    &captureDevices,
    &captureExactDevice,
    &captureFormats,
    &captureFacts,
    &refreshCapture,
};

} // namespace kavio::audio
