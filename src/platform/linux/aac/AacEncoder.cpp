#include "platform/linux/aac/AacEncoder.h"

#include <algorithm>
#include <iterator>

extern "C" {
#include <vo-aacenc/cmnMemory.h>
#include <vo-aacenc/voAAC.h>
}

namespace linuxlayer {

namespace {

// The MPEG-4 audio sampling frequencies, by their index in the AudioSpecificConfig.
constexpr int sampleRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000};

constexpr std::uint8_t lowComplexity = 2;
// Far more than a mono frame can take (6144 bits); the encoder refuses a buffer it deems small.
constexpr std::size_t outputBytes = 8192;

platform::Failure<std::error_code> failed(std::errc error) { return platform::failure(std::make_error_code(error)); }

}  // namespace

// The encoder keeps a pointer to its memory operator, so both live as long as its handle.
struct AacEncoder::Api {
    VO_AUDIO_CODECAPI calls{};
    VO_MEM_OPERATOR memory{cmnMemAlloc, cmnMemFree, cmnMemSet, cmnMemCopy, cmnMemCheck, cmnMemCompare, cmnMemMove};
};

platform::Result<std::unique_ptr<AacEncoder>, std::error_code> AacEncoder::make(int sampleRate, int bitRate) {
    if (std::find(std::begin(sampleRates), std::end(sampleRates), sampleRate) == std::end(sampleRates)) {
        return failed(std::errc::invalid_argument);
    }
    std::unique_ptr<AacEncoder> encoder(new AacEncoder());
    encoder->sampleRate_ = sampleRate;
    encoder->api_ = std::make_unique<Api>();
    auto& api = *encoder->api_;
    if (voGetAACEncAPI(&api.calls) != VO_ERR_NONE) return failed(std::errc::io_error);
    VO_CODEC_INIT_USERDATA user{VO_IMF_USERMEMOPERATOR, &api.memory, 0, 0};
    VO_HANDLE handle = nullptr;
    if (api.calls.Init(&handle, VO_AUDIO_CodingAAC, &user) != VO_ERR_NONE || !handle) {
        return failed(std::errc::not_enough_memory);
    }
    encoder->handle_ = handle;
    AACENC_PARAM parameters{sampleRate, bitRate, 1, /*adtsUsed=*/0};
    if (api.calls.SetParam(handle, VO_PID_AAC_ENCPARAM, &parameters) != VO_ERR_NONE) {
        return failed(std::errc::invalid_argument);
    }
    return encoder;
}

AacEncoder::~AacEncoder() {
    if (handle_) api_->calls.Uninit(handle_);
}

std::array<std::uint8_t, 2> AacEncoder::decoderConfig() const {
    const auto index = static_cast<unsigned>(std::find(std::begin(sampleRates), std::end(sampleRates), sampleRate_) -
                                             std::begin(sampleRates));
    constexpr unsigned mono = 1;
    // Five bits of object type, four of rate index, four of channels, three of zero.
    const unsigned bits = unsigned{lowComplexity} << 11 | index << 7 | mono << 3;
    return {static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
}

platform::Result<void, std::error_code> AacEncoder::encode(const std::int16_t* samples,
                                                           std::vector<std::uint8_t>& frame) {
    // The encoder reads its input without changing it; its interface only lacks the const.
    VO_CODECBUFFER input{reinterpret_cast<VO_PBYTE>(const_cast<std::int16_t*>(samples)),
                         static_cast<VO_U32>(frameSamples * sizeof(std::int16_t)), 0};
    if (api_->calls.SetInputData(handle_, &input) != VO_ERR_NONE) return failed(std::errc::io_error);
    frame.resize(outputBytes);
    VO_CODECBUFFER output{frame.data(), static_cast<VO_U32>(frame.size()), 0};
    VO_AUDIO_OUTPUTINFO info{};
    if (api_->calls.GetOutputData(handle_, &output, &info) != VO_ERR_NONE) return failed(std::errc::io_error);
    frame.resize(output.Length);
    return {};
}

}  // namespace linuxlayer
