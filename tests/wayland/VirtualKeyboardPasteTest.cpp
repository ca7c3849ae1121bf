// The virtual keyboard's keymap and keys, and its choice of shortcut from sway's tree.
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>
#include <nlohmann/json.hpp>

#include "RowName.h"
#include "platform/linux/wayland/PasteKeymap.h"
#include "platform/linux/wayland/VirtualKeyboardPaste.h"

namespace {

// Layout and variant may be comma-separated lists, paired by position. The expected key is the
// kernel's number, without the 8 that xkb adds.
struct KeymapRow {
    std::string name;
    std::string layout;
    std::string variant;
    std::uint32_t v;  // the key that types "v" in the keymap we upload
};

class PasteKeymapTable : public testing::TestWithParam<KeymapRow> {};

// The keymap as the compositor and the program will read it back from its text.
std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> readBack(const std::string& text) {
    // One context serves every call. Text that does not compile gives a null keymap, which the
    // caller has to check before using it.
    static const std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(
        xkb_context_new(XKB_CONTEXT_NO_FLAGS), &xkb_context_unref);
    return {
        xkb_keymap_new_from_string(context.get(), text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS),
        &xkb_keymap_unref};
}

// The first symbol of a key with no modifier held, in the first layout. Xkb key codes are the
// kernel's plus 8, so KEY_V, 47, is looked up as 55. A key without symbols gives XKB_KEY_NoSymbol.
xkb_keysym_t typed(xkb_keymap* keymap, std::uint32_t evdevKey) {
    const xkb_keysym_t* symbols = nullptr;
    return xkb_keymap_key_get_syms_by_level(keymap, evdevKey + 8, 0, 0, &symbols) > 0 ? symbols[0] : XKB_KEY_NoSymbol;
}

TEST_P(PasteKeymapTable, TheKeysTypeControlShiftAndVAndHoldingThemSetsTheirModifiers) {
    const auto& row = GetParam();
    const auto keymap = linuxlayer::pasteKeymap(row.layout, row.variant);
    ASSERT_TRUE(keymap);
    EXPECT_EQ(keymap->v, row.v);
    // Control and Shift keep their keys in every row; only the key for "v" moves with the layout.
    EXPECT_EQ(keymap->control, std::uint32_t{KEY_LEFTCTRL});
    EXPECT_EQ(keymap->shift, std::uint32_t{KEY_LEFTSHIFT});
    // The checks below use the keymap compiled from the text, so they hold for what a receiver of
    // that text sees, not just for the numbers returned beside it.
    const auto uploaded = readBack(keymap->text);
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(typed(uploaded.get(), keymap->v), XKB_KEY_v);
    EXPECT_EQ(typed(uploaded.get(), keymap->control), XKB_KEY_Control_L);
    // A modifier's mask is one bit at its index in this keymap. With Shift at index 0 and Control
    // at 2, the masks are 4 for Control and 4 | 1 = 5 for both.
    const auto bit = [&](const char* name) { return 1u << xkb_keymap_mod_get_index(uploaded.get(), name); };
    EXPECT_EQ(keymap->controlMask, bit(XKB_MOD_NAME_CTRL));
    EXPECT_EQ(keymap->controlShiftMask, bit(XKB_MOD_NAME_CTRL) | bit(XKB_MOD_NAME_SHIFT));
}

// Dvorak has "v" on the key that types a dot in the US layout. A layout without a Latin "v", or
// one that does not exist, must still give a usable keymap, so there the US key is expected.
INSTANTIATE_TEST_SUITE_P(Layouts, PasteKeymapTable,
                         testing::Values(KeymapRow{"defaults", "", "", KEY_V}, KeymapRow{"us", "us", "", KEY_V},
                                         KeymapRow{"dvorak_moves_v", "us", "dvorak", KEY_DOT},
                                         KeymapRow{"german", "de", "", KEY_V}, KeymapRow{"french", "fr", "", KEY_V},
                                         KeymapRow{"russian_types_no_v_so_us_serves", "ru", "", KEY_V},
                                         KeymapRow{"unknown_layout_so_us_serves", "no-such-layout", "", KEY_V}),
                         RowName{});

// The seat's keymap as KWin sends it, compiled from the user's layouts.
std::string seatKeymap(const char* layout, const char* variant) {
    static const std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(
        xkb_context_new(XKB_CONTEXT_NO_FLAGS), &xkb_context_unref);
    // In order: rules, model, layout, variant, options. Those left null take the library's
    // defaults.
    const xkb_rule_names names{nullptr, nullptr, layout, variant, nullptr};
    const std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap(
        xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS), &xkb_keymap_unref);
    // The library allocates this text with malloc and leaves it to the caller, hence std::free.
    const std::unique_ptr<char, decltype(&std::free)> text(
        xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1), &std::free);
    // Copied into the returned string before the buffer is freed.
    return text.get();
}

