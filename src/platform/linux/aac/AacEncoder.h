#pragma once
// AAC-LC frames from 16-bit mono samples, through the VisualOn encoder. It holds the bit rate it
// is given frame by frame, on speech and on silence alike, so a file's size follows its length.
#include <array>
#include <cstdint>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/Result.h"

namespace linuxlayer {

class AacEncoder {
public:
    static constexpr int frameSamples = 1024;
    // How far the encoder's output lags its input, measured on an impulse: the decoded file
    // starts this many samples late unless its edit list cuts them off.
    static constexpr int primingSamples = 1600;

    static platform::Result<std::unique_ptr<AacEncoder>, std::error_code> make(int sampleRate, int bitRate);
    ~AacEncoder();
    AacEncoder(const AacEncoder&) = delete;
    AacEncoder& operator=(const AacEncoder&) = delete;

    // The AudioSpecificConfig a container gives the decoder.
    std::array<std::uint8_t, 2> decoderConfig() const;
    // Encodes one frame of `frameSamples` samples into `frame`, replacing what it held.
    platform::Result<void, std::error_code> encode(const std::int16_t* samples, std::vector<std::uint8_t>& frame);

private:
    AacEncoder() = default;
    struct Api;

    std::unique_ptr<Api> api_;
    void* handle_ = nullptr;
    int sampleRate_ = 0;
};

}  // namespace linuxlayer
