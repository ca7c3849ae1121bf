// A whole dictation on the simulated desktop, and the ways a recording starts and ends.
#include <gtest/gtest.h>

#include <regex>

#include "RowName.h"
#include "SessionFixture.h"

namespace {

using namespace sessiontest;
using platform::ClipboardItem;

// A version 4 UUID in lower case: the third group starts with 4 and the fourth with 8, 9, a or b.
const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

// Time is simulated, so a delay can be checked one millisecond before it ends and again when it
// ends. Each call to parent.events() is expected to give just the events since the previous call.
TEST_F(Session, DictationFromTheHotkeyToTheTextInTheFieldAndTheClipboardBack) {
    const ClipboardItem rich{{"text/html", {"<b>мой</b>", ""}}, {"text/plain;charset=utf-8", {"мой", ""}}};
    // The explicit length of 6 keeps the zero byte and the one after it; built from the bare
    // literal, the string would end after four bytes.
    const ClipboardItem image{{"image/png", {std::string("\x89PNG\0\x01", 6), ""}}};
    sim.clipboard.userCopies({rich, image});

    press();
    EXPECT_EQ(parent.events(), (Events{{{"type", "recording_started"}, {"app", "Текстовый редактор"}}}));
    EXPECT_EQ(coordinator.phase(), Phase::recording);
    speak(2.5);
    advanceMs(2500);
    press();

    const auto handedOver = parent.events();
    ASSERT_EQ(handedOver.size(), 1u);
    const Json& ready = handedOver[0];
    EXPECT_EQ(ready["type"], "audio_ready");
    const std::string id = ready["id"];
    EXPECT_TRUE(std::regex_match(id, uuid)) << id;
    EXPECT_EQ(ready["path"], sim.workspace.tempDir + "/ov-dictation-" + id + ".wav");
    EXPECT_NEAR(ready["duration"].get<double>(), 2.5, 0.01);
    EXPECT_EQ(ready["app"], "Текстовый редактор");
    EXPECT_EQ(ready["bundleId"], "org.example.Editor");
    EXPECT_EQ(audioFiles(), Lines{"ov-dictation-" + id + ".wav"});
    // A 44-byte header, then 2.5 s at 16000 samples a second and 2 bytes a sample: 40000 samples,
    // 80044 bytes in all.
    EXPECT_EQ(std::filesystem::file_size(ready["path"].get<std::string>()), 44u + 2 * 40000u);

    coordinator.handleStatus("postprocessing");
    const long long resultAt = elapsedMs();
    coordinator.handleResult("Привет, мир");
    EXPECT_TRUE(audioFiles().empty()) << "the parent has the audio once it sends the result";
    settle();
    advanceMs(119);
    EXPECT_TRUE(sim.keySynth.pastes.empty()) << "the keystroke waits 120 ms after the clipboard write";
    advanceMs(1);
    ASSERT_EQ(sim.keySynth.pastes.size(), 1u);
    EXPECT_EQ(field->text, "Привет, мир");
    advanceMs(399);
    EXPECT_TRUE(parent.events().empty());
    advanceMs(1);
    EXPECT_EQ(parent.events(), (Events{{{"type", "inserted"}, {"ok", true}, {"app", "Текстовый редактор"}}}));
    EXPECT_EQ(sim.clipboard.plainText(), "Привет, мир") << "restored only after 600 ms more";
    // The delays add up from the result: paste at 120 ms, inserted event at 520, clipboard
    // restored at 1120. The phase stays processing until the restore is done, although the parent
    // has already been told.
    EXPECT_EQ(coordinator.phase(), Phase::processing);
    advanceMs(600);
    EXPECT_EQ(sim.clipboard.items, (std::vector<ClipboardItem>{rich, image}));
    EXPECT_EQ(coordinator.phase(), Phase::idle);
    // Runs past the hiding of the indicator, so an extra phase, sound or log line would show up in
    // the lists below.
    advanceMs(5000);

    EXPECT_EQ(phaseChanges, (Phases{Phase::recording, Phase::processing, Phase::idle}));
    EXPECT_EQ(sounds(), (Lines{"started", "stopped"}));
    EXPECT_EQ(shown, (std::vector<Shown>{{0, "listening"},
                                         {2500, "transcribing"},
                                         {2500, "postprocessing"},
                                         {resultAt + 520, "success"},
                                         {resultAt + 520 + 1200, "hidden"}}));
    EXPECT_EQ(out.logLines(), (Lines{"запись начата, приложение: org.example.Editor",
                                     "запись завершена: 2.5 с, отправлена на распознавание",
                                     "вставка: verdict=ok app=org.example.Editor mayType=true"}));
    EXPECT_FALSE(sim.indicatorPanel.visible);
}

}  // namespace
