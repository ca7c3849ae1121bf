/*
 * Drives AppDelegate on a simulated desktop and compares what it tells its parent, and what it
 * logs, with the exact expected events. A test first arranges the sim's trust, hotkeys, report or
 * devices, then starts the delegate and sends it commands, mostly by calling handle directly. Work
 * posted to the sim's loop happens only when the test runs that loop, so events are read after
 * runPending. Reading events or log lines also empties them, so each check sees just what came
 * since the last one. The last tests use the real reader thread on a pipe, and therefore poll with
 * a deadline.
 */
#include <gtest/gtest.h>

#include "RowName.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include "AppDelegate.h"
#include "CapturedLog.h"
#include "RecordedParent.h"
#include "platform/sim/SimDesktop.h"

namespace {

// A parent whose end of the pipe stays open: the reader blocks, as with a live parent.
struct ParentPipe {
    // Both stay -1 if the pipe could not be made. Nothing here closes the ends, so a test that
    // wants the end of input closes the write end itself.
    int read = -1;
    int write = -1;
    ParentPipe() {
        int fds[2];
        if (::pipe(fds) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
};

// The desktop member of the sim desktop, where everything works but what `changed` says.
Json desktopMember(const Json& changed = Json::object()) {
    Json member = Json::object();
    for (const char* capability : {"hotkeys", "paste", "clipboard", "focus", "indicator"}) {
        member[capability] = {{"backend", "sim"}, {"works", true}};
    }
    // Replaces whole entries and does not merge inside them, so a changed capability must be given
    // with its backend and all its other members.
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
    return {{"hotkeys", {{"backend", "sim"}, {"works", false}, {"needs", "setting"}, {"message", warning}}}};
}

// The member order matters: the log capture is built first and goes last, while the delegate is
// built last and destroyed first, when the desktop, the parent and the pipe it uses still exist.
class Delegate : public testing::Test {
protected:
    void start() {
        delegate.start();
        // Carries out what start posted, so that the warnings and `ready` have been sent before a
        // test looks for them.
        desk.loop.runPending();
    }
    std::vector<Json> reply(const char* command) {
        // Throws away earlier events, so the result holds only what this command caused.
        parent.events();
        // Bypasses the pipe and its reader thread, which makes the order of commands exact and
        // needs no waiting.
        delegate.handle(Json::parse(command));
        desk.loop.runPending();
        return parent.events();
    }

    CapturedLog out;
    RecordedParent parent;
    sim::SimDesktop desk;
    ParentPipe input;  // never closed while the loop lives: the reader holds the loop
    AppDelegate delegate{desk.desktop, parent, input.read};
};

TEST_F(Delegate, StartsWithOneReadyAndTheStartLine) {
    for (bool trusted : {true, false}) {
        // Each round needs a fresh desktop and delegate, because the trust must be set before
        // start. The parent and the log are shared, and the reads at the end of the round leave
        // them empty for the next.
        sim::SimDesktop local;
        local.trust.trusted = trusted;
        ParentPipe pipe;
        AppDelegate app(local.desktop, parent, pipe.read);
        app.start();
        local.loop.runPending();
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
    // The sim refuses in two ways: a combination in takenByOthers is reported as taken, while one
    // in refusals fails with the given status, which the warning quotes.
    desk.hotkeys.takenByOthers.insert({platform::Key::space, {platform::Modifier::alt}});
    desk.hotkeys.refusals[{platform::Key::space, {platform::Modifier::alt, platform::Modifier::shift}}] = -9878;
    start();
    // Both warnings come first, in the order of the hotkeys, but the report in `ready` has room
    // for one message and carries the first.
    EXPECT_EQ(parent.events(),
              (std::vector<Json>{
                  {{"type", "warning"}, {"message", taken}},
                  {{"type", "warning"}, {"message", refused}},
                  {{"type", "ready"}, {"accessibility", true}, {"desktop", desktopMember(hotkeysRefused(taken))}}}));
    const auto log = out.logLines();
    ASSERT_GE(log.size(), 2U);
    EXPECT_EQ(log[0], "хоткей: " + taken);
    EXPECT_EQ(log[1], "хоткей: " + refused);

    desk.hotkeys.takenByOthers.clear();
    // The first combination is free now, so only the second still warns; an empty config is enough
    // to make the delegate try again.
    EXPECT_EQ(reply(R"({"type":"config","config":{}})"),
              (std::vector<Json>{{{"type", "warning"}, {"message", refused}}}));
    desk.hotkeys.refusals.clear();
    EXPECT_TRUE(reply(R"({"type":"suspend_hotkeys"})").empty());
    EXPECT_FALSE(desk.hotkeys.registered(1));
    // A config message without a config member also ends the suspension and brings both hotkeys
    // back.
    EXPECT_TRUE(reply(R"({"type":"config"})").empty());
    EXPECT_TRUE(desk.hotkeys.registered(1));
    EXPECT_TRUE(desk.hotkeys.registered(2));
}

// The report's hotkeys follow the registrations: refused at start or in the desktop's late answer,
// they do not work until a `config` makes them; the first refused one's warning is the message.
struct HotkeyReportRow {
    const char* name;
    // Empty in the rows where the registration succeeds at first and the refusal comes later.
    std::function<void(sim::SimDesktop&)> beforeStart;
    // The hotkey's ID with the reason: 1 is Alt+Space and 2 is Alt+Shift+Space.
    std::optional<std::pair<std::uint32_t, platform::HotkeyRefusal>> late;
    std::string warning;
};

class HotkeyReport : public Delegate, public testing::WithParamInterface<HotkeyReportRow> {};

TEST_P(HotkeyReport, SaysTheRefusalUntilAConfigRegistersThemAgain) {
    const auto& row = GetParam();
    // A row's nullptr makes an empty std::function, and calling that would throw.
    if (row.beforeStart) row.beforeStart(desk);
    start();
    // Comes after start because the desktop answers a registration already made; the next
    // runPending lets the delegate take the answer in.
    if (row.late) desk.hotkeys.answerLate(row.late->first, row.late->second, "");
    desk.loop.runPending();
    EXPECT_EQ(reply(R"({"type":"permissions"})"),
              (std::vector<Json>{{{"type", "permissions"},
                                  {"accessibility", true},
                                  {"desktop", desktopMember(hotkeysRefused(row.warning))}}}));
    // Lifts the sim's refusals without telling the delegate, so the report can change only through
    // the config that follows.
    desk.hotkeys.takenByOthers.clear();
    desk.hotkeys.refusals.clear();
    EXPECT_TRUE(reply(R"({"type":"config","config":{}})").empty());
    EXPECT_EQ(reply(R"({"type":"permissions"})"),
              (std::vector<Json>{{{"type", "permissions"}, {"accessibility", true}, {"desktop", desktopMember()}}}));
}

constexpr platform::Modifiers altShift{platform::Modifier::alt, platform::Modifier::shift};

INSTANTIATE_TEST_SUITE_P(
    Table, HotkeyReport,
    testing::Values(
        HotkeyReportRow{"Taken",
                        [](sim::SimDesktop& d) {
                            d.hotkeys.takenByOthers.insert({platform::Key::space, altShift});
                        },
                        std::nullopt,
                        "Сочетание Alt+Shift+Пробел уже занято другим приложением или системой. Выберите другое в "
                        "настройках."},
        HotkeyReportRow{"FailedBothTheFirstSaid",
                        [](sim::SimDesktop& d) {
                            // The second hotkey's refusal is entered first on purpose. The
                            // expected message still quotes -7, the status of Alt+Space, so the
                            // order of the hotkeys decides and not the order of entry here.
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
    // The entry says there is no display while a taken combination adds a refusal of its own. The
    // expected report keeps the display's message, since choosing another combination would not
    // help there.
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
    // Counting calls shows what the final state cannot: a hotkey released and registered again
    // would look the same afterwards.
    const auto calls = [this] { return std::pair{desk.hotkeys.registerCalls, desk.hotkeys.unregisterCalls}; };
    const auto before = calls();
    EXPECT_TRUE(reply(R"({"type":"config","config":{"sounds":false,"format":"m4a"}})").empty());
    // Spells out the combination the first hotkey already has, so being named in a config is not
    // in itself a reason to register it again.
    EXPECT_TRUE(reply(R"({"type":"config","config":{"recordHotkey":{"keyCode":49,"carbonModifiers":2048}}})").empty());
    EXPECT_EQ(calls(), before);

    // These codes give Control+K, which differs from the current combination. Exactly one release
    // and one registration follow, so the second hotkey keeps its grab.
    EXPECT_TRUE(reply(R"({"type":"config","config":{"recordHotkey":{"keyCode":40,"carbonModifiers":4096}}})").empty());
    EXPECT_EQ(calls(), std::pair(before.first + 1, before.second + 1));
    EXPECT_EQ(desk.hotkeys.registered(1),
              std::make_optional(std::pair{platform::Key::k, platform::Modifiers{platform::Modifier::control}}));
}

TEST_F(Delegate, AnswersPermissionsAtTheTimeAsked) {
    start();
    // Changed after start, so an answer remembered from `ready` would be wrong here.
    desk.trust.trusted = false;
    EXPECT_EQ(reply(R"({"type":"permissions"})"),
              (std::vector<Json>{
                  {{"type", "permissions"}, {"accessibility", false}, {"desktop", desktopMember(noSyntheticInput)}}}));
    desk.trust.trusted = true;
    EXPECT_EQ(reply(R"({"type":"permissions","extra":1})"),
              (std::vector<Json>{{{"type", "permissions"}, {"accessibility", true}, {"desktop", desktopMember()}}}));
}

struct DesktopRow {
    const char* name;
    std::function<void(sim::SimDesktop&)> arrange;
    Json changed;  // the desktop member's entries that differ from the all-working sim desktop's
};

class DesktopReport : public testing::TestWithParam<DesktopRow> {};

// What the desktop layer found at start passes through as it is; the paste follows the trust.
TEST_P(DesktopReport, SaysWhatWorksAndWhatToDo) {
    CapturedLog out;
    RecordedParent parent;
    sim::SimDesktop desk;
    ParentPipe pipe;
    AppDelegate delegate(desk.desktop, parent, pipe.read);
    // Must come before start, so that the delegate meets the arranged desktop from its first look.
    GetParam().arrange(desk);
    delegate.start();
    desk.loop.runPending();
    // Drops `ready` and any warnings, so that index 0 below is the answer to the command.
    parent.events();
    // The loop is not run after this: the answer is sent within handle itself.
    delegate.handle(Json::parse(R"({"type":"permissions"})"));
    EXPECT_EQ(parent.events().at(0).at("desktop"), desktopMember(GetParam().changed));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DesktopReport,
    testing::Values(
        DesktopRow{"AllWorking", [](sim::SimDesktop&) {}, Json::object()},
        DesktopRow{"KWinBeforeANewLogin",
                   [](sim::SimDesktop& d) {
                       // The layer calls the paste working, yet the trust refuses it. The expected
                       // entry keeps this backend's name, while works, needs and the message come
                       // from the refusal.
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
                       // The reason picks the remedy: noDisplay gives "nothing", where notGranted
                       // gives "login" and the sim's default refusal gives "setting".
                       d.trust.trusted = false;
                       d.trust.reason = platform::TrustRefusal::noDisplay;
                   },
                   {{"paste",
                     {{"backend", "sim"},
                      {"works", false},
                      {"needs", "nothing"},
                      {"message", "Нет связи с дисплеем, поэтому нажать клавиши за вас не получится."}}}}},
        DesktopRow{"HotkeysOfXwaylandOnly",
                   [](sim::SimDesktop& d) {
                       // No registration is refused here, so the entry must reach the parent
                       // exactly as the layer wrote it.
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
    // Two of the four are left out: the monitor, whose last number is 0, and the device with an
    // empty name, although its number is 2.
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

    // With no devices the answer still comes, with an empty array and the default title, so the
    // parent always has something to show.
    desk.audioDevices.list.clear();
    const auto empty = reply(R"({"type":"list_devices"})");
    ASSERT_EQ(empty.size(), 1U);
    EXPECT_EQ(empty[0]["items"], Json::array());
    EXPECT_EQ(empty[0]["defaultTitle"], "Системный микрофон по умолчанию");
}

TEST_F(Delegate, IgnoresWhatIsNoCommand) {
    start();
    // The type is matched exactly: another case or a trailing space makes it unknown. A missing
    // type or one that is not a string must be passed over without an exception.
    for (const char* command : {R"({})", R"({"type":7})", R"({"type":"Permissions"})", R"({"type":"permissions "})",
                                R"({"type":null})", R"({"type":["permissions"]})", R"({"type":"unknown"})"}) {
        EXPECT_TRUE(reply(command).empty()) << command;
    }
    EXPECT_FALSE(desk.loop.stopped());
}

TEST_F(Delegate, RequestAccessibilityShowsThePromptWithoutReply) {
    start();
    EXPECT_TRUE(reply(R"({"type":"request_accessibility"})").empty());
    EXPECT_EQ(desk.trust.prompts, 1);
}

struct RecentRow {
    const char* name;
    const char* command;
    std::vector<RecentItem> items;
};

class RecentList : public testing::TestWithParam<RecentRow> {};

TEST_P(RecentList, KeepsTextsInOrder) {
    EXPECT_EQ(AppDelegate::recentItems(Json::parse(GetParam().command)), GetParam().items);
}

// One item that is not an object discards the whole list, while an object with a missing, empty or
// non-string text loses only itself. An ID that is not an integer becomes 0, as "7" and 1.5 do,
// and -3 is kept.
INSTANTIATE_TEST_SUITE_P(
    Table, RecentList,
    testing::Values(
        RecentRow{"NoItems", R"({"type":"recent"})", {}},
        RecentRow{"NotAnArray", R"({"items":{"id":1,"text":"a"}})", {}},
        RecentRow{"NotAllObjects", R"({"items":[{"id":1,"text":"a"},"b"]})", {}},
        RecentRow{
            "EmptyTextsSkipped",
            R"({"items":[{"id":1,"text":""},{"id":2,"text":"два"},{"id":3},{"id":4,"text":5},{"id":5,"text":"пять"}]})",
            {{2, "два"}, {5, "пять"}}},
        RecentRow{"IdDefaultsToZero",
                  R"({"items":[{"text":"a"},{"id":"7","text":"b"},{"id":1.5,"text":"c"},{"id":-3,"text":"d"}]})",
                  {{0, "a"}, {0, "b"}, {0, "c"}, {-3, "d"}}},
        RecentRow{"AllEmptyEmptiesTheList", R"({"items":[{"id":1,"text":""}]})", {}}),
    RowName{});

// Every way out takes the one termination path once and stops the loop.
TEST_F(Delegate, QuitAndTerminationRequestsStopTheLoop) {
    start();
    EXPECT_TRUE(reply(R"({"type":"quit"})").empty());
    EXPECT_TRUE(desk.loop.stopped());

    // A second desktop is needed because the first one's loop has already stopped.
    sim::SimDesktop other;
    ParentPipe pipe;
    AppDelegate app(other.desktop, parent, pipe.read);
    app.start();
    other.termination.request();
    // Asking twice must do no harm. The loop is never run here, so the request itself has to stop
    // it.
    other.termination.request();
    EXPECT_TRUE(other.loop.stopped());
}

// Commands already queued behind a `quit` find the helper on its way out: a toggle among them
// would open the microphone after the music was given back.
TEST_F(Delegate, CommandsAfterQuitAreNotActedOn) {
    start();
    EXPECT_TRUE(reply(R"({"type":"quit"})").empty());
    EXPECT_TRUE(reply(R"({"type":"toggle"})").empty());
    EXPECT_TRUE(reply(R"({"type":"permissions"})").empty());
    EXPECT_FALSE(desk.microphone.streaming());
}

TEST_F(Delegate, EndOfInputLogsThenTerminates) {
    sim::SimDesktop local;
    ParentPipe pipe;
    AppDelegate app(local.desktop, parent, pipe.read);
    app.start();
    // Empties the log of the start line, so that the last check sees only what the end of input
    // wrote.
    out.logLines();
    ::close(pipe.write);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The reader notices the closed pipe on its own thread and at its own time, so the loop is run
    // again and again until its message arrives, for 20 seconds at most.
    while (!local.loop.stopped() && std::chrono::steady_clock::now() < giveUp) {
        local.loop.runPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(local.loop.stopped());
    EXPECT_EQ(out.logLines(), std::vector<std::string>{"stdin закрыт — главный процесс завершился, выходим"});
}

// Polls `done` for up to 20 s; false if it never came true.
template <typename Done>
bool eventually(Done done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is tried before the clock is read, so it runs at least once. It may do work of
    // its own, as the caller that runs the loop in it does.
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct TeardownRow {
    const char* name;
    bool loopRuns;  // false: the helper takes no commands, and its reader is held back for room
};

class TeardownWhileTheParentWrites : public testing::TestWithParam<TeardownRow> {};

// The reader posts every command into the loop, so it must be gone before the loop is, though
// the parent goes on writing: waiting for input or waiting for room.
TEST_P(TeardownWhileTheParentWrites, NothingReadsThePipeOnceTheLoopIsGone) {
    // Writing to a pipe nobody reads would otherwise kill the test process; ignored, the signal
    // leaves write to fail with EPIPE, which the end of the test checks.
    const auto oldPipeHandler = std::signal(SIGPIPE, SIG_IGN);
    CapturedLog out;
    RecordedParent parent;
    ParentPipe input;
    ::fcntl(input.write, F_SETFL, O_NONBLOCK);  // a full pipe must not stop the writer
    std::atomic<bool> tornDown{false};
    std::atomic<int> writesAfter{0};
    // While the test itself runs the loop, one command is enough: a stream of them, each handled
    // slower than the next arrives on a loaded machine, would keep runPending from ever returning.
    std::atomic<bool> testRunsLoop{GetParam().loopRuns};
    std::thread writer([&] {
        const std::string line = "{\"type\":\"permissions\"}\n";
        // Goes on for 200 writes after the teardown, at least 20 ms with the pause of 100
        // microseconds. A reader that outlived the loop would take these lines and post them into
        // a destroyed object.
        while (writesAfter < 200) {
            (void)!::write(input.write, line.data(), line.size());
            if (tornDown) ++writesAfter;
            while (testRunsLoop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Before the teardown the row without a running loop writes at full speed, to fill the
            // pipe; otherwise the pause keeps the writer from spinning.
            if (GetParam().loopRuns || tornDown) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    {
        // The block's end is the teardown under test: the delegate goes first and then the desktop
        // with its loop, while the writer keeps writing.
        sim::SimDesktop local;
        AppDelegate app(local.desktop, parent, input.read);
        app.start();
        if (GetParam().loopRuns) {
            EXPECT_TRUE(eventually([&] {
                local.loop.runPending();
                const auto types = parent.eventTypes();
                return std::find(types.begin(), types.end(), "permissions") != types.end();
            }));
            // Lets the writer loose only now that the test no longer runs the loop, so commands
            // stream in during the teardown.
            testRunsLoop = false;
        } else {
            EXPECT_TRUE(eventually([&] {
                int unread = 0;
                ::ioctl(input.read, FIONREAD, &unread);
                // Nobody runs the loop, so the reader stops taking input and the pipe fills. With
                // a usual capacity of 65536 the unread bytes must pass 61440; the slack of 4096
                // allows for space that whole lines leave unused.
                return unread > ::fcntl(input.read, F_GETPIPE_SZ) - 4096;
            }));
        }
    }
    tornDown = true;
    // Joined before the ends are closed, so the writer never uses a descriptor that has been
    // closed or given to something else.
    writer.join();
    // With no thread left inside a read of it, closing our end closes the pipe for the parent.
    ::close(input.read);
    EXPECT_EQ(::write(input.write, "\n", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(input.write);
    std::signal(SIGPIPE, oldPipeHandler);
}

INSTANTIATE_TEST_SUITE_P(Table, TeardownWhileTheParentWrites,
                         testing::Values(TeardownRow{"ReaderWaitingForInput", true},
                                         TeardownRow{"ReaderHeldBackForRoom", false}),
                         RowName{});

}  // namespace
