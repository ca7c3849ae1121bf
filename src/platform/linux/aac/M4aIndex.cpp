#include "platform/linux/aac/M4aIndex.h"

#include <algorithm>
#include <string_view>

namespace linuxlayer {

namespace {

// Big-endian fields and nested boxes, each box's size filled in when it is closed.
class Boxes {
public:
    void u8(std::uint8_t value) { bytes_.push_back(value); }
    void u16(std::uint16_t value) { put(value, 2); }
    void u24(std::uint32_t value) { put(value, 3); }
    void u32(std::uint32_t value) { put(value, 4); }
    void u64(std::uint64_t value) { put(value, 8); }
    void zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }
    void code(std::string_view fourCharacters) {
        bytes_.insert(bytes_.end(), fourCharacters.begin(), fourCharacters.end());
    }

    void open(std::string_view type) {
        open_.push_back(bytes_.size());
        u32(0);
        code(type);
    }
    // A box with a version and flags.
    void openFull(std::string_view type, std::uint8_t version = 0, std::uint32_t flags = 0) {
        open(type);
        u8(version);
        u24(flags);
    }
    void close() {
        const std::size_t start = open_.back();
        open_.pop_back();
        const auto size = static_cast<std::uint32_t>(bytes_.size() - start);
        for (int i = 0; i < 4; ++i) bytes_[start + i] = static_cast<std::uint8_t>(size >> (8 * (3 - i)));
    }
    // An elementary-stream descriptor: a tag and a length below 128, so one byte holds it.
    void descriptor(std::uint8_t tag, const std::vector<std::uint8_t>& body) {
        u8(tag);
        u8(static_cast<std::uint8_t>(body.size()));
        bytes_.insert(bytes_.end(), body.begin(), body.end());
    }

    void identityMatrix() {
        for (const std::uint32_t value : {0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u}) u32(value);
    }

    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    void put(std::uint64_t value, int width) {
        for (int i = width - 1; i >= 0; --i) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }

    std::vector<std::uint8_t> bytes_;
    std::vector<std::size_t> open_;
};

constexpr std::uint16_t undeterminedLanguage = 0x55c4;  // "und", five bits a letter

// The decoder's part of the elementary-stream descriptor: MPEG-4 audio, an audio stream.
std::vector<std::uint8_t> esDescriptor(const AacTrack& track) {
    Boxes decoderConfig;
    decoderConfig.u8(0x40);
    decoderConfig.u8(0x05 << 2 | 1);
    decoderConfig.u24(6144 / 8);  // the largest frame of one channel
    decoderConfig.u32(track.bitRate);
    decoderConfig.u32(track.bitRate);
    decoderConfig.descriptor(0x05, {track.decoderConfig.begin(), track.decoderConfig.end()});
    Boxes stream;
    stream.u16(0);  // the stream's id
    stream.u8(0);   // no dependencies, no URL
    stream.descriptor(0x04, decoderConfig.take());
    stream.descriptor(0x06, {0x02});  // the sync layer every MP4 file uses
    return stream.take();
}

}  // namespace

std::vector<std::uint8_t> M4aIndex::head() const {
    Boxes file;
    file.open("ftyp");
    file.code("M4A ");
    file.u32(0x200);
    for (const auto* brand : {"M4A ", "isom", "iso2", "mp41"}) file.code(brand);
    file.close();
    // Sized in 64 bits from the start, so a long recording never needs a larger header.
    file.u32(1);
    file.code("mdat");
    file.u64(16 + dataBytes_);
    return file.take();
}

void M4aIndex::addFrame(std::uint32_t bytes) {
    frameBytes_.push_back(bytes);
    dataBytes_ += bytes;
}

void M4aIndex::dropLastFrames(std::uint64_t bytes) {
    for (std::uint64_t freed = 0; freed < bytes && !frameBytes_.empty(); frameBytes_.pop_back()) {
        freed += frameBytes_.back();
        dataBytes_ -= frameBytes_.back();
    }
}

