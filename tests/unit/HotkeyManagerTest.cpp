/*
 * Checks how HotkeyManager turns two wanted combinations into registrations with a simulated
 * hotkey service, and how presses and late answers come back. Apply is tested first for what it
 * registers and reports, then for how little it asks of the service when repeated. The state is
 * checked from both sides, the manager's and the service's, and often by pressing what should be
 * held. Callbacks do not run inside the service's call: they wait on the desktop's loop, so a test
 * has to run the loop before it looks for them.
 */
#include <gtest/gtest.h>

#include "RowName.h"

#include "HotkeyManager.h"
#include "platform/sim/SimDesktop.h"

namespace {

using platform::Key;
using platform::Modifier;
using platform::Modifiers;

const Modifiers alt{Modifier::alt};
const Modifiers altShift{Modifier::alt, Modifier::shift};
const HotkeySpec optionSpace{Key::space, alt};            // "Alt+Пробел"
const HotkeySpec optionShiftSpace{Key::space, altShift};  // "Alt+Shift+Пробел"
const HotkeySpec controlK{Key::k, {Modifier::control}};   // "Ctrl+K"

// Failure texts are compared whole, so a change of wording or of the way a combination is named
// shows up in these tests.
const std::string takenSpace =
    "Сочетание Alt+Пробел уже занято другим приложением или системой. Выберите другое в настройках.";

// A manager with its handler installed and both callbacks noting their name, so a test can tell
// which hotkey fired and in what order.
class Hotkeys : public testing::Test {
protected:
    Hotkeys() {
        manager.installHandler();
        manager.onRecordToggle = [this] { presses.push_back("record"); };
        manager.onHistory = [this] { presses.push_back("history"); };
    }
    // Presses and then runs the loop, so the callback has run on return. The spec must name a key,
    // as it is dereferenced unchecked. A combination that nobody holds leaves presses unchanged.
    void press(const HotkeySpec& spec) {
        desk.hotkeys.press(*spec.key, spec.modifiers);
        desk.loop.runPending();
    }

