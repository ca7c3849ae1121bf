// The triggers the desktop portal is asked for, each position named by what it types in the
// user's layouts, and whether the portal's words for the trigger a shortcut got name the same one.
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "LayoutKeymap.h"

#include "platform/linux/dbus/PortalTriggers.h"

namespace {

using linuxlayer::portalTrigger;
using linuxlayer::sameTrigger;
using platform::Key;
using platform::Modifier;
using platform::Modifiers;

struct TriggerRow {
    const char* layouts;
    Key key;
    Modifiers modifiers;
    std::optional<std::string> trigger;
};

const TriggerRow kTriggers[] = {
    {"us", Key::space, {Modifier::alt}, "ALT+space"},
    {"us", Key::space, {Modifier::alt, Modifier::shift}, "ALT+SHIFT+space"},
    {"us", Key::d, {Modifier::super, Modifier::alt, Modifier::control}, "CTRL+ALT+LOGO+d"},
    {"us", Key::digit1, {Modifier::control}, "CTRL+1"},
    {"us", Key::comma, {Modifier::alt}, "ALT+comma"},
    {"us", Key::f5, {}, "F5"},
    {"us", Key::enter, {Modifier::alt}, "ALT+Return"},
    {"us", Key::keypad1, {Modifier::alt}, "ALT+KP_End"},
    {"us", Key::volumeUp, {}, "XF86AudioRaiseVolume"},
    {"de", Key::y, {Modifier::alt}, "ALT+z"},
    {"de", Key::semicolon, {Modifier::alt}, "ALT+odiaeresis"},
    {"fr", Key::q, {Modifier::alt}, "ALT+a"},
    // Latin letters while a Cyrillic group comes first; Cyrillic ones where none is Latin.
    {"ru,us", Key::q, {Modifier::alt}, "ALT+q"},
    {"ru", Key::q, {Modifier::alt}, "ALT+Cyrillic_shorti"},
};

TEST(PortalTriggers, NameThePositionByWhatItTypes) {
    for (const auto& row : kTriggers) {
        SCOPED_TRACE(std::string(row.layouts) + " " + std::to_string(static_cast<int>(row.key)));
        EXPECT_EQ(portalTrigger(layoutKeymap(row.layouts).get(), row.key, row.modifiers), row.trigger);
    }
}

TEST(PortalTriggers, NothingWithoutAKeymap) {
    EXPECT_EQ(portalTrigger(nullptr, Key::space, {Modifier::alt}), std::nullopt);
}

struct DescriptionRow {
    const char* description;
    const char* trigger;
    bool same;
};

const DescriptionRow kDescriptions[] = {
    {"ALT+space", "ALT+space", true},
    {"Alt+Space", "ALT+space", true},  // Qt's and GTK's words
    {"Ctrl+Alt+D", "CTRL+ALT+d", true},
    {"Alt+Ctrl+D", "CTRL+ALT+d", true},  // any order
    {"Control+Shift+Return", "CTRL+SHIFT+Return", true},
    {"Meta+D", "LOGO+d", true},  // KDE's name for the Super key
    {"Super+D", "LOGO+d", true},
    {"Alt+Ö", "ALT+odiaeresis", true},  // named by the character it types
    {"Ctrl++", "CTRL+plus", true},
    {"Alt+F5", "ALT+F5", true},
    {"Ctrl+Alt+D", "ALT+d", false},  // a modifier more
    {"Alt+E", "ALT+d", false},       // another key
    {"Alt+Shift+Space", "ALT+space", false},
    {"", "ALT+space", false},                   // none
    {"Alt+Space, Meta+X", "ALT+space", false},  // several
    {"Hyper+Space", "ALT+space", false},        // unreadable
};

TEST(PortalTriggers, TellWhetherTheDescribedTriggerIsTheOneAsked) {
    for (const auto& row : kDescriptions) {
        SCOPED_TRACE(std::string(row.description) + " / " + row.trigger);
        EXPECT_EQ(sameTrigger(row.description, row.trigger), row.same);
    }
}

}  // namespace
