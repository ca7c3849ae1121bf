#pragma once
// Recording from the sound server: a record stream on one source, in that source's own format.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/Result.h"

namespace platform {

struct AudioFormat {
    double sampleRate = 0;
    int channels = 0;
    bool operator==(const AudioFormat&) const = default;
};

// What the server did under an open stream that may change its source or its format. A stream
// reports at most one of them: it is replaced afterwards.
enum class RouteChange {
    moved,           // the stream now records from another source
    suspended,       // its source was suspended
    failed,          // the server ended the stream
    formatChanged,   // its source's rate or channels changed
    defaultChanged,  // the default input changed while the stream records from the default
};

struct CaptureCallbacks {
    // Audio thread: interleaved float frames in the stream's format, in any count per call.
    std::function<void(const float* samples, std::size_t frames)> frames;
    // Any thread.
    std::function<void(RouteChange)> routeChanged;
};

// Why the server would not start a stream. The recorder tells the user in its own words; the
// server's description, in the server's language, is for the log.
struct CaptureRefusal {
    enum class Kind {
        sourceGone,    // the source was removed or unplugged
        serverGone,    // the connection to the sound server is lost or refused
        accessDenied,  // the server does not let this program record
        timedOut,      // the server did not answer in time
        busy,          // the device is held by another program
        other,
    };
    Kind kind = Kind::other;
    std::string serverText;
    bool operator==(const CaptureRefusal&) const = default;
};

class CaptureStream {
public:
    // Disconnects. Once the destructor returns, no callback of this stream runs any more.
    virtual ~CaptureStream() = default;
    // The format frames arrive in: the source's own rate and channel count at opening.
    virtual AudioFormat format() const = 0;
    // A stream opens paused; this starts delivery. Nothing once it runs.
    virtual Result<void, CaptureRefusal> start() = 0;
};

// The platform's line when a chosen source is refused and the default input is used instead.
inline std::string sourceRejectedLine(int status) {
    return "Sprechwerk: не удалось выбрать микрофон (" + std::to_string(status) +
           "), используется устройство по умолчанию";
}

class AudioCapture {
public:
    virtual ~AudioCapture() = default;
    // Opens a paused record stream on the source named `uid`, or on the default input when `uid` is
    // empty or names no source. A source that exists but refuses the stream is written to the
    // system log (sourceRejectedLine) and the default input is used. Fragments of
    // `fragmentFrames` at the source's rate. Nothing when no input is left at all.
    virtual std::unique_ptr<CaptureStream> open(const std::string& uid, std::size_t fragmentFrames,
                                                CaptureCallbacks callbacks) = 0;
    // Whether the user allows capture; the answer may come on any thread.
    virtual void requestAccess(std::function<void(bool)> answer) = 0;
};

}  // namespace platform