    // Declared before the manager, which is constructed from its desktop: the desktop is thus
    // built first and destroyed last.
    sim::SimDesktop desk;
    HotkeyManager manager{desk.desktop};
    std::vector<std::string> presses;
};

// One state of the desktop, the transcripts hotkey asked for, and what must be reported and held.
// The record hotkey is the same in every row.
struct ApplyRow {
    std::string name;
    std::function<void(sim::SimHotkeyService&)> desktop;
    std::optional<HotkeySpec> transcripts;
    // Expected texts in the order of the ids, record before transcripts; empty when both succeed.
    std::vector<std::string> failures;
    bool recordHeld;
    bool transcriptsHeld;
};

class HotkeyApply : public Hotkeys, public testing::WithParamInterface<ApplyRow> {};

TEST_P(HotkeyApply, RegistersAndReportsInOrderOfIds) {
    const auto& row = GetParam();
    // Something held before: every id is replaced or released by the apply.
    ASSERT_TRUE(manager.apply(controlK, HotkeySpec{Key::k, {Modifier::control, Modifier::shift}}).empty());
    // Runs after the first apply, so that one succeeds and the refusals meet a manager which
    // already holds both ids.
    row.desktop(desk.hotkeys);

    EXPECT_EQ(manager.apply(optionSpace, row.transcripts), row.failures);
    EXPECT_EQ(manager.isRegistered(HotkeyManager::recordId), row.recordHeld);
    EXPECT_EQ(manager.isRegistered(HotkeyManager::transcriptsId), row.transcriptsHeld);
    // The service is asked by plain number, 1 for record and 2 for transcripts, so the manager's
    // own account is not simply taken at its word.
    EXPECT_EQ(desk.hotkeys.registered(1).has_value(), row.recordHeld);
    EXPECT_EQ(desk.hotkeys.registered(2).has_value(), row.transcriptsHeld);
    // The total rules out a leftover of the earlier combinations under some other id.
    EXPECT_EQ(desk.hotkeys.registrations().size(), size_t(row.recordHeld) + size_t(row.transcriptsHeld));
}

// The two ids fail independently: a refusal of one neither stops nor undoes the other. A
// combination held by somebody else gets its own text with advice to choose another; other
// refusals quote the numeric status.
INSTANTIATE_TEST_SUITE_P(
    Table, HotkeyApply,
    testing::Values(
        ApplyRow{"BothFree", [](auto&) {}, optionShiftSpace, {}, true, true},
        ApplyRow{"NoTranscriptsLeavesOnlyRecord", [](auto&) {}, std::nullopt, {}, true, false},
        ApplyRow{"RecordTakenLeavesIdOneEmpty",
                 [](auto& s) {
                     // The id ends up empty: the combination it held before is not kept as a
                     // fallback when the new one is refused.
                     s.takenByOthers.insert({Key::space, alt});
                 },
                 optionShiftSpace,
                 {takenSpace},
                 false,
                 true},
        ApplyRow{"OtherRefusalNamesTheStatus",
                 [](auto& s) {
                     // Maps a combination to the status the service answers with, here -9870,
                     // which must appear unchanged in the text.
                     s.refusals[{Key::space, altShift}] = -9870;
                 },
                 optionShiftSpace,
                 {"Не удалось зарегистрировать сочетание Alt+Shift+Пробел (ошибка -9870)."},
                 true,
                 false},
        ApplyRow{
            "BothFailInOrderOfIds",
            [](auto& s) {
                s.refusals[{Key::space, alt}] = 2;
                s.takenByOthers.insert({Key::space, altShift});
            },
            optionShiftSpace,
            {"Не удалось зарегистрировать сочетание Alt+Пробел (ошибка 2).",
             "Сочетание Alt+Shift+Пробел уже занято другим приложением или системой. Выберите другое в настройках."},
            false,
            false}),
    RowName{});

using Combination = sim::SimHotkeyService::Combination;

// Reduces a spec to what the service compares, the key and the modifiers. The spec must name a
// key.
Combination combination(const HotkeySpec& spec) { return {*spec.key, spec.modifiers}; }

// A second apply after a first: what the service is asked to do, what is reported, what is held.
struct ReapplyRow {
    std::string name;
    std::function<void(sim::SimHotkeyService&)> before;  // the desktop at the first apply
    std::optional<HotkeySpec> firstTranscripts;
    std::function<void(sim::SimHotkeyService&)> between;  // the desktop changes meanwhile
    HotkeySpec record;
    std::optional<HotkeySpec> transcripts;
    // Calls made by the second apply alone; those of the first are subtracted. An unneeded release
    // and renewal would leave the same hotkeys held, so the counts are what reveals it.
    int registerCalls;
    int unregisterCalls;
    std::vector<std::string> failures;
    // What each id must hold afterwards, or nothing if it was refused or dropped.
    std::optional<HotkeySpec> heldByRecord;
    std::optional<HotkeySpec> heldByTranscripts;
};

class HotkeyReapply : public Hotkeys, public testing::WithParamInterface<ReapplyRow> {};

TEST_P(HotkeyReapply, TouchesOnlyWhatChangedOrFailed) {
    const auto& row = GetParam();
    row.before(desk.hotkeys);
    // The result is not checked, because in some rows this first apply is meant to fail.
    manager.apply(optionSpace, row.firstTranscripts);
    row.between(desk.hotkeys);
    // Both counters are read after the first apply and the change to the desktop, just before the
    // call under test.
    const int registered = desk.hotkeys.registerCalls;
    const int unregistered = desk.hotkeys.unregisterCalls;

    EXPECT_EQ(manager.apply(row.record, row.transcripts), row.failures);
    EXPECT_EQ(desk.hotkeys.registerCalls - registered, row.registerCalls);
    EXPECT_EQ(desk.hotkeys.unregisterCalls - unregistered, row.unregisterCalls);
    auto held = [](const std::optional<HotkeySpec>& spec) {
        return spec ? std::optional(combination(*spec)) : std::nullopt;
    };
    EXPECT_EQ(desk.hotkeys.registered(1), held(row.heldByRecord));
    EXPECT_EQ(desk.hotkeys.registered(2), held(row.heldByTranscripts));

    // What is held answers its own id.
    std::vector<std::string> expected;
    // Presses follow the order record, then history, so the expected list grows in the same order
    // and also shows that one press does not fire both callbacks.
    if (row.heldByRecord) {
        press(*row.heldByRecord);
        expected.push_back("record");
    }
    if (row.heldByTranscripts) {
        press(*row.heldByTranscripts);
        expected.push_back("history");
    }
    EXPECT_EQ(presses, expected);
}

const auto asItIs = [](sim::SimHotkeyService&) {};
const auto spaceTaken = [](sim::SimHotkeyService& s) { s.takenByOthers.insert({Key::space, alt}); };
// Clears the whole set, which is enough here because spaceTaken puts a single combination in it.
const auto spaceFreed = [](sim::SimHotkeyService& s) { s.takenByOthers.clear(); };

// A swap costs two releases and two registrations: both ids must let go before either registers,
// or the first would find its new combination still taken by the second. When record takes over
// the transcripts combination, id 2 gives up a grab it was told to keep, id 1 registers first and
// wins, and id 2 is then reported as taken. A failed id holds nothing, so trying it again costs
// one registration and no release, and the working one beside it is left alone.
INSTANTIATE_TEST_SUITE_P(
    Table, HotkeyReapply,
    testing::Values(
        ReapplyRow{"SameAgainKeepsBothGrabs",
                   asItIs,
                   optionShiftSpace,
                   asItIs,
                   optionSpace,
                   optionShiftSpace,
                   0,
                   0,
                   {},
                   optionSpace,
                   optionShiftSpace},
        ReapplyRow{"SameAgainWithoutTranscripts",
                   asItIs,
                   std::nullopt,
                   asItIs,
                   optionSpace,
                   std::nullopt,
                   0,
                   0,
                   {},
                   optionSpace,
                   std::nullopt},
        ReapplyRow{"ChangedRecordAloneIsReplaced",
                   asItIs,
                   optionShiftSpace,
                   asItIs,
                   controlK,
                   optionShiftSpace,
                   1,
                   1,
                   {},
                   controlK,
                   optionShiftSpace},
        ReapplyRow{"ChangedTranscriptsAloneIsReplaced",
                   asItIs,
                   optionShiftSpace,
                   asItIs,
                   optionSpace,
                   controlK,
                   1,
                   1,
                   {},
                   optionSpace,
                   controlK},
        ReapplyRow{"DroppedTranscriptsIsReleased",
                   asItIs,
                   optionShiftSpace,
                   asItIs,
                   optionSpace,
                   std::nullopt,
                   0,
                   1,
                   {},
                   optionSpace,
                   std::nullopt},
        ReapplyRow{"SwappedCombinationsBothMove",
                   asItIs,
                   optionShiftSpace,
                   asItIs,
                   optionShiftSpace,
                   optionSpace,
                   2,
                   2,
                   {},
                   optionShiftSpace,
                   optionSpace},
        ReapplyRow{
            "RecordTakingTheTranscriptsCombinationWinsIt",
            asItIs,
            optionShiftSpace,
            asItIs,
            optionShiftSpace,
            optionShiftSpace,
            2,
            2,
            {"Сочетание Alt+Shift+Пробел уже занято другим приложением или системой. Выберите другое в настройках."},
            optionShiftSpace,
            std::nullopt},
        ReapplyRow{"FailedRecordIsTriedAgainAndReportedAgain",
                   spaceTaken,
                   optionShiftSpace,
                   asItIs,
                   optionSpace,
                   optionShiftSpace,
                   1,
                   0,
                   {takenSpace},
                   std::nullopt,
                   optionShiftSpace},
        ReapplyRow{"FailedRecordIsRegisteredOnceFree",
                   spaceTaken,
                   optionShiftSpace,
                   spaceFreed,
                   optionSpace,
                   optionShiftSpace,
                   1,
                   0,
                   {},
                   optionSpace,
                   optionShiftSpace}),
    RowName{});

// Asking for one combination twice is not caught beforehand: id 1 registers first, and id 2 gets
// the same answer as if another application held it.
TEST_F(Hotkeys, OneCombinationForBothIdsLeavesTheSecondTaken) {
    EXPECT_EQ(manager.apply(optionSpace, optionSpace), std::vector<std::string>{takenSpace});
    EXPECT_TRUE(manager.isRegistered(HotkeyManager::recordId));
    EXPECT_FALSE(manager.isRegistered(HotkeyManager::transcriptsId));
    press(optionSpace);
    EXPECT_EQ(presses, std::vector<std::string>{"record"});

    // Once id 1 lets go of it, the combination is free for id 2.
    manager.unregister(HotkeyManager::recordId);
    // registerHotkey gives an empty optional on success and a text on failure.
    EXPECT_EQ(manager.registerHotkey(optionSpace, HotkeyManager::transcriptsId), std::nullopt);
}

TEST_F(Hotkeys, TheTranscriptsCombinationCanMoveToTheRecordHotkey) {
    ASSERT_TRUE(manager.apply(optionSpace, optionShiftSpace).empty());
    // The same swap as in the table, but here both presses come after it in a fixed order, to show
    // that each combination now answers its new id.
    EXPECT_TRUE(manager.apply(optionShiftSpace, optionSpace).empty());
    EXPECT_EQ(desk.hotkeys.registered(1), std::make_optional(combination(optionShiftSpace)));
    EXPECT_EQ(desk.hotkeys.registered(2), std::make_optional(combination(optionSpace)));

    press(optionShiftSpace);
    press(optionSpace);
    EXPECT_EQ(presses, (std::vector<std::string>{"record", "history"}));
}

TEST_F(Hotkeys, ACodeNamingNoKeyIsRefusedWithoutAskingTheDesktop) {
    // Without a key the text falls back to the raw code, hence key200, and the status quoted is 2.
    const auto noKey = HotkeySpec{std::nullopt, alt, 200};
    EXPECT_EQ(manager.apply(noKey, optionShiftSpace),
              std::vector<std::string>{"Не удалось зарегистрировать сочетание Alt+key200 (ошибка 2)."});
    EXPECT_FALSE(manager.isRegistered(HotkeyManager::recordId));
    EXPECT_TRUE(manager.isRegistered(HotkeyManager::transcriptsId));
    // The one call was for the transcripts hotkey, so the refused record hotkey never reached the
    // service.
    EXPECT_EQ(desk.hotkeys.registerCalls, 1);

    // Refused again on the next apply, not taken as held.
    EXPECT_EQ(manager.apply(noKey, optionShiftSpace).size(), 1u);
    // Still 1: the transcripts hotkey is already held and not renewed, and the record hotkey is
    // again refused without a call.
    EXPECT_EQ(desk.hotkeys.registerCalls, 1);
}

TEST_F(Hotkeys, PressesRunOnTheLoopAfterTheHandlerReturned) {
    manager.apply(optionSpace, optionShiftSpace);
    // Goes to the service directly, because the fixture's press would run the loop and hide the
    // moment at which the press is merely queued.
    desk.hotkeys.press(Key::space, alt);
    EXPECT_TRUE(presses.empty());
    desk.loop.runPending();
    EXPECT_EQ(presses, std::vector<std::string>{"record"});
}

TEST_F(Hotkeys, ForeignIdsAndMissingCallbacksDoNothing) {
    manager.apply(optionSpace, optionShiftSpace);
    // 3 and 0 lie on either side of the two known ids; both must be ignored.
    desk.hotkeys.deliver(3);
    desk.hotkeys.deliver(0);
    desk.loop.runPending();
    EXPECT_TRUE(presses.empty());

    // Calling an empty std::function throws, so the press below has to be dropped before the call
    // is made.
    manager.onHistory = nullptr;
    press(optionShiftSpace);
    EXPECT_TRUE(presses.empty());
}

TEST_F(Hotkeys, SuspendedHotkeysStayQuietUntilTheNextApply) {
    manager.apply(optionSpace, optionShiftSpace);
    // Suspending is no state of its own: both ids are released, and the next apply finds nothing
    // held and registers them afresh.
    manager.unregister(HotkeyManager::recordId);
    manager.unregister(HotkeyManager::transcriptsId);
    manager.unregister(HotkeyManager::transcriptsId);  // nothing held: harmless
    press(optionSpace);
    press(optionShiftSpace);
    EXPECT_TRUE(presses.empty());
    EXPECT_TRUE(desk.hotkeys.registrations().empty());

    manager.apply(optionSpace, optionShiftSpace);
    press(optionSpace);
    EXPECT_EQ(presses, std::vector<std::string>{"record"});
}

// An answer that comes after the registration seemed to succeed. No refusal means the desktop
// accepted, with trigger saying which keys it chose, possibly none.
struct LateRow {
    std::string name;
    std::optional<platform::HotkeyRefusal> refusal;
    std::string trigger;
    std::string warning;
    // An accepted hotkey stays held even when the desktop chose other keys or none.
    bool stillHeld;
};

class HotkeyLateAnswers : public Hotkeys, public testing::WithParamInterface<LateRow> {};

// A portal answers after apply reported success: the warning comes on the loop, and a refused id
// holds nothing, so that the next apply asks again.
TEST_P(HotkeyLateAnswers, ReachTheParentAsWarningsOnTheLoop) {
    const auto& row = GetParam();
    std::vector<std::string> warnings;
    manager.onLateWarning = [&warnings](const std::string& text) { warnings.push_back(text); };
    // Must report no failure first, since the case under test is an answer that contradicts or
    // qualifies an earlier success.
    ASSERT_TRUE(manager.apply(optionSpace, optionShiftSpace).empty());

    desk.hotkeys.answerLate(HotkeyManager::recordId, row.refusal, row.trigger);
    // The answer is only queued so far; the warning may not be sent from within the service's own
    // call.
    EXPECT_TRUE(warnings.empty());
    desk.loop.runPending();
    EXPECT_EQ(warnings, std::vector<std::string>{row.warning});
    EXPECT_EQ(manager.isRegistered(HotkeyManager::recordId), row.stillHeld);
    EXPECT_TRUE(manager.isRegistered(HotkeyManager::transcriptsId));

    const int calls = desk.hotkeys.registerCalls;
    EXPECT_TRUE(manager.apply(optionSpace, optionShiftSpace).empty());
    // A hotkey still held costs no further call. A refused one costs exactly one, for record, as
    // the transcripts hotkey was not affected.
    EXPECT_EQ(desk.hotkeys.registerCalls, calls + (row.stillHeld ? 0 : 1));
}

// The first two answers accept the hotkey and just inform the user of the keys chosen or missing;
// the last two take it away. A declined request advises another combination, while a failed one
// quotes the status, here -1.
INSTANTIATE_TEST_SUITE_P(
    Answers, HotkeyLateAnswers,
    testing::Values(
        LateRow{"AnotherTrigger", std::nullopt, "Ctrl+Alt+D",
                "Вместо сочетания Alt+Пробел рабочий стол назначил Ctrl+Alt+D.", true},
        LateRow{"NoTrigger", std::nullopt, "",
                "Рабочий стол принял сочетание Alt+Пробел без клавиш: назначьте их в настройках рабочего стола.", true},
        LateRow{"Declined",
                platform::HotkeyRefusal{platform::HotkeyRefusal::Kind::declined, platform::HotkeyStatus::refused}, "",
                "Рабочий стол не назначил сочетание Alt+Пробел: запрос отклонён. Выберите другое в настройках.", false},
        LateRow{"Failed", platform::HotkeyRefusal{platform::HotkeyRefusal::Kind::failed, platform::HotkeyStatus::gone},
                "", "Не удалось зарегистрировать сочетание Alt+Пробел (ошибка -1).", false}),
    RowName{});

TEST_F(Hotkeys, ALateAnswerAboutAReleasedHotkeyIsDropped) {
    std::vector<std::string> warnings;
    manager.onLateWarning = [&warnings](const std::string& text) { warnings.push_back(text); };
    manager.apply(optionSpace, std::nullopt);
    // The answer is queued while the hotkey is still held and the release comes before the loop
    // runs, so it has to be judged when it is delivered and not when it was queued.
    desk.hotkeys.answerLate(HotkeyManager::recordId, std::nullopt, "Ctrl+D");
    manager.unregister(HotkeyManager::recordId);
    desk.loop.runPending();
    EXPECT_TRUE(warnings.empty());
}

// The user's own key binding runs the command by hand: it holds no key for the parent to give back.
TEST_F(Hotkeys, TheTriggerPressesTheSameTwoOnTheLoopWhileTheHotkeysAreSuspended) {
    manager.apply(optionSpace, optionShiftSpace);
    manager.unregister(HotkeyManager::recordId);
    manager.unregister(HotkeyManager::transcriptsId);
    // The trigger is a second way in that needs no registration: toggle leads to the record
    // callback and history to the history one, even though both ids were just released.
    desk.trigger.request(platform::TriggerAction::toggle);
    desk.trigger.request(platform::TriggerAction::history);
    EXPECT_TRUE(presses.empty());
    desk.loop.runPending();
    EXPECT_EQ(presses, (std::vector<std::string>{"record", "history"}));
}

TEST_F(Hotkeys, APressQueuedBeforeTheManagerIsGoneIsDropped) {
    // A desktop of its own, because the fixture's manager lives as long as the test and could not
    // be destroyed in the middle of it.
    sim::SimDesktop local;
    int fired = 0;
    {
        // The inner scope destroys the manager while the press below is still waiting on the loop.
        HotkeyManager shortLived(local.desktop);
        shortLived.installHandler();
        shortLived.onRecordToggle = [&] { ++fired; };
        shortLived.apply(optionSpace, std::nullopt);
        local.hotkeys.press(Key::space, alt);
    }
    // Runs the queued press with its manager gone. The press must neither reach that manager nor
    // call the callback that was stored in it.
    local.loop.runPending();
    EXPECT_EQ(fired, 0);
}

}  // namespace
