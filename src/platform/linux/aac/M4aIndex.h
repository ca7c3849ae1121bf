#pragma once
// The MPEG-4 audio file (.m4a) around one AAC track, as boxes: what the file begins with, and
// the movie box that indexes the frames once they are all written. The frames themselves go,
// as they are encoded, into one media-data box between the two; its size is known only at the
// end, so it is written twice.
#include <array>
#include <cstdint>
#include <vector>

namespace linuxlayer {

struct AacTrack {
    int sampleRate;
    int frameSamples;                           // samples in each AAC frame
    int primingSamples;                         // the encoder's delay, cut off again by the edit list
    std::array<std::uint8_t, 2> decoderConfig;  // the AudioSpecificConfig
    std::uint32_t bitRate;
};

class M4aIndex {
public:
    explicit M4aIndex(AacTrack track) : track_(track) {}

    // The file type box, then the media data box's header with the size of the data so far.
    std::vector<std::uint8_t> head() const;
    // Where the first frame starts.
    static constexpr std::uint64_t dataStart = 48;

    void addFrame(std::uint32_t bytes);
    // Forgets the last frames, as few as free at least `bytes`.
    void dropLastFrames(std::uint64_t bytes);
    // Where the next frame goes, or the movie box after the last.
    std::uint64_t dataEnd() const { return dataStart + dataBytes_; }
    std::uint64_t frames() const { return frameBytes_.size(); }
    // The movie box, to follow the last frame: `playedSamples` of the input are heard, the
    // priming before them and the padding after them are not.
    std::vector<std::uint8_t> movie(std::uint64_t playedSamples) const;

private:
    AacTrack track_;
    std::vector<std::uint32_t> frameBytes_;
    std::uint64_t dataBytes_ = 0;
};

}  // namespace linuxlayer
