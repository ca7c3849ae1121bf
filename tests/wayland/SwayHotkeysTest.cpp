// The hotkeys on sway, against a sway of the tests' own: what they bind and unbind, which press
// they report, when a combination is taken, and a sway that goes away.
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CapturedLog.h"
#include "FakeSway.h"
#include "platform/linux/wayland/SwayHotkeys.h"

using linuxlayer::SwayHotkeys;
using linuxlayer::SwayIpc;
using platform::HotkeyRefusal;
using platform::Key;
using platform::Modifier;
namespace swayipc = linuxlayer::swayipc;

namespace {

// The command a binding carries, which is what ties a press event back to its hotkey: with pid
// 812, ref 3 gives "nop dictation-hotkey-812-3". SwayHotkeys runs inside the test process, so the
// pid here is the one it writes.
std::string tag(platform::HotkeyRef ref) {
    return "nop dictation-hotkey-" + std::to_string(::getpid()) + "-" + std::to_string(ref);
}

// Builds the body of a binding event. Only the command varies; the mask and code stay those of
// Alt+Space whichever hotkey is meant, so presses can be told apart by the command alone.
nlohmann::json fired(const std::string& command) {
    return {{"change", "run"}, {"binding", {{"command", command}, {"event_state_mask", {"Mod1"}}, {"input_code", 65}}}};
}

class SwayHotkeysTest : public ::testing::Test {
protected:
    // The order matters: the socket has to be up before the client takes its path, and the client
    // is destroyed before the server.
    FakeSway sway;
    SwayIpc ipc{sway.path()};
};

}  // namespace

// Held by pointer so that the destructor can run before the commands are read. The codes are the
// kernel's key numbers plus 8, as in X keymaps: space is 57 and becomes 65, d is 32 and becomes
// 40.
TEST_F(SwayHotkeysTest, BindsByKeyCodeToATaggedNopAndUnbindsOnReleaseAndAtExit) {
    auto hotkeys = std::make_unique<SwayHotkeys>(ipc);
    const auto record = hotkeys->registerHotkey(1, Key::space, {Modifier::alt});
    const auto history = hotkeys->registerHotkey(2, Key::d, {Modifier::control, Modifier::shift, Modifier::super});
    ASSERT_TRUE(record);
    ASSERT_TRUE(history);
    hotkeys->unregisterHotkey(record.value());
    hotkeys->unregisterHotkey(record.value());  // released already: ignored
    // Destruction unbinds what is still held, here the second hotkey, which makes its unbindcode
    // the last command.
    hotkeys.reset();
    EXPECT_EQ(sway.commands(), (std::vector<std::string>{
                                   "bindcode --no-repeat Mod1+65 " + tag(record.value()),
                                   "bindcode --no-repeat Ctrl+Shift+Mod4+40 " + tag(history.value()),
                                   "unbindcode --no-repeat Mod1+65",
                                   "unbindcode --no-repeat Ctrl+Shift+Mod4+40",
                               }));
}

// Ids 7 and 9 are the caller's own, while the tag carries the ref that registration returned; the
// callback has to map one to the other.
TEST_F(SwayHotkeysTest, APressIsReportedWithTheIdOfItsBinding) {
    SwayHotkeys hotkeys(ipc);
    std::vector<std::uint32_t> pressed;
    hotkeys.onPress([&](std::uint32_t id) { pressed.push_back(id); });
    const auto record = hotkeys.registerHotkey(7, Key::space, {Modifier::alt});
    const auto history = hotkeys.registerHotkey(9, Key::space, {Modifier::alt, Modifier::shift});
    ASSERT_TRUE(record && history);
    sway.sendEvent(swayipc::kBindingEvent, fired("exec foot"));  // the user's own binding
    sway.sendEvent(swayipc::kWorkspaceEvent, {{"change", "focus"}});
    // The right ref under another pid: a binding made by a different process, which must not count
    // as a press here.
    sway.sendEvent(swayipc::kBindingEvent, fired("nop dictation-hotkey-1-" + std::to_string(history.value())));
    sway.sendEvent(swayipc::kBindingEvent, fired(tag(history.value())));
    sway.sendEvent(swayipc::kBindingEvent, fired(tag(record.value())));
    // One connection delivers events in the order sent, so when the second wanted press arrives
    // the three events before them have been read too. The exact comparison then shows they
    // reported nothing.
    ASSERT_TRUE(runLoopUntil([&] { return pressed.size() >= 2; }));
    EXPECT_EQ(pressed, (std::vector<std::uint32_t>{9, 7}));
}

