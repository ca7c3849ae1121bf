// Sway's message framing, the reading of a user's configuration, and the IPC client against a
// sway of the tests' own.
#include <gtest/gtest.h>

#include "CapturedLog.h"
#include "FakeSway.h"
#include "platform/linux/wayland/SwayHotkeysConfig.h"
#include "platform/linux/wayland/SwayIpc.h"

using linuxlayer::SwayCombination;
using linuxlayer::SwayIpc;
namespace swayipc = linuxlayer::swayipc;
namespace swaymod = linuxlayer::swaymod;

TEST(SwayFraming, AFrameIsTheMagicTheLengthTheTypeAndThePayload) {
    // The length counts the payload alone: ["x"] is 5 bytes, without the 14 of the header (6 of
    // magic, 4 of length, 4 of type).
    const std::uint32_t length = 5;
    const std::uint32_t type = swayipc::getConfig;
    std::string expected = "i3-ipc";
    // Both numbers go in as they lie in memory, that is, in the machine's own byte order.
    expected.append(reinterpret_cast<const char*>(&length), 4).append(reinterpret_cast<const char*>(&type), 4);
    EXPECT_EQ(swayipc::frame(swayipc::getConfig, "[\"x\"]").substr(0, 14), expected);
    EXPECT_EQ(swayipc::frame(swayipc::getConfig, "[\"x\"]").substr(14), "[\"x\"]");
}

TEST(SwayFraming, TheReaderGivesWholeMessagesHoweverTheBytesArrive) {
    // The first frame is 14 + 7 = 21 bytes and the second 14, a header with no payload, 35
    // together.
    const auto bytes = swayipc::frame(swayipc::kBindingEvent, "{\"a\":1}") + swayipc::frame(swayipc::runCommand, "");
    // Single bytes split every field. In chunks of 5 the fifth, bytes 20 to 24, holds the end of
    // the first frame and the start of the second. The whole at once completes two messages in one
    // append.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{5}, bytes.size()}) {
        swayipc::FrameReader reader;
        std::vector<swayipc::Message> messages;
        for (std::size_t at = 0; at < bytes.size(); at += chunk) {
            // One append may complete several messages or none, so next() is called until it has
            // nothing more to give.
            reader.append(bytes.data() + at, std::min(chunk, bytes.size() - at));
            while (auto message = reader.next()) messages.push_back(*message);
        }
        ASSERT_EQ(messages.size(), 2u) << "chunks of " << chunk;
        EXPECT_EQ(messages[0].type, swayipc::kBindingEvent);
        EXPECT_EQ(messages[0].payload, "{\"a\":1}");
        EXPECT_EQ(messages[1].type, swayipc::runCommand);
        EXPECT_EQ(messages[1].payload, "");
        EXPECT_FALSE(reader.broken());
    }
}

TEST(SwayFraming, AStreamOutOfStepIsBroken) {
    // The largest length the field can hold. Only the header follows, so the reader has to reject
    // the length itself and not wait for a payload.
    const std::uint32_t huge = 0xffffffffu;
    std::string oversized = "i3-ipc";
    oversized.append(reinterpret_cast<const char*>(&huge), 4).append(4, '\0');
    // The size 14 is passed because the text contains zero bytes; without it the string would end
    // after "i3-ipd", too short for a header.
    for (const std::string& bytes : {std::string("i3-ipd\0\0\0\0\0\0\0\0", 14), oversized}) {
        swayipc::FrameReader reader;
        reader.append(bytes.data(), bytes.size());
        EXPECT_FALSE(reader.next());
        // An empty next() alone could also mean that more bytes are needed; broken() tells the two
        // apart.
        EXPECT_TRUE(reader.broken());
    }
}

