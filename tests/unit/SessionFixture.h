#pragma once
// A coordinator on the simulated desktop, with a text editor in front whose field has the focus,
// and a record of everything the user and the parent would notice.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CapturedLog.h"
#include "Coordinator.h"
#include "RecordedParent.h"
#include "platform/sim/SimDesktop.h"

// An indicator state as a short text: its case, and for `notice`/`error` the text after a colon.
inline std::string describe(const IndicatorState& state) {
    using Kind = IndicatorState::Kind;
    switch (state.kind()) {
        case Kind::notice: return "notice: " + state.text();
        case Kind::error: return "error: " + state.text();
        case Kind::hidden: return "hidden";
        case Kind::listening: return "listening";
        case Kind::transcribing: return "transcribing";
        case Kind::postprocessing: return "postprocessing";
        case Kind::success: return "success";
        case Kind::successCopied: return "successCopied";
        case Kind::accessNeeded: return "accessNeeded";
    }
    return "?";
}

// What the indicator showed and when: milliseconds of virtual time since the fixture began.
struct Shown {
    long long atMs;
    std::string state;
    bool operator==(const Shown&) const = default;
};

inline void PrintTo(const Shown& s, std::ostream* os) { *os << "{" << s.atMs << " ms, " << s.state << "}"; }

class SessionFixture {
public:
    static constexpr std::int64_t editorPid = 4242;

    SessionFixture() {
        editor = sim.workspace.launch("Текстовый редактор", "org.example.Editor", editorPid);
        sim.workspace.bringToFront(editor);
        window = sim::SimFocusReader::element(editorPid, platform::Rect{100, 100, 800, 600});
        window->role = "frame";
        field = sim::SimFocusReader::element(editorPid, platform::Rect{200, 300, 400, 30},
                                             platform::Rect{260, 305, 1, 20}, window);
        sim.focusReader.focused = field;

        coordinator.onPhaseChange = [this](Phase phase) { phaseChanges.push_back(phase); };
        coordinator.indicatorModel().observe([this] {
            auto state = describe(coordinator.indicatorModel().state());
            const std::string& last = shown.empty() ? "hidden" : shown.back().state;
            if (state != last) shown.push_back({elapsedMs(), std::move(state)});
        });
    }

    long long elapsedMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(sim.loop.now() - began).count();
    }
    void settle() { sim.loop.runPending(); }
    void advanceMs(long long ms) { sim.loop.advance(std::chrono::milliseconds(ms)); }

    // The hotkey, and whatever the loop then has to do without time passing.
    void press() {
        coordinator.toggle();
        settle();
    }
    void speak(double seconds) { sim.microphone.speech(0.3f, seconds); }
    void keepSilent(double seconds) { sim.microphone.silence(seconds); }

    // From idle to `processing`: a recording of `seconds` of speech, stopped by the hotkey.
    // Returns the `audio_ready` event.
    Json recordAndHandOver(double seconds = 2.0) {
        press();
        speak(seconds);
        press();
        for (const auto& e : parent.events()) {
            if (e.value("type", "") == "audio_ready") return e;
        }
        ADD_FAILURE() << "no audio_ready";
        return {};
    }

    // Events since the last call, with `audio_ready`'s id and path checked against each other and
    // the temporary directory and then left out, and its duration rounded to hundredths.
    std::vector<Json> events() {
        auto events = parent.events();
        for (auto& e : events) {
            if (e.value("type", "") != "audio_ready") continue;
            const std::string id = e.value("id", "");
            EXPECT_EQ(id.size(), 36u) << id;
            EXPECT_EQ(e.value("path", ""), sim.workspace.tempDir + "/ov-dictation-" + id + ".wav");
            e.erase("id");
            e.erase("path");
            e["duration"] = std::round(e.value("duration", 0.0) * 100) / 100;
        }
        return events;
    }

    // The audio files of dictations in the temporary directory.
    std::vector<std::string> audioFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(sim.workspace.tempDir)) {
            const auto name = entry.path().filename().string();
            if (name.starts_with("ov-dictation-")) names.push_back(name);
        }
        return names;
    }
    std::vector<std::string> shownStates() const {
        std::vector<std::string> states;
        for (const auto& s : shown) states.push_back(s.state);
        return states;
    }
    std::vector<std::string> sounds() const { return sim.sounds.names(); }

    CapturedLog out;
    RecordedParent parent;
    sim::SimDesktop sim;
    const platform::TimePoint began = sim.loop.now();
    platform::Application editor;
    std::shared_ptr<sim::SimElement> window;
    std::shared_ptr<sim::SimElement> field;
    Coordinator coordinator{sim.desktop, parent};
    std::vector<Phase> phaseChanges;
    // Every change of the indicator's state, starting from hidden.
    std::vector<Shown> shown;
};

// Short names for what the tables of the session tests compare, and small helpers they share.
namespace sessiontest {

using Events = std::vector<Json>;
using Lines = std::vector<std::string>;
using Phases = std::vector<Phase>;
using Shows = std::vector<Shown>;
using Setup = std::function<void(SessionFixture&)>;

inline Lines types(const Events& events) {
    Lines names;
    for (const auto& e : events) names.push_back(e.value("type", ""));
    return names;
}

// What came after the first `count` entries.
inline Lines after(const Lines& lines, std::size_t count) {
    return count < lines.size() ? Lines(lines.begin() + static_cast<long>(count), lines.end()) : Lines{};
}

inline Config limitedTo(double seconds) {
    Config c;
    c.maxSeconds = seconds;
    return c;
}

}  // namespace sessiontest

// The same fixture as a gtest fixture, for TEST_F and TEST_P.
class Session : public SessionFixture, public testing::Test {};
template <typename Row>
class SessionTable : public SessionFixture, public testing::TestWithParam<Row> {};
