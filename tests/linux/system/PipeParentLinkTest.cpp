// The parent link over real pipes, as the parent process drives it: lines in order, the end once,
// our lines written in order, and a parent that floods the helper or stops reading it held back in
// its own pipe until the helper catches up.
#include <gtest/gtest.h>

#include "RowName.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "ParentProtocol.h"
#include "platform/linux/system/PipeParentLink.h"
#include "platform/sim/SimRunLoop.h"

namespace {

using linuxlayer::PipeParentLink;

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    void closeRead() {
        if (read >= 0) ::close(read);
        read = -1;
    }
    void closeWrite() {
        if (write >= 0) ::close(write);
        write = -1;
    }
    bool nearlyFull() const {
        int unread = 0;
        ::ioctl(read, FIONREAD, &unread);
        return unread > ::fcntl(read, F_GETPIPE_SZ) - 4096;
    }
};

// Runs the loop's posted work until `done`, for up to 20 s; false if it never came true.
template <typename Done>
bool eventually(sim::SimRunLoop& loop, Done done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        loop.runPending();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string numbered(int n) { return "{\"n\":" + std::to_string(n) + "}"; }

// The parent, writing `count` numbered lines on a thread of its own, blocking when its pipe is full.
class FloodingParent {
public:
    FloodingParent(int fd, int count)
        : thread_([fd, count] {
              for (int n = 0; n < count; ++n) {
                  const std::string line = numbered(n) + "\n";
                  if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return;
              }
          }) {}
    ~FloodingParent() { thread_.join(); }

private:
    std::thread thread_;
};

class Link : public testing::Test {
protected:
    Link() : oldPipeHandler_(std::signal(SIGPIPE, SIG_IGN)) {}
    ~Link() override { std::signal(SIGPIPE, oldPipeHandler_); }

    void startReading() {
        link.startReading([this](std::string line) { lines.push_back(std::move(line)); }, [this] { ++ends; });
    }
    std::vector<std::string> expectedLines(int count) {
        std::vector<std::string> all;
        for (int n = 0; n < count; ++n) all.push_back(numbered(n));
        return all;
    }
    // After a failed wait: the parent's threads end on closed pipes instead of blocking for good.
    void letTheParentGo() {
        link.stopReading();
        input.closeRead();
        output.closeWrite();
    }

    sighandler_t oldPipeHandler_;

    sim::SimRunLoop loop;
    Pipe input;
    Pipe output;
    std::vector<std::string> lines;
    int ends = 0;
    PipeParentLink link{loop, input.read, output.write};
};

TEST_F(Link, LinesArriveInOrderThenTheEndOnce) {
    startReading();
    const std::string bytes = "{\"a\":1}\n\n{\"b\":\n2}\r\nafter the last line feed";
    ASSERT_EQ(::write(input.write, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    input.closeWrite();
    EXPECT_TRUE(eventually(loop, [&] { return ends > 0; }));
    EXPECT_EQ(lines, (std::vector<std::string>{"{\"a\":1}", "{\"b\":", "2}\r"}));
    loop.runPending();
    EXPECT_EQ(ends, 1);
}

// The events' module writes through the link, in the order of the events.
TEST(LinkOutput, CarriesTheLinesInOrder) {
    sim::SimRunLoop loop;
    const int written = ::memfd_create("protocol", MFD_CLOEXEC);
    PipeParentLink link(loop, -1, written);
    ParentProtocol parent(link);
    parent.recordingStarted("Текстовый редактор");
    parent.cancelled("Запись слишком короткая");
    link.flushBeforeExit();

    std::string text(4096, '\0');
    const ssize_t got = ::pread(written, text.data(), text.size(), 0);
    ::close(written);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    EXPECT_EQ(text,
              "{\"app\":\"Текстовый редактор\",\"type\":\"recording_started\"}\n"
              "{\"reason\":\"Запись слишком короткая\",\"type\":\"cancelled\"}\n");
}

// A helper that handles nothing takes no more than its share, and the rest waits in the parent's
// pipe; handling the lines lets the reader go on, each line once, in order.
TEST_F(Link, AFloodWaitsInTheParentsPipeUntilHandled) {
    constexpr int count = 20000;  // several pipes' worth beyond the share
    startReading();
    {
        FloodingParent parent(input.write, count);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!input.nearlyFull() && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(input.nearlyFull());
        if (!eventually(loop, [&] { return lines.size() == count; })) {
            ADD_FAILURE() << "the reader never went on: " << lines.size() << " lines";
            letTheParentGo();
        }
    }
    EXPECT_EQ(lines, expectedLines(count));
}

// A parent that stops reading our lines makes the helper stop reading its own: once our pipe and
// our share of unwritten lines are full, its lines stay in its pipe; reading ours lets both go on.
TEST_F(Link, AParentThatDoesNotReadIsNotRead) {
    constexpr int count = 20000;
    const std::string reply(1000, 'r');
    link.startReading(
        [&](std::string line) {
            lines.push_back(std::move(line));
            link.send(reply + "\n");
        },
        [] {});
    FloodingParent parent(input.write, count);
    if (!eventually(loop, [&] { return input.nearlyFull(); })) {
        ADD_FAILURE() << "the reader took every line: " << lines.size();
        letTheParentGo();
        return;
    }
    EXPECT_LT(lines.size(), size_t{count});

    std::atomic<size_t> repliesRead{0};
    std::thread reader([&] {
        std::vector<char> chunk(65536);
        size_t bytes = 0;
        while (bytes < count * (reply.size() + 1)) {
            const ssize_t got = ::read(output.read, chunk.data(), chunk.size());
            if (got <= 0) return;
            bytes += static_cast<size_t>(got);
            repliesRead = bytes / (reply.size() + 1);
        }
    });
    if (!eventually(loop, [&] { return lines.size() == count; })) {
        ADD_FAILURE() << "the reader never went on: " << lines.size() << " lines";
        letTheParentGo();
    }
    reader.join();
    EXPECT_EQ(repliesRead, size_t{count});
    EXPECT_EQ(lines, expectedLines(count));
}

struct TeardownRow {
    const char* name;
    bool handled;  // false: the helper handles nothing, and its reader is held back for room
};

class TeardownWhileTheParentWrites : public testing::TestWithParam<TeardownRow> {};

// Once reading stops, no thread reads the pipe any more, though the parent goes on writing: the
// reader is gone, whether it was waiting for input or for room.
TEST_P(TeardownWhileTheParentWrites, NothingReadsThePipeOnceStopped) {
    const auto oldPipeHandler = std::signal(SIGPIPE, SIG_IGN);
    sim::SimRunLoop loop;
    Pipe input;
    Pipe output;
    ::fcntl(input.write, F_SETFL, O_NONBLOCK);  // a full pipe must not stop the writer
    std::atomic<bool> stopped{false};
    std::thread writer([&] {
        const std::string line = "{\"type\":\"permissions\"}\n";
        int writesAfter = 0;
        while (writesAfter < 200) {
            (void)!::write(input.write, line.data(), line.size());
            if (stopped) ++writesAfter;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    {
        PipeParentLink link(loop, input.read, output.write);
        size_t handled = 0;
        link.startReading([&](const std::string&) { ++handled; }, [] {});
        if (GetParam().handled) {
            EXPECT_TRUE(eventually(loop, [&] { return handled > 0; }));
        } else {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!input.nearlyFull() && std::chrono::steady_clock::now() < giveUp) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_TRUE(input.nearlyFull());
        }
        link.stopReading();
        stopped = true;
        loop.runPending();  // lines posted before the stop reach no one
        writer.join();
    }
    // With no thread left inside a read of it, closing our end closes the pipe for the parent.
    input.closeRead();
    EXPECT_EQ(::write(input.write, "\n", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    std::signal(SIGPIPE, oldPipeHandler);
}

INSTANTIATE_TEST_SUITE_P(Table, TeardownWhileTheParentWrites,
                         testing::Values(TeardownRow{"ReaderWaitingForInput", true},
                                         TeardownRow{"ReaderHeldBackForRoom", false}),
                         RowName{});

}  // namespace