class SeatKeymapTable : public testing::TestWithParam<KeymapRow> {};

// Fake input's keys go through the user's own layouts: the key is the one that types "v" there.
TEST_P(SeatKeymapTable, TheKeysAreTheOnesThatTypeControlShiftAndVInTheUsersLayouts) {
    const auto& row = GetParam();
    // Here the keymap is given and only searched for keys, whereas pasteKeymap makes one from the
    // names.
    const auto keymap = linuxlayer::pasteKeymapOf(seatKeymap(row.layout.c_str(), row.variant.c_str()));
    ASSERT_TRUE(keymap);
    EXPECT_EQ(keymap->v, row.v);
    EXPECT_EQ(keymap->control, std::uint32_t{KEY_LEFTCTRL});
    EXPECT_EQ(keymap->shift, std::uint32_t{KEY_LEFTSHIFT});
}

// In "us,ru" with "dvorak," the variant belongs to the first layout only, so "v" is on the dot
// key. In "ru,us" the first layout has no "v", so the search must go on to the second.
INSTANTIATE_TEST_SUITE_P(Layouts, SeatKeymapTable,
                         testing::Values(KeymapRow{"us", "us", "", KEY_V},
                                         KeymapRow{"dvorak_moves_v", "us", "dvorak", KEY_DOT},
                                         KeymapRow{"dvorak_first_then_russian", "us,ru", "dvorak,", KEY_DOT},
                                         KeymapRow{"russian_first_takes_v_from_us", "ru,us", "", KEY_V}),
                         RowName{});

// Text that does not compile must end in an empty result, not in a guess at the usual keys.
TEST(SeatKeymap, TextThatIsNoKeymapGivesNoKeys) { EXPECT_FALSE(linuxlayer::pasteKeymapOf("not a keymap")); }

struct TreeRow {
    std::string name;
    nlohmann::json focused;  // the focused window's node, or null for a tree with none
    linuxlayer::VirtualKeyboardPaste::Shortcut shortcut;
};

class ShortcutForTreeTable : public testing::TestWithParam<TreeRow> {};

TEST_P(ShortcutForTreeTable, TheFocusedWindowDecides) {
    using nlohmann::json;
    const auto& row = GetParam();
    // The focused window deep in the tree, among others that are not.
    json other = {{"focused", false}, {"app_id", "foot"}, {"nodes", json::array()}};
    // The unfocused foot is a terminal: were it taken into account, the row with no focused window
    // would give Control+Shift+V.
    json workspace = {
        {"type", "workspace"}, {"focused", false}, {"nodes", json::array({other})}, {"floating_nodes", json::array()}};
    // The focused window is put among the floating ones and the other among the tiled, so a search
    // of "nodes" alone would miss it.
    if (!row.focused.is_null()) workspace["floating_nodes"].push_back(row.focused);
    // The output node has no "focused" key at all, so the search must not rely on every node
    // having one.
    const json tree = {{"type", "root"},
                       {"focused", false},
                       {"nodes", json::array({{{"type", "output"}, {"nodes", json::array({workspace})}}})}};
    EXPECT_EQ(linuxlayer::VirtualKeyboardPaste::shortcutForTree(tree), row.shortcut);
}

using Shortcut = linuxlayer::VirtualKeyboardPaste::Shortcut;
// An X window has a null app_id and names its program in window_properties, so the choice has to
// look there too.
const nlohmann::json xterm = {
    {"focused", true}, {"app_id", nullptr}, {"window_properties", {{"class", "XTerm"}, {"instance", "xterm"}}}};
const nlohmann::json xKonsole = {
    {"focused", true}, {"app_id", nullptr}, {"window_properties", {{"class", "konsole"}, {"instance", "konsole"}}}};

// Terminals get Control+Shift+V, whether known by app_id or by X class. Any other program here,
// and a tree without a focused window, gets plain Control+V.
INSTANTIATE_TEST_SUITE_P(
    Windows, ShortcutForTreeTable,
    testing::Values(
        TreeRow{"a_text_editor", {{"focused", true}, {"app_id", "org.gnome.TextEditor"}}, Shortcut::controlV},
        TreeRow{"foot", {{"focused", true}, {"app_id", "foot"}}, Shortcut::controlShiftV},
        TreeRow{"kitty", {{"focused", true}, {"app_id", "kitty"}}, Shortcut::controlShiftV},
        TreeRow{"an_x_terminal", xKonsole, Shortcut::controlShiftV},
        TreeRow{"xterm_reads_primary_which_is_not_ours", xterm, Shortcut::controlShiftV},
        TreeRow{"no_window_focused", nullptr, Shortcut::controlV}),
    RowName{});

}  // namespace