std::vector<std::uint8_t> M4aIndex::movie(std::uint64_t playedSamples) const {
    const auto frames = static_cast<std::uint32_t>(frameBytes_.size());
    const auto mediaSamples = static_cast<std::uint32_t>(std::uint64_t{frames} * track_.frameSamples);
    const auto rate = static_cast<std::uint32_t>(track_.sampleRate);
    // Never more than the frames hold, so that the edit list stays inside the media.
    const auto played = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        playedSamples, mediaSamples > std::uint32_t(track_.primingSamples) ? mediaSamples - track_.primingSamples : 0));
    Boxes movie;
    movie.open("moov");

    movie.openFull("mvhd");
    movie.u32(0);  // created
    movie.u32(0);  // modified
    movie.u32(rate);
    movie.u32(played);
    movie.u32(0x10000);  // rate 1.0
    movie.u16(0x100);    // volume 1.0
    movie.zeros(10);
    movie.identityMatrix();
    movie.zeros(24);
    movie.u32(2);  // the next track's id
    movie.close();

    movie.open("trak");
    movie.openFull("tkhd", 0, 0x3);  // enabled, in the movie
    movie.u32(0);
    movie.u32(0);
    movie.u32(1);  // the track's id
    movie.u32(0);
    movie.u32(played);
    movie.zeros(8);
    movie.u16(0);  // layer
    movie.u16(1);  // alternate group
    movie.u16(0x100);
    movie.u16(0);
    movie.identityMatrix();
    movie.u32(0);  // width
    movie.u32(0);  // height
    movie.close();

    if (played > 0) {
        movie.open("edts");
        movie.openFull("elst");
        movie.u32(1);
        movie.u32(played);
        movie.u32(static_cast<std::uint32_t>(track_.primingSamples));
        movie.u32(0x10000);  // played at rate 1
        movie.close();
        movie.close();
    }

    movie.open("mdia");
    movie.openFull("mdhd");
    movie.u32(0);
    movie.u32(0);
    movie.u32(rate);
    movie.u32(mediaSamples);
    movie.u16(undeterminedLanguage);
    movie.u16(0);
    movie.close();
    movie.openFull("hdlr");
    movie.u32(0);
    movie.code("soun");
    movie.zeros(12);
    for (const char c : std::string_view("SoundHandler")) movie.u8(static_cast<std::uint8_t>(c));
    movie.u8(0);
    movie.close();

    movie.open("minf");
    movie.openFull("smhd");
    movie.u32(0);  // balance, reserved
    movie.close();
    movie.open("dinf");
    movie.openFull("dref");
    movie.u32(1);
    movie.openFull("url ", 0, 1);  // the media is in this file
    movie.close();
    movie.close();
    movie.close();

    movie.open("stbl");
    movie.openFull("stsd");
    movie.u32(1);
    movie.open("mp4a");
    movie.zeros(6);
    movie.u16(1);  // the data reference
    movie.zeros(8);
    movie.u16(1);   // channels
    movie.u16(16);  // bits a sample
    movie.u32(0);
    movie.u32(rate << 16);
    movie.openFull("esds");
    movie.descriptor(0x03, esDescriptor(track_));
    movie.close();
    movie.close();
    movie.close();

    movie.openFull("stts");
    movie.u32(frames ? 1 : 0);
    if (frames) {
        movie.u32(frames);
        movie.u32(static_cast<std::uint32_t>(track_.frameSamples));
    }
    movie.close();
    // All frames in one chunk, right after the media data's header.
    movie.openFull("stsc");
    movie.u32(frames ? 1 : 0);
    if (frames) {
        movie.u32(1);
        movie.u32(frames);
        movie.u32(1);
    }
    movie.close();
    movie.openFull("stsz");
    movie.u32(0);  // sizes vary
    movie.u32(frames);
    for (const auto bytes : frameBytes_) movie.u32(bytes);
    movie.close();
    movie.openFull("stco");
    movie.u32(frames ? 1 : 0);
    if (frames) movie.u32(static_cast<std::uint32_t>(dataStart));
    movie.close();
    movie.close();  // stbl

    movie.close();  // minf
    movie.close();  // mdia
    movie.close();  // trak
    movie.close();  // moov
    return movie.take();
}

}  // namespace linuxlayer