TEST_F(SwayHotkeysTest, TakenWhereTheUsersConfigurationOrAnotherIdHoldsItFailedWhereSwayRefuses) {
    // Two spellings to see through: the variable $mod stands for Mod4, and the key is given by its
    // symbol, Return or space, while the hotkeys bind by code.
    sway.setConfig("set $mod Mod4\nbindsym $mod+Return exec foot\nbindsym Mod1+space exec wofi\n");
    // Matching is by prefix, so this catches whatever key follows Alt+Shift and leaves Ctrl+65
    // accepted.
    sway.refuse("bindcode --no-repeat Mod1+Shift+", "Invalid bindcode command");
    SwayHotkeys hotkeys(ipc);
    const auto users = hotkeys.registerHotkey(1, Key::space, {Modifier::alt});
    const auto usersByVariable = hotkeys.registerHotkey(2, Key::enter, {Modifier::super});
    const auto free = hotkeys.registerHotkey(3, Key::space, {Modifier::control});
    // The same combination as the line above under another id. It is turned down without a command
    // to sway and without using up a ref, which is why the next attempt carries the ref one above
    // the free one's.
    const auto ours = hotkeys.registerHotkey(4, Key::space, {Modifier::control});
    const auto refused = hotkeys.registerHotkey(5, Key::space, {Modifier::alt, Modifier::shift});
    ASSERT_FALSE(users);
    EXPECT_EQ(users.reason().kind, HotkeyRefusal::Kind::taken);
    ASSERT_FALSE(usersByVariable);
    EXPECT_EQ(usersByVariable.reason().kind, HotkeyRefusal::Kind::taken);
    ASSERT_TRUE(free);
    ASSERT_FALSE(ours);
    EXPECT_EQ(ours.reason().kind, HotkeyRefusal::Kind::taken);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.reason().kind, HotkeyRefusal::Kind::failed);
    EXPECT_EQ(refused.reason().status, platform::HotkeyStatus::refused);
    // Nothing was bound over the user's bindings, which sway would have replaced in silence.
    EXPECT_EQ(sway.commands(),
              (std::vector<std::string>{"bindcode --no-repeat Ctrl+65 " + tag(free.value()),
                                        "bindcode --no-repeat Mod1+Shift+65 " + tag(free.value() + 1)}));
}

TEST_F(SwayHotkeysTest, AReloadBindsOursAgainUnlessTheUserNowBindsTheCombination) {
    SwayHotkeys hotkeys(ipc);
    const auto record = hotkeys.registerHotkey(1, Key::space, {Modifier::alt});
    const auto history = hotkeys.registerHotkey(2, Key::space, {Modifier::alt, Modifier::shift});
    ASSERT_TRUE(record && history);
    // Changed before the event goes out, since the reload is what makes the hotkeys look at the
    // configuration again.
    sway.setConfig("bindsym Mod1+Shift+space exec foot\n");
    sway.sendEvent(swayipc::kWorkspaceEvent, {{"change", "reload"}});
    // Two binds from registration plus one after the reload make three. Alt+Space comes back under
    // its old ref, so the caller's handle stays valid; Alt+Shift+Space is left to the user.
    ASSERT_TRUE(runLoopUntil([&] { return sway.commands().size() >= 3; }));
    EXPECT_EQ(sway.commands().back(), "bindcode --no-repeat Mod1+65 " + tag(record.value()));
    hotkeys.unregisterHotkey(history.value());  // no longer ours: nothing to unbind
    // An unbindcode here would have hit the combination the user now holds.
    EXPECT_EQ(sway.commands().size(), 3u);
}

TEST_F(SwayHotkeysTest, ASwayGoneIsSaidOnceAndRefusesWithoutDisplay) {
    CapturedLog log;
    SwayHotkeys hotkeys(ipc);
    ASSERT_TRUE(hotkeys.registerHotkey(1, Key::space, {Modifier::alt}));
    sway.vanish();
    // The client learns of the closed socket on Qt's loop, so the loop has to run before the next
    // registration can be refused as gone.
    ASSERT_TRUE(runLoopUntil([&] { return !ipc.usable(); }));
    const auto afterwards = hotkeys.registerHotkey(2, Key::space, {Modifier::control});
    ASSERT_FALSE(afterwards);
    EXPECT_EQ(afterwards.reason().kind, HotkeyRefusal::Kind::failed);
    EXPECT_EQ(afterwards.reason().status, platform::HotkeyStatus::gone);
    const auto lines = log.logLines();
    // One line covers both the loss of the connection and the registration refused after it.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("связь с sway закрыта"), std::string::npos) << lines[0];
}
