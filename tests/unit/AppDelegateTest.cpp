/*
 * Runs a real AppDelegate in the test's own process on a simulated desktop and compares what it
 * tells its parent, what it logs and what it does to the simulated devices. A command goes in as a
 * JSON line through the simulated link, is handled when the loop is run, and its events are
 * collected from the recorded parent. Most tests therefore arrange the desktop, start the
 * delegate, run the loop and only then compare. Reading events or log lines also consumes them, so
 * a comparison covers just what came since the last one. Two parameterised suites repeat these
 * steps for hotkey refusals and for desktop states.
 */
#include <gtest/gtest.h>

#include "RowName.h"

#include <functional>
#include <string>

#include "AppDelegate.h"
#include "CapturedLog.h"
#include "RecordedParent.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimParentLink.h"

namespace {

// The desktop member of the sim desktop, where everything works but what `changed` says.
Json desktopMember(const Json& changed = Json::object()) {
    Json member = Json::object();
    for (const char* capability : {"hotkeys", "paste", "clipboard", "focus", "indicator"}) {
        member[capability] = {{"backend", "sim"}, {"works", true}};
    }
    // An entry in `changed` replaces the whole entry of that name, it is not merged into it. That
    // is why callers repeat `backend` and `works` beside the fields that really differ.
    member.update(changed);
    return member;
}

// The paste as a sim desktop that refuses synthetic input, its default refusal, reports it.
const Json noSyntheticInput = {
    {"paste",
     {{"backend", "sim"},
      {"works", false},
      {"needs", "setting"},
      {"message", "Дисплей не принимает нажатий от программ: нет XTEST. Как его включить — покажу."}}}};

// The hotkeys' entry while one of them is refused with `warning`.
Json hotkeysRefused(const std::string& warning) {
    // However a hotkey was refused, the entry asks for a `setting`; the warning's text is what
    // tells the cases apart.
    return {{"hotkeys", {{"backend", "sim"}, {"works", false}, {"needs", "setting"}, {"message", warning}}}};
}

// The members are built in the order they are declared and destroyed in reverse. The delegate
// takes the desktop, the link and the parent, so it has to stay last: it is then built on finished
// objects and gone before any of them. The log is caught first, so that it covers the delegate's
// whole life.
class Delegate : public testing::Test {
protected:
    // Leaves the events of the start unread, so a test can still compare them; a test that goes
    // straight to `reply` loses them there.
    void start() {
        delegate.start();
        desk.loop.runPending();
    }
    // Returns only the events this one command caused, in the order they were sent. An empty
    // result means that the command was handled, or ignored, without a word to the parent.
    std::vector<Json> reply(const char* command) {
        // Drops whatever is still unread, such as the `ready` of the start, which would otherwise
        // be taken for an answer to this command.
        parent.events();
        // The link carries lines, so the newline is what completes the command.
        link.write(std::string(command) + "\n");
        desk.loop.runPending();
        return parent.events();
    }

