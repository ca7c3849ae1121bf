#pragma once
// Conversion of captured audio into a file's format, and the encoded file on disk.
#include <cstddef>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/AudioCapture.h"
#include "platform/Result.h"

namespace platform {

enum class AudioFileKind {
    wavPcm16,  // WAVE, 16-bit signed little-endian PCM, 16 kHz, mono
    aacM4a,    // MPEG-4 audio, AAC, 24 kHz, mono, 64 kbit/s
};

// Downmix and resampling to mono float at one output rate. The filter's state carries over
// between calls, so consecutive buffers convert as one stream.
class AudioConverter {
public:
    virtual ~AudioConverter() = default;
    // Appends the converted frames to `out`. False on a conversion error, with nothing appended.
    virtual bool convert(const float* interleaved, std::size_t frames, std::vector<float>& out) = 0;
    // Ends the stream: appends what the filter still holds.
    virtual bool drain(std::vector<float>& out) = 0;
};

class AudioFile {
public:
    // Completes the file on disk (trailer, encoder flush) and closes it; errors are not reported.
    virtual ~AudioFile() = default;
    // The format samples are handed in: mono float at the file's rate.
    virtual AudioFormat format() const = 0;
    // Encodes and writes mono float samples; the system's error (errno) when they are not written.
    virtual Result<void, std::error_code> write(const float* samples, std::size_t frames) = 0;
};

class AudioFiles {
public:
    virtual ~AudioFiles() = default;
    // Files of this kind will be asked for: what they need may load now, without blocking.
    virtual void prepare(AudioFileKind) {}
    // Creates the file exclusively (never through a symbolic link), mode 0600. The system's error
    // (errno) when it cannot be created.
    virtual Result<std::unique_ptr<AudioFile>, std::error_code> create(const std::string& path, AudioFileKind kind) = 0;
    // Nothing when no converter exists between the two formats.
    virtual std::unique_ptr<AudioConverter> makeConverter(AudioFormat from, AudioFormat to) = 0;
};

}  // namespace platform
