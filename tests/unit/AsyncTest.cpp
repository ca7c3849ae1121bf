// Coroutines on the run loop: waits in order, values through nested tasks, and a loop that goes
// away with a wait pending.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Async.h"
#include "RowName.h"
#include "platform/sim/SimRunLoop.h"

namespace {

using namespace std::chrono_literals;

// The frame keeps references, not copies, across the wait, so loop and trace must outlive the
// task.
async::Task<int> slowDouble(platform::RunLoop& loop, int value, std::vector<std::string>& trace) {
    trace.push_back("double starts");
    co_await async::sleepFor(loop, 50ms);
    trace.push_back("double ends");
    co_return value * 2;
}

async::Task<int> immediate(int value) { co_return value; }

// Nobody awaits this coroutine. It runs on the caller's stack up to its first wait, and each later
// step runs from inside the loop.
async::Detached sequence(platform::RunLoop& loop, std::vector<std::string>& trace) {
    trace.push_back("begin");
    co_await async::nextTurn(loop);
    trace.push_back("next turn");
    const int doubled = co_await slowDouble(loop, 21, trace);
    trace.push_back("got " + std::to_string(doubled));
    trace.push_back("got " + std::to_string(co_await immediate(7)));
    co_await async::sleepFor(loop, 100ms);
    trace.push_back("end");
}

TEST(Async, StepsRunInOrderAtTheirTimes) {
    sim::SimRunLoop loop;
    std::vector<std::string> trace;
    sequence(loop, trace);
    EXPECT_EQ(trace, std::vector<std::string>{"begin"}) << "the caller gets the loop back at the first wait";
    loop.runPending();
    EXPECT_EQ(trace, (std::vector<std::string>{"begin", "next turn", "double starts"}));
    // One millisecond short of the 50 ms sleep in slowDouble, so nothing may be added to the trace
    // yet.
    loop.advance(49ms);
    EXPECT_EQ(trace.size(), 3u);
    loop.advance(1ms);
    // A single timer carries the chain through three entries: 21 comes back doubled as 42, and
    // immediate(7) has no wait inside, so its value follows without another turn of the loop.
    EXPECT_EQ(trace,
              (std::vector<std::string>{"begin", "next turn", "double starts", "double ends", "got 42", "got 7"}));
    // The second sleep is counted from the moment the first one ended, so the chain finishes 150
    // ms after the start.
    loop.advance(100ms);
    EXPECT_EQ(trace.back(), "end");
}

// Counts the destruction of the coroutine frame it is a local of, whether the body ran to its end
// or was dropped at a wait. The counter must outlive the frame.
struct Witness {
    int* destroyed;
    ~Witness() { ++*destroyed; }
};

async::Task<int> waitsInside(platform::RunLoop& loop, int& destroyed) {
    Witness inner{&destroyed};
    co_await async::sleepFor(loop, 1s);
    co_return 1;
}

async::Detached waitsOutside(platform::RunLoop& loop, int& destroyed, bool& finished) {
    Witness outer{&destroyed};
    co_await waitsInside(loop, destroyed);
    finished = true;
}

// The counter and the flag are declared outside the block because the frames still write to the
// counter while the loop is being destroyed.
TEST(Async, ALoopThatGoesAwayTakesThePendingChainWithIt) {
    int destroyed = 0;
    bool finished = false;
    {
        sim::SimRunLoop loop;
        waitsOutside(loop, destroyed, finished);
        EXPECT_EQ(destroyed, 0);
    }
    // One count comes from the waiting task, the other from the coroutine awaiting it. A count of
    // 1 would mean that half of the chain leaked.
    EXPECT_EQ(destroyed, 2) << "both frames freed";
    EXPECT_FALSE(finished);
}

async::Detached awaitsOneShot(async::OneShot<int>& shot, std::vector<std::string>& trace, int& destroyed) {
    Witness frame{&destroyed};
    trace.push_back("got " + std::to_string(co_await shot));
}

TEST(Async, AOneShotHandsItsValueToTheAwaitingCoroutine) {
    std::vector<std::string> trace;
    int destroyed = 0;
    {
        async::OneShot<int> early;
        // The call comes before anyone awaits, so the value has to be kept until the co_await asks
        // for it.
        early.callback()(1);
        awaitsOneShot(early, trace, destroyed);
        EXPECT_EQ(trace, std::vector<std::string>{"got 1"}) << "a value already there does not suspend";
    }
    async::OneShot<int> late;
    auto call = late.callback();
    awaitsOneShot(late, trace, destroyed);
    EXPECT_EQ(trace.size(), 1u);
    call(2);
    call(3);
    EXPECT_EQ(trace, (std::vector<std::string>{"got 1", "got 2"})) << "only the first call counts";
    // One frame from each block of the test. Both ran to their end, and the ignored third call did
    // not free anything twice.
    EXPECT_EQ(destroyed, 2);
}

TEST(Async, AOneShotNobodyWillCallFreesTheChainWaitingForIt) {
    std::vector<std::string> trace;
    int destroyed = 0;
    {
        async::OneShot<int> shot;
        // The only copy of the callback, so clearing it below leaves nobody who could still
        // deliver a value.
        std::function<void(int)> call = shot.callback();
        awaitsOneShot(shot, trace, destroyed);
        EXPECT_EQ(destroyed, 0);
        call = nullptr;  // what a service does that goes away without answering
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(trace.empty());
}

// Each kind of wait, bound to an owner: the coroutine goes on after it only while the owner lives.
using Owner = std::shared_ptr<const bool>;

// The owner comes by reference, so the frame adds no hold of its own that would keep the owner
// alive after the test resets its pointer.
async::Detached sleepsForOwner(platform::RunLoop& loop, const Owner& owner, bool& resumed, int& destroyed) {
    Witness frame{&destroyed};
    co_await async::sleepFor(loop, 10ms, owner);
    resumed = true;
}

async::Task<int> sleepsUnbound(platform::RunLoop& loop) {
    co_await async::sleepFor(loop, 10ms);
    co_return 1;
}

// Only the outer await is bound. The inner sleep runs its full 10 ms in either case, and the owner
// matters when the result is handed back.
async::Detached awaitsTaskForOwner(platform::RunLoop& loop, const Owner& owner, bool& resumed, int& destroyed) {
    Witness frame{&destroyed};
    co_await sleepsUnbound(loop).boundTo(owner);
    resumed = true;
}

async::Detached awaitsOneShotForOwner(platform::RunLoop& loop, const Owner& owner, bool& resumed, int& destroyed) {
    Witness frame{&destroyed};
    async::OneShot<bool> shot{owner};
    // The timer holds the callback while the shot itself lives in the coroutine frame.
    loop.startTimer(10ms, [call = shot.callback()] { call(true); });
    co_await shot;
    resumed = true;
}

struct BoundWaitRow {
    std::string name;
    async::Detached (*start)(platform::RunLoop&, const Owner&, bool&, int&);
};
// Lets gtest print the row's name in a failure message instead of the raw bytes of the struct.
void PrintTo(const BoundWaitRow& row, std::ostream* os) { *os << row.name; }

class BoundWait : public testing::TestWithParam<BoundWaitRow> {};

TEST_P(BoundWait, NeverResumesOnceTheOwnerIsGone) {
    sim::SimRunLoop loop;
    for (const bool ownerLives : {true, false}) {
        auto owner = std::make_shared<const bool>(true);
        bool resumed = false;
        int destroyed = 0;
        GetParam().start(loop, owner, resumed, destroyed);
        // The reset comes after the start, when the coroutine is already waiting. It therefore
        // tests an owner lost during the wait, not one missing from the beginning.
        if (!ownerLives) owner.reset();
        loop.advance(10ms);
        EXPECT_EQ(resumed, ownerLives);
        EXPECT_EQ(destroyed, 1) << "the frame is freed either way";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BoundWait,
                         testing::Values(BoundWaitRow{"Sleep", sleepsForOwner},
                                         BoundWaitRow{"Task", awaitsTaskForOwner},
                                         BoundWaitRow{"OneShot", awaitsOneShotForOwner}),
                         RowName{});

}  // namespace
