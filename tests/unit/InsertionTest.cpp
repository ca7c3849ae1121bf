// Delivering the parent's text: the check of the focus, the paste, the clipboard, and what is
// left on the clipboard when pasting is off, unsafe or not permitted.
#include <gtest/gtest.h>

#include "RowName.h"
#include "SessionFixture.h"

namespace {

using namespace sessiontest;
using Clip = std::vector<platform::ClipboardItem>;

const std::string text = "Привет, мир";
const Clip before{{{"text/plain;charset=utf-8", {"прежнее", ""}}}};
// One item with one text format. The clipboard is compared as a whole list, so an extra item left
// beside the text would fail a row too.
Clip plain(const std::string& t) { return {{{"text/plain;charset=utf-8", {t, ""}}}}; }

Json pasted() { return {{"type", "inserted"}, {"ok", true}, {"app", "Текстовый редактор"}}; }
// Reports any text that did not get pasted, whatever became of the clipboard: the rows where the
// clipboard refuses the text expect this event too, told apart by the reason alone.
Json copied(const std::string& reason) { return {{"type", "inserted"}, {"ok", false}, {"reason", reason}}; }
const Json accessibilityNeeded{{"type", "permission_needed"}, {"what", "accessibility"}};
// The log line of the check made before pasting. Rows with automatic pasting off expect no such
// line, because that path ends before the check.
std::string verdict(const std::string& name, bool trusted = true) {
    return "вставка: verdict=" + name + " app=org.example.Editor axTrusted=" + (trusted ? "true" : "false");
}
std::string notPasted(const std::string& reason) { return "вставка не выполнена (" + reason + "), текст скопирован"; }
// Goes to the log only. The reason here can differ from the one the parent is told: with automatic
// pasting off and the clipboard refusing, the log names the setting while the event names the
// clipboard.
std::string notCopied(const std::string& reason) {
    return "вставка не выполнена (" + reason + "), текст не скопирован: буфер обмена недоступен";
}
// The simulated desktop refuses as an X display without XTEST does.
const std::string noAccess =
    "доступ к вводу: Дисплей не принимает нажатий от программ: нет XTEST. Как его включить — покажу.";

// One delivery and all that can be observed of it. The two setups differ in when they run: a
// change in beforeRecording is already there when the dictation starts, one in beforeResult
// happens after the target was chosen and the audio handed over.
struct InsertionRow {
    std::string name;
    Config config;
    Setup beforeRecording;
    Setup beforeResult;
    Events events;
    Shows shown;  // milliseconds after the result arrived
    Clip clipboard;
    std::size_t pastes;
    Lines log;  // after the hand-over line
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type. Without it a failing row would be printed as raw bytes.
void PrintTo(const InsertionRow& row, std::ostream* os) { *os << row.name; }

class Insertion : public SessionTable<InsertionRow> {};

// Runs a row from configuration to idle. The user's copy comes after the first setup and before
// the recording, so each row starts with the same clipboard to keep or replace. The log is emptied
// after the hand-over and the states shown so far are counted, which leaves just the effects of
// the result to compare.
TEST_P(Insertion, DeliversTheText) {
    const InsertionRow& row = GetParam();
    coordinator.apply(row.config);
    row.beforeRecording(*this);
    sim.clipboard.userCopies(before);
    recordAndHandOver();
    out.logLines();
    const std::size_t shownBefore = shown.size();
    row.beforeResult(*this);

    // Taken before the result is handled, so that a state shown at once gets the time 0.
    const long long resultAt = elapsedMs();
    coordinator.handleResult(text);
    settle();
    // Outlasts the longest expected display, 14000 ms for the missing access, so a late extra
    // state, event or paste would still be caught.
    advanceMs(20000);

    EXPECT_EQ(events(), row.events);
    Shows after;
    // Turns simulated time into time since the result: with the result at 3000 and a state shown
    // at 3520, the row has to say 520.
    for (std::size_t i = shownBefore; i < shown.size(); ++i)
        after.push_back({shown[i].atMs - resultAt, shown[i].state});
    EXPECT_EQ(after, row.shown);
    EXPECT_EQ(sim.clipboard.items, row.clipboard);
    EXPECT_EQ(sim.keySynth.pastes.size(), row.pastes);
    // The keystroke count alone would not show where the text went. One paste has to put the exact
    // text into the field of the recording, and none has to leave that field empty.
    EXPECT_EQ(field->text, row.pastes ? text : "");
    EXPECT_EQ(out.logLines(), row.log);
    EXPECT_EQ(coordinator.phase(), Phase::idle);
    // The whole history is compared, so going idle twice, or back to processing during the
    // insertion, fails even though the final phase is right.
    EXPECT_EQ(phaseChanges, (Phases{Phase::recording, Phase::processing, Phase::idle}));
}

Config with(bool autoPaste, bool restoreClipboard) {
    Config c;
    c.autoPaste = autoPaste;
    c.restoreClipboard = restoreClipboard;
    return c;
}
// Rows using the defaults expect a paste and the old clipboard back, so they rely on both options
// being on unless configured otherwise.
const Config standard;
const Setup nothing = [](SessionFixture&) {};
// Used before the recording in one row and before the result in others, since trust can be missing
// from the start or be lost while the parent is working.
const Setup distrusted = [](SessionFixture& s) { s.sim.trust.trusted = false; };
const Setup otherAppInFront = [](SessionFixture& s) {
    s.sim.workspace.bringToFront(s.sim.workspace.launch("Браузер", "org.example.Browser", 5151));
};
// Success shows 520 ms after the result and stays for 1200 ms. Rows that first have to bring back
// the app or the field shift both times by the same delay: 100 ms gives 620 and 1820, 150 ms gives
// 670 and 1870.
const Shows successShown{{520, "success"}, {1720, "hidden"}};
// The copied notice stays 1800 ms from the moment the paste is given up: copiedShown(1000) expects
// it at 1000 and hidden at 2800.
Shows copiedShown(long long at) { return {{at, "successCopied"}, {at + 1800, "hidden"}}; }
const Shows accessShown{{0, "accessNeeded"}, {14000, "hidden"}};
// The desktop gives the helper no clipboard (a remote desktop the user has not allowed yet).
const Setup noClipboard = [](SessionFixture& s) { s.sim.clipboard.refusesWrites = true; };
const std::string notCopiedText = "error: Текст не вставлен и не скопирован: буфер обмена недоступен.";
// A text that is neither pasted nor copied is shown as an error, at once and for 6000 ms, longer
// than the copied notice because the user has nothing to paste by hand.
Shows notCopiedShown(const std::string& message) { return {{0, message}, {6000, "hidden"}}; }

INSTANTIATE_TEST_SUITE_P(
    Table, Insertion,
    testing::Values(
        InsertionRow{"Pasted", standard, nothing, nothing, {pasted()}, successShown, before, 1, {verdict("ok")}},
        InsertionRow{"PastedWithoutRestoring",
                     with(true, false),
                     nothing,
                     nothing,
                     {pasted()},
                     successShown,
                     plain(text),
                     1,
                     {verdict("ok")}},
        InsertionRow{"AutoPasteOff",
                     with(false, true),
                     nothing,
                     nothing,
                     {copied("автовставка выключена")},
                     copiedShown(0),
                     plain(text),
                     0,
                     {notPasted("автовставка выключена")}},
        InsertionRow{"AutoPasteOffWithoutTrust",
                     with(false, true),
                     nothing,
                     distrusted,
                     {accessibilityNeeded, copied("автовставка выключена")},
                     accessShown,
                     plain(text),
                     0,
                     {notPasted("автовставка выключена"), noAccess}},
        InsertionRow{"AppQuit",
                     standard,
                     nothing,
                     [](SessionFixture& s) { s.sim.workspace.quit(s.editor); },
                     {copied("приложение закрыто")},
                     copiedShown(0),
                     plain(text),
                     0,
                     {verdict("appGone"), notPasted("приложение закрыто")}},
        InsertionRow{"AppQuitAndStartedAgainUnderThePid",
                     standard,
                     nothing,
                     [](SessionFixture& s) {
                         // The new process has the same name, identifier and pid as the old one,
                         // so comparing those would accept it. The expected verdict is still
                         // appGone: the field that was dictated into went with the old process.
                         s.sim.workspace.quit(s.editor);
                         s.sim.workspace.bringToFront(s.sim.workspace.launch("Текстовый редактор", "org.example.Editor",
                                                                             SessionFixture::editorPid));
                     },
                     {copied("приложение закрыто")},
                     copiedShown(0),
                     plain(text),
                     0,
                     {verdict("appGone"), notPasted("приложение закрыто")}},
        InsertionRow{"UserSwitchedAwayTheAppComesBack",
                     standard,
                     nothing,
                     otherAppInFront,
                     {pasted()},
                     {{620, "success"}, {1820, "hidden"}},
                     before,
                     1,
                     {verdict("ok")}},
        InsertionRow{"UserSwitchedAwayTheAppNeverComesBack",
                     standard,
                     nothing,
                     [](SessionFixture& s) {
                         // The other app stays in front because the request to activate the editor
                         // is not honoured. The text is copied after 1000 ms of waiting, which is
                         // why this row expects copiedShown(1000) and not copiedShown(0).
                         otherAppInFront(s);
                         s.sim.workspace.activationHonoured = false;
                     },
                     {copied("фокус в другом приложении")},
                     copiedShown(1000),
                     plain(text),
                     0,
                     {verdict("cannotConfirm"), notPasted("фокус в другом приложении")}},
        InsertionRow{"NoTrust",
                     standard,
                     distrusted,
                     nothing,
                     {accessibilityNeeded, copied("фокус в другом приложении")},
                     accessShown,
                     plain(text),
                     0,
                     {verdict("cannotConfirm", false), notPasted("фокус в другом приложении"), noAccess}},
        InsertionRow{"FocusCannotBeRead",
                     standard,
                     nothing,
                     [](SessionFixture& s) { s.sim.focusReader.focused = nullptr; },
                     {copied("фокус в другом приложении")},
                     copiedShown(0),
                     plain(text),
                     0,
                     {verdict("cannotConfirm"), notPasted("фокус в другом приложении")}},
        InsertionRow{"FocusOnAnotherFieldOfTheApp",
                     standard,
                     nothing,
                     [](SessionFixture& s) {
                         // A different element of the same process. The paste still has to land in
                         // the original field, so focus is moved back there first, which costs the
                         // extra 150 ms in the expected times.
                         s.sim.focusReader.focused = sim::SimFocusReader::element(SessionFixture::editorPid);
                     },
                     {pasted()},
                     {{670, "success"}, {1870, "hidden"}},
                     before,
                     1,
                     {verdict("ok")}},
        InsertionRow{"UserCopiesWhileTheClipboardWaits",
                     standard,
                     nothing,
                     [](SessionFixture& s) {
                         // 800 ms falls after success at 520 and before the old clipboard is due
                         // back. The newer copy has to win: putting the old contents back would
                         // destroy what the user has just copied, so the log says they were not
                         // given back.
                         s.sim.loop.startTimer(std::chrono::milliseconds(800),
                                               [&s] { s.sim.clipboard.userCopiesText("новое"); });
                     },
                     {pasted()},
                     successShown,
                     plain("новое"),
                     1,
                     {verdict("ok"), Paster::notGivenBack}},
        // No keys where the clipboard did not take the text: they would paste what it held.
        InsertionRow{"ClipboardRefusesTheText",
                     standard,
                     nothing,
                     noClipboard,
                     {copied("буфер обмена недоступен")},
                     notCopiedShown(notCopiedText),
                     before,
                     0,
                     {verdict("ok"), notCopied("буфер обмена недоступен")}},
        InsertionRow{"ClipboardRefusesTheTextLeftToCopy",
                     with(false, true),
                     nothing,
                     [](SessionFixture& s) {
                         // Both failures at once share one message: the clipboard error, then the
                         // access text with its log prefix cut off. The search finds the first
                         // colon and space, so the message goes on from "Дисплей" and keeps the
                         // later colon before "нет XTEST".
                         noClipboard(s);
                         distrusted(s);
                     },
                     {accessibilityNeeded, copied("буфер обмена недоступен")},
                     notCopiedShown(notCopiedText + " " + noAccess.substr(noAccess.find(": ") + 2)),
                     before,
                     0,
                     {notCopied("автовставка выключена")}}),
    RowName{});

// Guards against treating an empty result as nothing to do: the keystroke is still sent to the
// field. The old clipboard has to be back 1120 ms after the result, 520 plus 600.
TEST_F(Session, AnEmptyTextIsPastedLikeAnyOther) {
    sim.clipboard.userCopies(before);
    recordAndHandOver();
    coordinator.handleResult("");
    settle();
    advanceMs(520);
    ASSERT_EQ(sim.keySynth.pastes.size(), 1u);
    EXPECT_EQ(sim.keySynth.pastes[0].text, "");
    EXPECT_EQ(sim.keySynth.pastes[0].target, field);
    advanceMs(600);
    EXPECT_EQ(sim.clipboard.items, before);
}

// Two dictations in one session without trust. The permission event is expected in the first run
// only, while the capsule asks for access in both.
TEST_F(Session, TheParentHearsOfTheMissingTrustOnceButTheUserEveryTime) {
    sim.trust.trusted = false;
    std::vector<Events> told;
    for (int run = 0; run < 2; ++run) {
        recordAndHandOver();
        coordinator.handleResult(text);
        settle();
        advanceMs(20000);
        told.push_back(events());
        // The clock has moved 20000 ms since the result, so subtracting that gives the moment of
        // the result: accessNeeded belongs there and hidden 14000 ms later.
        EXPECT_EQ(shown.back(), (Shown{elapsedMs() - 20000 + 14000, "hidden"}));
        EXPECT_EQ(shown[shown.size() - 2], (Shown{elapsedMs() - 20000, "accessNeeded"}));
    }
    const Json left = copied("фокус в другом приложении");
    EXPECT_EQ(told, (std::vector<Events>{{accessibilityNeeded, left}, {left}}));
}

// Tries both wrong phases, first idle and then recording. The single audio file shows that the
// early result did not clean up the recording still in progress.
TEST_F(Session, AResultOutsideProcessingIsIgnoredAndDeletesNothing) {
    coordinator.handleResult(text);
    press();
    speak(1);
    coordinator.handleResult(text);
    settle();
    advanceMs(2000);
    EXPECT_EQ(audioFiles().size(), 1u);
    EXPECT_EQ(coordinator.phase(), Phase::recording);
    EXPECT_EQ(events().size(), 1u) << "recording_started only";
    EXPECT_TRUE(sim.keySynth.pastes.empty());
}

// 200 ms into the first insertion the phase is still processing, so the second result is accepted.
// Both texts arrive in order and both are reported, yet the phase goes idle just once.
TEST_F(Session, ASecondResultDuringAnInsertionStartsASecondOne) {
    recordAndHandOver();
    coordinator.handleResult("раз");
    settle();
    advanceMs(200);
    coordinator.handleResult("два");
    settle();
    advanceMs(3000);
    EXPECT_EQ(field->text, "раздва");
    EXPECT_EQ(events(), (Events{pasted(), pasted()}));
    EXPECT_EQ(coordinator.phase(), Phase::idle);
    EXPECT_EQ(phaseChanges, (Phases{Phase::recording, Phase::processing, Phase::idle}));
}

// An `error` after the `result` ends the insertion wherever it stands: nothing more is pasted,
// shown, played or reported for it, and the user's clipboard comes back.
struct AbandonedInsertionRow {
    std::string name;
    // 0 and 50 fall before the keystroke, 300 between keystroke and report, and 800 after the
    // report but before the clipboard is given back, so only the last row expects an event.
    long long errorAtMs;  // after the result
    std::size_t pastes;
    Events events;
};
void PrintTo(const AbandonedInsertionRow& row, std::ostream* os) { *os << row.name; }

class AbandonedInsertion : public SessionTable<AbandonedInsertionRow> {};

TEST_P(AbandonedInsertion, StopsAndGivesTheClipboardBack) {
    const AbandonedInsertionRow& row = GetParam();
    sim.clipboard.userCopies(before);
    recordAndHandOver();
    events();
    // Counted before the result, unlike the shown states, which are counted just before the error.
    // The expected lone "failed" therefore also says that the success reached in the 800 ms row
    // plays no sound.
    const auto soundsBefore = sounds().size();
    coordinator.handleResult(text);
    settle();
    advanceMs(row.errorAtMs);
    const std::size_t shownBefore = shown.size();
    coordinator.handleError("отменено");
    // Checked before time advances, so a restore left to a timer would fail here.
    EXPECT_EQ(sim.clipboard.items, before) << "the user's clipboard is back at once";
    advanceMs(10000);

    EXPECT_EQ(sim.keySynth.pastes.size(), row.pastes);
    EXPECT_EQ(events(), row.events);
    EXPECT_EQ(after(shownStates(), shownBefore), (Lines{"error: отменено", "hidden"}));
    EXPECT_EQ(after(sounds(), soundsBefore), Lines{"failed"});
    EXPECT_EQ(sim.clipboard.items, before);
    EXPECT_EQ(coordinator.phase(), Phase::idle);
    EXPECT_EQ(phaseChanges, (Phases{Phase::recording, Phase::processing, Phase::idle}));
}

INSTANTIATE_TEST_SUITE_P(Table, AbandonedInsertion,
                         testing::Values(AbandonedInsertionRow{"BeforeTheValidation", 0, 0, {}},
                                         AbandonedInsertionRow{"BeforeTheKeystroke", 50, 0, {}},
                                         AbandonedInsertionRow{"BeforeTheReport", 300, 1, {}},
                                         AbandonedInsertionRow{"WhileTheClipboardWaits", 800, 1, {pasted()}}),
                         RowName{});

// The next dictation's capsule, sounds and clipboard belong to it alone.
TEST_F(Session, AnOldInsertionLeavesTheNextDictationAlone) {
    recordAndHandOver();
    coordinator.handleResult("старое");
    settle();
    coordinator.handleError("отменено");
    // Lets the error capsule run out and hide, so that its last state is not counted among those
    // of the next dictation.
    advanceMs(6000);
    events();
    const auto soundsBefore = sounds().size();
    const std::size_t shownBefore = shown.size();
    press();
    speak(2);
    // Longer than the cancelled insertion would have needed to paste, report and hide. A timer it
    // left behind would fire in this window and disturb the recording.
    advanceMs(3000);
    EXPECT_EQ(coordinator.phase(), Phase::recording) << "the next dictation is still recording";
    EXPECT_EQ(after(shownStates(), shownBefore), Lines{"listening"});
    EXPECT_EQ(after(sounds(), soundsBefore), Lines{"started"});
    press();
    EXPECT_EQ(types(events()), (Lines{"recording_started", "audio_ready"}));
    coordinator.handleResult("новое");
    settle();
    advanceMs(3000);
    EXPECT_EQ(events(), Events{pasted()});
    EXPECT_EQ(field->text, "новое");
    EXPECT_EQ(coordinator.phase(), Phase::idle);
}

// A keystroke that lands where nothing takes text is no paste: the text stays on the clipboard
// for the user, and their old clipboard is not put back over it.
TEST_F(Session, APasteTheTargetNeverReadsLeavesTheTextCopied) {
    // The keystroke is still sent and counted, but the field does not read the clipboard. The
    // check has passed by then, so the log holds the verdict "ok" followed by the failure.
    field->takesPaste = false;
    sim.keySynth.shortcutName = "Ctrl+Shift+V";
    sim.clipboard.userCopies(before);
    recordAndHandOver();
    events();
    out.logLines();
    const std::size_t shownBefore = shown.size();
    coordinator.handleResult(text);
    settle();
    advanceMs(20000);
    EXPECT_EQ(sim.keySynth.pastes.size(), 1u);
    EXPECT_EQ(events(), Events{copied("приложение не приняло текст")});
    EXPECT_EQ(after(shownStates(), shownBefore), (Lines{"successCopied", "hidden"}));
    // The indicator gets the name of the shortcut from the key synthesizer, so the hint matches
    // the keys that paste on this desktop.
    EXPECT_EQ(coordinator.indicatorModel().pasteShortcut(), "Ctrl+Shift+V");
    EXPECT_EQ(sim.clipboard.items, plain(text));
    EXPECT_EQ(out.logLines(), (Lines{verdict("ok"), notPasted("приложение не приняло текст")}));
    EXPECT_EQ(coordinator.phase(), Phase::idle);
}

// A NUL would cut the text short in the field; other control characters would land as junk.
TEST_F(Session, ControlCharactersNeverReachTheField) {
    recordAndHandOver();
    events();
    // The length has to be given, or the string would end at the NUL. The Cyrillic letters take
    // two bytes each: 4 + 1 + 10 + 1 + 1 + 10 + 1 = 28. Tab and newline are text and stay.
    coordinator.handleResult(std::string("до\0после\x07\tконец\n", 28));
    settle();
    advanceMs(3000);
    EXPECT_EQ(field->text, "допосле\tконец\n");
    EXPECT_EQ(events(), Events{pasted()});
}

// Termination in the middle of a paste still gives the user's clipboard back.
TEST_F(Session, ShutdownDuringAnInsertionGivesTheClipboardBack) {
    sim.clipboard.userCopies(before);
    recordAndHandOver();
    coordinator.handleResult(text);
    settle();
    advanceMs(700);
    // Makes sure the text is still on the clipboard at 700 ms. Had the old contents already
    // returned, the check after the shutdown would pass without proving anything.
    ASSERT_EQ(sim.clipboard.items, plain(text));
    coordinator.shutdown();
    EXPECT_EQ(sim.clipboard.items, before);
}

TEST_F(Session, TheIndicatorsButtonsHideItAndTellTheParent) {
    IndicatorModel& model = coordinator.indicatorModel();
    sim.trust.trusted = false;
    recordAndHandOver();
    coordinator.handleResult(text);
    settle();
    advanceMs(1000);
    ASSERT_EQ(model.state(), IndicatorState::accessNeeded());
    // Drops the events of the insertion, so the next comparison sees what the button alone sends.
    events();

    sim.indicatorPanel.press(platform::IndicatorButton::openAccessHelp);
    EXPECT_EQ(model.state(), IndicatorState::hidden());
    EXPECT_EQ(events(), (Events{{{"type", "open_accessibility_help"}}}));

    coordinator.handleError("ошибка");
    sim.indicatorPanel.press(platform::IndicatorButton::dismiss);
    EXPECT_EQ(model.state(), IndicatorState::hidden());
}

}  // namespace
