#pragma once
// The parent link over two descriptors, standard input and a private copy of standard output: a
// reader thread that cuts the input into lines and posts them to the loop, and a writer thread
// that writes our lines in order. Both wait in the kernel, not on a timer: the reader in poll()
// on the input and an eventfd that says "stop" or "room again", the writer in write().
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "SerialQueue.h"
#include "platform/ParentLink.h"
#include "platform/RunLoop.h"

namespace linuxlayer {

class PipeParentLink final : public platform::ParentLink {
public:
    // Reads `input` and writes `output`, closing neither. The loop must outlive the link, and the
    // link the work it posted to the loop.
    PipeParentLink(platform::RunLoop& loop, int input, int output);
    ~PipeParentLink() override;
    PipeParentLink(const PipeParentLink&) = delete;
    PipeParentLink& operator=(const PipeParentLink&) = delete;

    // Keeps a private copy of standard output for the protocol and points descriptor 1 at standard
    // error, so that a library printing to stdout can never corrupt the parent's stream. Returns
    // the copy, or 1 when there is none to make.
    static int guardStandardOutput();

    void startReading(std::function<void(std::string line)> onLine, std::function<void()> onEnd) override;
    void stopReading() override;
    void send(std::string line) override;
    void flushBeforeExit() override;

    // Lines read but not yet handled, or lines sent but not yet written, at which the reader stops
    // reading until the helper catches up: a parent that floods the helper, or stops reading its
    // replies, fills its own pipe, not the helper's memory.
    static constexpr size_t maxUndelivered = 1024;

private:
    void readUntilEnd();
    bool waitForRoom();
    void madeRoom(size_t& count);
    bool stopRequested();
    void wake() const;
    void takeWake() const;

    platform::RunLoop& loop_;
    const int input_;
    const int output_;
    int wakeFd_ = -1;  // an eventfd: the reader wakes out of poll() on it to stop, or to find room
    // Main thread only: cleared by stopReading, so that lines still in the loop reach no one.
    std::function<void(std::string)> onLine_;
    std::function<void()> onEnd_;

    std::mutex mutex_;
    size_t undelivered_ = 0;  // under mutex_, as are the three below
    size_t unwritten_ = 0;
    bool stopping_ = false;
    bool waitingForRoom_ = false;
    std::thread reader_;
    SerialQueue writeQueue_;
};

}  // namespace linuxlayer