TEST(SwayUserConfig, TellsTheBindingsThatFireOnTheCombination) {
    // The key code, the modifiers and the key's symbols: a bindcode line is matched by the first,
    // a bindsym line by the last, and both need the modifiers.
    const SwayCombination altSpace{65, swaymod::alt, {0x20}};  // XK_space
    const SwayCombination ctrlAltSpace{65, swaymod::ctrl | swaymod::alt, {0x20}};
    const struct {
        const char* config;
        const SwayCombination& combination;
        bool binds;
    } cases[] = {
        {"bindsym Mod1+space exec foot", altSpace, true},
        {"bindsym Alt+SPACE exec foot", altSpace, true},
        {"bindcode Mod1+65 exec foot", altSpace, true},
        {"bindcode --no-repeat --locked Mod1+65 exec foot", altSpace, true},
        {"bindsym --to-code Mod1+space exec foot", altSpace, true},
        {"bindsym ctrl+alt+space exec foot", ctrlAltSpace, true},
        {"set $mod Mod1\nbindsym $mod+space exec foot", altSpace, true},
        {"set $m Mod4\nset $mod Mod1\nbindsym $mod+space exec foot", altSpace, true},
        {"bindsym {\n  Mod1+space exec foot\n}", altSpace, true},
        {"bindsym Mod1+space \\\n    exec foot", altSpace, true},
        {"mode \"default\" bindsym Mod1+space exec foot", altSpace, true},
        {"bindsym Mod1+Shift+space exec foot", altSpace, false},
        {"bindsym Mod1+space exec foot", ctrlAltSpace, false},
        {"bindcode Mod1+66 exec foot", altSpace, false},
        {"bindsym --release Mod1+space exec foot", altSpace, false},
        {"bindsym --whole-window Mod1+button1 exec foot", altSpace, false},
        {"bindsym Mod1+space+a exec foot", altSpace, false},
        {"# bindsym Mod1+space exec foot", altSpace, false},
        {"mode \"resize\" {\n  bindsym Mod1+space mode default\n}", altSpace, false},
        {"bindsym Mod1+space", altSpace, false},
        {"", altSpace, false},
    };
    // Modifiers must match exactly, neither more nor fewer. A variable's name must be matched
    // whole: replacing $m inside $mod would leave "Mod4od". Bindings on release, in a mode other
    // than the default, with a second key or without a command do not count.
    for (const auto& c : cases) {
        EXPECT_EQ(linuxlayer::swayConfigBinds(c.config, c.combination), c.binds) << c.config;
    }
}

TEST(SwayIpcClient, RequestsAreAnsweredAndEventsReachTheSubscriber) {
    FakeSway sway;
    // Set before the client asks, since the reply to getConfig carries this text.
    sway.setConfig("output * bg #000000 solid_color");
    SwayIpc ipc(sway.path());
    ASSERT_TRUE(ipc.usable());
    const auto config = ipc.request(swayipc::getConfig);
    ASSERT_TRUE(config);
    EXPECT_EQ((*config)["config"], "output * bg #000000 solid_color");
    std::vector<std::pair<std::uint32_t, nlohmann::json>> events;
    // The handler gets the body by reference and stores a copy, which is still there when the loop
    // has returned.
    ASSERT_TRUE(ipc.subscribe(
        {"binding"}, [&](std::uint32_t type, const nlohmann::json& body) { events.emplace_back(type, body); }));
    sway.sendEvent(swayipc::kBindingEvent, {{"change", "run"}});
    // The handler runs from the loop, not inside sendEvent, so the event has to be waited for.
    ASSERT_TRUE(runLoopUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events[0].first, swayipc::kBindingEvent);
    EXPECT_EQ(events[0].second["change"], "run");
}

TEST(SwayIpcClient, WithoutSwayItIsUnusable) {
    // Construction itself does not fail when there is no socket; the state shows in usable(), and
    // requests come back empty.
    SwayIpc ipc("/nonexistent/sway-ipc.sock");
    EXPECT_FALSE(ipc.usable());
    EXPECT_FALSE(ipc.request(swayipc::getVersion));
}

TEST(SwayIpcClient, ABrokenEventStreamClosesTheClientOnceAndForGood) {
    CapturedLog log;
    FakeSway sway;
    SwayIpc ipc(sway.path());
    int events = 0;
    ASSERT_TRUE(ipc.subscribe({"binding"}, [&](std::uint32_t, const nlohmann::json&) { ++events; }));
    // 18 bytes, more than a header, and they do not begin with the magic, so the reader cannot
    // take them for an unfinished frame.
    sway.sendRaw("not a frame at all");
    ASSERT_TRUE(runLoopUntil([&] { return !ipc.usable(); }));
    EXPECT_FALSE(ipc.request(swayipc::getVersion));
    EXPECT_EQ(events, 0);
    const auto lines = log.logLines();
    // The refused request after the break adds no second line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("поток событий испорчен"), std::string::npos) << lines[0];
}
