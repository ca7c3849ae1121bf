// A thousand dictations of every outcome in virtual time: nothing may pile up on the way, neither
// files, descriptors, timers nor memory, and the user's clipboard is theirs again after each one.
#include <gtest/gtest.h>

#include <malloc.h>
#include <filesystem>

#include "SessionFixture.h"

namespace {

size_t openDescriptors() {
    return static_cast<size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

class Soak : public Session {
protected:
    enum class Outcome { pasted, copied, tooShort, silent, parentError };

    void dictate(Outcome outcome) {
        Config config;
        config.autoPaste = outcome != Outcome::copied;
        coordinator.apply(config);
        switch (outcome) {
            case Outcome::pasted:
            case Outcome::copied:
                recordAndHandOver(1.0);
                coordinator.handleStatus("transcribing");
                coordinator.handleResult("Привет, мир 👋");
                break;
            case Outcome::tooShort:
                press();
                speak(0.2);
                press();
                break;
            case Outcome::silent:
                press();
                keepSilent(1.0);
                press();
                break;
            case Outcome::parentError:
                recordAndHandOver(1.0);
                coordinator.handleError("Сбой распознавания");
                break;
        }
        advanceMs(20'000);  // every wait, restore and hide delay is over
        ASSERT_EQ(coordinator.phase(), Phase::idle);
        // The user's own clipboard comes back after a paste, and the copy stays after a copy.
        if (outcome == Outcome::pasted) {
            ASSERT_EQ(sim.clipboard.items, usersClipboard);
        }
        sim.clipboard.write(usersClipboard);
        forgetWhatTheSimRecorded();
    }

    void forgetWhatTheSimRecorded() {
        parent.events();
        out.logLines();
        sim.sounds.played.clear();
        sim.keySynth.pastes.clear();
        sim.workspace.activations.clear();
        field->text.clear();
        shown.clear();
        phaseChanges.clear();
    }

    const std::vector<platform::ClipboardItem> usersClipboard{{{"text/plain", {"моя строка", ""}},
                                                               {"text/html", {"<i>моя</i>", ""}},
                                                               {"image/png", {std::string(4096, 'x'), ""}}}};
};

TEST_F(Soak, AThousandDictationsLeaveNothingBehind) {
    constexpr Outcome cycle[] = {Outcome::pasted, Outcome::copied, Outcome::tooShort, Outcome::silent,
                                 Outcome::parentError};
    sim.clipboard.write(usersClipboard);
    for (int i = 0; i < 100; ++i) dictate(cycle[i % 5]);  // warm-up: caches and pools reach their size

    const size_t fds = openDescriptors();
    const size_t heap = mallinfo2().uordblks;
    for (int i = 0; i < 1000; ++i) {
        dictate(cycle[i % 5]);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(openDescriptors(), fds);
    EXPECT_TRUE(audioFiles().empty());
    EXPECT_LE(sim.loop.pendingTimers(), 2u);
    // A leak of even a hundred bytes a dictation would show as 100 KB here.
    EXPECT_LT(mallinfo2().uordblks, heap + 64 * 1024) << "heap in use grew";
}

}  // namespace