    CapturedLog out;
    RecordedParent parent;
    sim::SimDesktop desk;
    sim::SimParentLink link{desk.loop};
    AppDelegate delegate{desk.desktop, link, parent};
};

// The fixture's own delegate is never started here. Each round builds its own desktop, because the
// trust has to be set before the start, while the parent and the log are shared and emptied by the
// comparisons of each round.
TEST_F(Delegate, StartsWithOneReadyAndTheStartLine) {
    for (bool trusted : {true, false}) {
        sim::SimDesktop local;
        local.trust.trusted = trusted;
        sim::SimParentLink localLink(local.loop);
        AppDelegate app(local.desktop, localLink, parent);
        app.start();
        local.loop.runPending();
        // Comparing the whole list also proves that nothing else was sent. Without trust only the
        // paste entry changes; the other four capabilities still work.
        EXPECT_EQ(parent.events(),
                  (std::vector<Json>{{{"type", "ready"},
                                      {"accessibility", trusted},
                                      {"desktop", desktopMember(trusted ? Json::object() : noSyntheticInput)}}}));
        EXPECT_EQ(out.logLines(), (std::vector<std::string>{std::string("хелпер запущен, Универсальный доступ: ") +
                                                            (trusted ? "true" : "false")}));
    }
}

// A default hotkey someone else holds is reported, and logged, before `ready`; so is one refused
// for another reason, with its status. `config` registers both anew and reports again.
TEST_F(Delegate, HotkeyFailuresComeAsWarningsBeforeReadyAndAfterEachConfig) {
    const std::string taken =
        "Сочетание Alt+Пробел уже занято другим приложением или системой. Выберите другое в настройках.";
    const std::string refused = "Не удалось зарегистрировать сочетание Alt+Shift+Пробел (ошибка -9878).";
    // Set before the start, because that is when the defaults are registered: Alt+Space as hotkey
    // 1, Alt+Shift+Space as hotkey 2.
    desk.hotkeys.takenByOthers.insert({platform::Key::space, {platform::Modifier::alt}});
    desk.hotkeys.refusals[{platform::Key::space, {platform::Modifier::alt, platform::Modifier::shift}}] = -9878;
    start();
    // Two warnings go out, one for each refused hotkey, but the desktop member has room for one
    // message and takes that of the first, `taken`.
    EXPECT_EQ(parent.events(),
              (std::vector<Json>{
                  {{"type", "warning"}, {"message", taken}},
                  {{"type", "warning"}, {"message", refused}},
                  {{"type", "ready"}, {"accessibility", true}, {"desktop", desktopMember(hotkeysRefused(taken))}}}));
    // More lines may follow the two warnings, so only the minimum is asserted. It has to be an
    // ASSERT, since the indexing below would otherwise read past the end of a shorter log.
    const auto log = out.logLines();
    ASSERT_GE(log.size(), 2U);
    EXPECT_EQ(log[0], "хоткей: " + taken);
    EXPECT_EQ(log[1], "хоткей: " + refused);

    // With Alt+Space free again, the `config` registers it silently and only the second hotkey
    // still warns. No second `ready` comes with it.
    desk.hotkeys.takenByOthers.clear();
    EXPECT_EQ(reply(R"({"type":"config","config":{}})"),
              (std::vector<Json>{{{"type", "warning"}, {"message", refused}}}));
    desk.hotkeys.refusals.clear();
    // Suspending has to release the hotkeys, or the `config` below would prove nothing by finding
    // them registered. That command has no `config` member at all, and still brings both back.
    EXPECT_TRUE(reply(R"({"type":"suspend_hotkeys"})").empty());
    EXPECT_FALSE(desk.hotkeys.registered(1));
    EXPECT_TRUE(reply(R"({"type":"config"})").empty());
    EXPECT_TRUE(desk.hotkeys.registered(1));
    EXPECT_TRUE(desk.hotkeys.registered(2));
}

// The report's hotkeys follow the registrations: refused at start or in the desktop's late answer,
// they do not work until a `config` makes them; the first refused one's warning is the message.
struct HotkeyReportRow {
    const char* name;
    // Null when the row needs no refusal at the start; the test checks for that, as calling an
    // empty std::function throws.
    std::function<void(sim::SimDesktop&)> beforeStart;
    // The hotkey's id, 1 or 2, and the refusal the desktop sends once the registration has already
    // seemed to succeed.
    std::optional<std::pair<std::uint32_t, platform::HotkeyRefusal>> late;
    std::string warning;
};

// Takes only the parameter interface from GoogleTest: TestWithParam would bring in a second
// testing::Test beside the one Delegate already has.
class HotkeyReport : public Delegate, public testing::WithParamInterface<HotkeyReportRow> {};

TEST_P(HotkeyReport, SaysTheRefusalUntilAConfigRegistersThemAgain) {
    const auto& row = GetParam();
    if (row.beforeStart) row.beforeStart(desk);
    start();
    if (row.late) desk.hotkeys.answerLate(row.late->first, row.late->second, "");
    // Lets the late answer take effect before the question is asked. The warning it may cause is
    // not compared here; `reply` drops it.
    desk.loop.runPending();
    EXPECT_EQ(reply(R"({"type":"permissions"})"),
              (std::vector<Json>{{{"type", "permissions"},
                                  {"accessibility", true},
                                  {"desktop", desktopMember(hotkeysRefused(row.warning))}}}));
    // Removes the cause of the refusals, then expects the `config` to pass without a warning and
    // the next report to be that of a desktop where everything works. The second half shows that
    // an old refusal does not stick to the report.
    desk.hotkeys.takenByOthers.clear();
    desk.hotkeys.refusals.clear();
    EXPECT_TRUE(reply(R"({"type":"config","config":{}})").empty());
    EXPECT_EQ(reply(R"({"type":"permissions"})"),
              (std::vector<Json>{{{"type", "permissions"}, {"accessibility", true}, {"desktop", desktopMember()}}}));
}

// Kept at namespace scope so that the table's lambdas can use it without capturing anything.
constexpr platform::Modifiers altShift{platform::Modifier::alt, platform::Modifier::shift};

INSTANTIATE_TEST_SUITE_P(
    Table, HotkeyReport,
    testing::Values(
        HotkeyReportRow{"Taken",
                        [](sim::SimDesktop& d) {
                            // Only the second hotkey is taken, and Alt+Space registers as usual.
                            // One refusal is enough for the whole entry to say `works: false`.
                            d.hotkeys.takenByOthers.insert({platform::Key::space, altShift});
                        },
                        std::nullopt,
                        "Сочетание Alt+Shift+Пробел уже занято другим приложением или системой. Выберите другое в "
                        "настройках."},
        HotkeyReportRow{"FailedBothTheFirstSaid",
                        [](sim::SimDesktop& d) {
                            // Both are refused, and the one with -5 is written first on purpose of
                            // the comparison: the message still has to be that of Alt+Space with
                            // -7, because the hotkeys' own order decides and not the order in
                            // which the refusals were entered.
                            d.hotkeys.refusals[{platform::Key::space, altShift}] = -5;
                            d.hotkeys.refusals[{platform::Key::space, {platform::Modifier::alt}}] = -7;
                        },
                        std::nullopt, "Не удалось зарегистрировать сочетание Alt+Пробел (ошибка -7)."},
        HotkeyReportRow{
            "DeclinedLate", nullptr, std::pair{1U, platform::HotkeyRefusal{platform::HotkeyRefusal::Kind::declined, 1}},
            "Рабочий стол не назначил сочетание Alt+Пробел: запрос отклонён. Выберите другое в настройках."},
        HotkeyReportRow{"FailedLate", nullptr,
                        std::pair{2U, platform::HotkeyRefusal{platform::HotkeyRefusal::Kind::failed, -1}},
                        "Не удалось зарегистрировать сочетание Alt+Shift+Пробел (ошибка -1)."}),
    RowName{});

// Without a display the report's hotkeys say so, whatever the refusals' warnings say.
TEST_F(Delegate, HotkeyRefusalsLeaveAReportOfNoDisplayAsItIs) {
    const platform::CapabilityState noDisplay{"нет", false, platform::Remedy::nothing, "Нет связи с дисплеем."};
    // Goes into the desktop's own report before the start. The refusal on the next line would
    // normally put its warning in this entry, yet the expected answer keeps the backend, the
    // remedy and the message given here.
    desk.report.entries[platform::Capability::hotkeys] = noDisplay;
    desk.hotkeys.takenByOthers.insert({platform::Key::space, {platform::Modifier::alt}});
    start();
    EXPECT_EQ(reply(R"({"type":"permissions"})"),
              (std::vector<Json>{{{"type", "permissions"},
                                  {"accessibility", true},
                                  {"desktop", desktopMember({{"hotkeys",
                                                              {{"backend", "нет"},
                                                               {"works", false},
                                                               {"needs", "nothing"},
                                                               {"message", "Нет связи с дисплеем."}}}})}}}));
}

// A grab released and taken again would let a press through to the focused program meanwhile.
TEST_F(Delegate, AConfigWithTheSameHotkeysLeavesTheirGrabsAlone) {
    start();
    // Counts calls instead of looking at what is registered: a grab released and taken again would
    // end in the same state and go unnoticed.
    const auto calls = [this] { return std::pair{desk.hotkeys.registerCalls, desk.hotkeys.unregisterCalls}; };
    const auto before = calls();
    // A `config` that names no hotkey keeps the current ones, and so does the next one, which
    // spells out the hotkey already held.
    EXPECT_TRUE(reply(R"({"type":"config","config":{"sounds":false,"format":"m4a"}})").empty());
    EXPECT_TRUE(reply(R"({"type":"config","config":{"recordHotkey":{"keyCode":49,"carbonModifiers":2048}}})").empty());
    EXPECT_EQ(calls(), before);

    EXPECT_TRUE(reply(R"({"type":"config","config":{"recordHotkey":{"keyCode":40,"carbonModifiers":4096}}})").empty());
    // Exactly one release and one new grab: the record hotkey moves, and the other hotkey is not
    // touched.
    EXPECT_EQ(calls(), std::pair(before.first + 1, before.second + 1));
    // Key code 40 with modifiers 4096 has to arrive as Control+K, under the same id 1 as the
    // hotkey it replaces.
    EXPECT_EQ(desk.hotkeys.registered(1),
              std::make_optional(std::pair{platform::Key::k, platform::Modifiers{platform::Modifier::control}}));
}

TEST_F(Delegate, AnswersPermissionsAtTheTimeAsked) {
    start();
    // Changed after the start and without telling the delegate, so an answer remembered from
    // `ready` would be wrong here, in both directions.
    desk.trust.trusted = false;
    EXPECT_EQ(reply(R"({"type":"permissions"})"),
              (std::vector<Json>{
                  {{"type", "permissions"}, {"accessibility", false}, {"desktop", desktopMember(noSyntheticInput)}}}));
    desk.trust.trusted = true;
    // The unknown `extra` member does not keep the command from being answered.
    EXPECT_EQ(reply(R"({"type":"permissions","extra":1})"),
              (std::vector<Json>{{{"type", "permissions"}, {"accessibility", true}, {"desktop", desktopMember()}}}));
}

struct DesktopRow {
    const char* name;
    // Called before the delegate starts, so that the start already finds the desktop in this
    // state.
    std::function<void(sim::SimDesktop&)> arrange;
    Json changed;  // the desktop member's entries that differ from the all-working sim desktop's
};

class DesktopReport : public testing::TestWithParam<DesktopRow> {};

// What the desktop layer found at start passes through as it is; the paste follows the trust.
TEST_P(DesktopReport, SaysWhatWorksAndWhatToDo) {
    CapturedLog out;
    RecordedParent parent;
    sim::SimDesktop desk;
    sim::SimParentLink link(desk.loop);
    AppDelegate delegate(desk.desktop, link, parent);
    GetParam().arrange(desk);
    delegate.start();
    desk.loop.runPending();
    // Throws away the `ready` event, so that the answer to `permissions` is the first in the list
    // below.
    parent.events();
    link.write("{\"type\":\"permissions\"}\n");
    desk.loop.runPending();
    // Uses `at`, which throws when no answer came, so a silent helper fails the test instead of
    // reading past the end of an empty list.
    EXPECT_EQ(parent.events().at(0).at("desktop"), desktopMember(GetParam().changed));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DesktopReport,
    testing::Values(
        DesktopRow{"AllWorking", [](sim::SimDesktop&) {}, Json::object()},
        DesktopRow{"KWinBeforeANewLogin",
                   [](sim::SimDesktop& d) {
                       // The report itself calls the paste working. The missing trust overrules
                       // that, but the backend's name stays in the answer, and `notGranted` turns
                       // into the remedy `login`.
                       d.report.entries[platform::Capability::paste] =
                           platform::CapabilityState::working("KWin fake input");
                       d.trust.trusted = false;
                       d.trust.reason = platform::TrustRefusal::notGranted;
                   },
                   {{"paste",
                     {{"backend", "KWin fake input"},
                      {"works", false},
                      {"needs", "login"},
                      {"message", "KWin разрешит нажатия после установки ярлыка помощника и нового входа в сеанс."}}}}},
        DesktopRow{"NoDisplay",
                   [](sim::SimDesktop& d) {
                       d.trust.trusted = false;
                       // The reason alone picks the remedy and the message: the same lack of trust
                       // that asks for a `setting` by default leaves `nothing` to be done here.
                       d.trust.reason = platform::TrustRefusal::noDisplay;
                   },
                   {{"paste",
                     {{"backend", "sim"},
                      {"works", false},
                      {"needs", "nothing"},
                      {"message", "Нет связи с дисплеем, поэтому нажать клавиши за вас не получится."}}}}},
        DesktopRow{"HotkeysOfXwaylandOnly",
                   [](sim::SimDesktop& d) {
                       // An entry that already says it does not work, with the trust intact and no
                       // hotkey refused, comes out word for word.
                       d.report.entries[platform::Capability::hotkeys] = {"X11", false, platform::Remedy::setting,
                                                                          "Назначьте сочетание в настройках."};
                   },
                   {{"hotkeys",
                     {{"backend", "X11"},
                      {"works", false},
                      {"needs", "setting"},
                      {"message", "Назначьте сочетание в настройках."}}}}}),
    RowName{});

TEST_F(Delegate, ListsInputDevicesOnly) {
    start();
    // Filled after the start, so the list has to be read when the command comes. The two devices
    // expected back have a name and a last number above zero; the monitor has 0 and `nameless` has
    // no name. Those kept stay in their order.
    desk.audioDevices.list = {{"alsa_input.usb", "USB-гарнитура", 1},
                              {"speakers.monitor", "Монитор", 0},
                              {"nameless", "", 2},
                              {"vmic", "VirtualMicrophone", 2}};
    const Json expected = {
        {"type", "devices"},
        {"items",
         {{{"uid", "alsa_input.usb"}, {"name", "USB-гарнитура"}}, {{"uid", "vmic"}, {"name", "VirtualMicrophone"}}}},
        {"defaultTitle", "Системный микрофон по умолчанию"}};
    EXPECT_EQ(reply(R"({"type":"list_devices"})"), std::vector<Json>{expected});

    // No devices still gives an answer, with `items` as an empty array and not null or left out,
    // and with the title of the default microphone.
    desk.audioDevices.list.clear();
    const auto empty = reply(R"({"type":"list_devices"})");
    ASSERT_EQ(empty.size(), 1U);
    EXPECT_EQ(empty[0]["items"], Json::array());
    EXPECT_EQ(empty[0]["defaultTitle"], "Системный микрофон по умолчанию");
}

TEST_F(Delegate, IgnoresWhatIsNoCommand) {
    start();
    // Near misses: no type, a type that is not a string, wrong case, a trailing space, a name
    // nobody knows. A command has to match exactly, and one that does not is dropped without an
    // error event.
    for (const char* command : {R"({})", R"({"type":7})", R"({"type":"Permissions"})", R"({"type":"permissions "})",
                                R"({"type":null})", R"({"type":["permissions"]})", R"({"type":"unknown"})"}) {
        EXPECT_TRUE(reply(command).empty()) << command;
    }
    EXPECT_FALSE(desk.loop.stopped());
}

TEST_F(Delegate, RequestAccessibilityShowsThePromptWithoutReply) {
    start();
    EXPECT_TRUE(reply(R"({"type":"request_accessibility"})").empty());
    // Exactly one also shows that the start by itself did not prompt.
    EXPECT_EQ(desk.trust.prompts, 1);
}

// The recent list reaches the tray's menu as the parent sent it.
TEST_F(Delegate, RecentFillsTheTrayMenu) {
    start();
    EXPECT_TRUE(reply(R"({"type":"recent","items":[{"id":4,"text":"четыре"},{"id":2,"text":"два"}]})").empty());
    // Choosing by title proves that the entry is in the menu; the title is built by the same
    // function the tray offers, so the test does not depend on how a long text is shown.
    for (const char* text : {"четыре", "два"}) EXPECT_TRUE(desk.trayIcon.choose(Tray::recentTitle(text))) << text;
    // A new list replaces the old one, so an empty list has to take the earlier entries away.
    EXPECT_TRUE(reply(R"({"type":"recent","items":[]})").empty());
    EXPECT_FALSE(desk.trayIcon.choose(Tray::recentTitle("два")));
}

// Every way out takes the one termination path once and stops the loop.
TEST_F(Delegate, QuitAndTerminationRequestsStopTheLoop) {
    start();
    EXPECT_TRUE(reply(R"({"type":"quit"})").empty());
    EXPECT_TRUE(desk.loop.stopped());

    // A second desktop, since the first loop has already stopped and could not show that the
    // request stops it.
    sim::SimDesktop other;
    sim::SimParentLink otherLink(other.loop);
    AppDelegate app(other.desktop, otherLink, parent);
    app.start();
    other.termination.request();
    // A second request has to be harmless. The loop is not run in between: the request stops it
    // directly, while `quit` arrives through the link.
    other.termination.request();
    EXPECT_TRUE(other.loop.stopped());
}

// Commands already queued behind a `quit` find the helper on its way out: a toggle among them
// would open the microphone after the music was given back.
TEST_F(Delegate, CommandsAfterQuitAreNotActedOn) {
    start();
    EXPECT_TRUE(reply(R"({"type":"quit"})").empty());
    // Both commands would normally have an effect, one on the microphone and one as an event, so
    // the silence and the closed microphone come from the `quit` before them.
    EXPECT_TRUE(reply(R"({"type":"toggle"})").empty());
    EXPECT_TRUE(reply(R"({"type":"permissions"})").empty());
    EXPECT_FALSE(desk.microphone.streaming());
}

TEST_F(Delegate, EndOfInputLogsThenTerminates) {
    start();
    // Drops the lines of the start, so that the comparison at the end sees the closing line alone.
    out.logLines();
    link.closeInput();
    desk.loop.runPending();
    EXPECT_TRUE(desk.loop.stopped());
    EXPECT_EQ(out.logLines(), std::vector<std::string>{"stdin закрыт — главный процесс завершился, выходим"});
}

// Stopped with the delegate, the link hands no line to it afterwards.
TEST(DelegateTeardown, LinesLeftInTheLoopReachNoOne) {
    RecordedParent parent;
    sim::SimDesktop desk;
    sim::SimParentLink link(desk.loop);
    {
        AppDelegate app(desk.desktop, link, parent);
        app.start();
        desk.loop.runPending();
        EXPECT_TRUE(link.reading());
        // Written but deliberately not run: the line is still waiting in the loop when the scope
        // ends and the delegate is destroyed.
        link.write("{\"type\":\"permissions\"}\n");
    }
    EXPECT_FALSE(link.reading());
    parent.events();
    // Now the waiting line gets its turn. If the link still handed it on, it would reach a
    // destroyed delegate; the empty list shows that nobody answered.
    desk.loop.runPending();
    EXPECT_TRUE(parent.events().empty());
}

}  // namespace
