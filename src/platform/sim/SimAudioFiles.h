#pragma once
// Audio files of the simulated desktop: real files on disk, written as plain WAVE (16-bit mono at
// the file's rate, for either kind), and a small linear-interpolation converter whose state
// carries over between buffers like a real resampler's.
#include <atomic>
#include <cstdint>

#include "platform/AudioFiles.h"

namespace sim {

class SimAudioFiles final : public platform::AudioFiles {
public:
    platform::Result<std::unique_ptr<platform::AudioFile>, std::error_code> create(
        const std::string& path, platform::AudioFileKind kind) override;
    std::unique_ptr<platform::AudioConverter> makeConverter(platform::AudioFormat from,
                                                            platform::AudioFormat to) override;

    // What the test sets.
    std::atomic<int> failWritesWith = 0;  // an errno every write answers with; 0: writes succeed
    bool convertersAvailable = true;
    std::atomic<bool> conversionsFail = false;

    // What the test reads.
    std::atomic<int> filesOpen = 0;
};

}  // namespace sim
