/*
 * Checks how a config message from the parent becomes a Config record, and the smaller pieces that
 * record is made of. The table test sends whole JSON messages through parentCommand, so the
 * envelope and the fields are decoded together, and compares the result with a complete expected
 * record. Narrower tests call decodeHotkey and HotkeySpec::fromParent directly for number ranges
 * and modifier bits. The last tests pin the file extension of an audio format and the text of a
 * recorder error.
 */
#include <gtest/gtest.h>

#include "RowName.h"

#include "ParentCommands.h"

namespace {

using Json = nlohmann::json;
using platform::Key;
using platform::Modifier;

// One message and the complete record it must yield. A rejected config and an absent one look the
// same here: both expect defaults.
struct DecodeRow {
    const char* name;
    const char* json;
    Config expected;
};

// Starts from a fresh default Config and lets the caller alter it, so a row states just the fields
// that differ and follows a changed default by itself. The auto parameter makes this a template,
// which lets each row pass its own lambda.
Config with(auto change) {
    Config c;
    change(c);
    return c;
}

const Config defaults{};

class ConfigDecode : public testing::TestWithParam<DecodeRow> {};

// A bad config member must still give a Configure command: the fallback is a default record, not a
// refused message.
TEST_P(ConfigDecode, GivesTheWholeRecordOrAllDefaults) {
    const auto& row = GetParam();
    const auto command = parentCommand(row.json);
    // Stops the row on failure, because the next line dereferences the optional and std::get
    // throws if another alternative is held.
    ASSERT_TRUE(command && std::holds_alternative<command::Configure>(*command)) << row.json;
    EXPECT_EQ(std::get<command::Configure>(*command).config, row.expected) << row.json;
}

// Null counts as absent for enabled and micDeviceUID: the format or sounds value beside it still
// takes effect, where a wrong type would have reset it. EveryField fills Config by position, so
// its values depend on the order in which the members are declared.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigDecode,
    testing::Values(
        DecodeRow{"NoMember", R"({"type":"config"})", defaults},
        DecodeRow{"EmptyObject", R"({"type":"config","config":{}})", defaults},
        DecodeRow{"OnlyAutoPaste", R"({"type":"config","config":{"autoPaste":false}})",
                  with([](Config& c) { c.autoPaste = false; })},
        DecodeRow{"IntegerSeconds", R"({"type":"config","config":{"maxSeconds":30}})",
                  with([](Config& c) { c.maxSeconds = 30.0; })},
        DecodeRow{"FractionalScale", R"({"type":"config","config":{"indicatorScale":1.5}})",
                  with([](Config& c) { c.indicatorScale = 1.5; })},
        DecodeRow{"ValuesTakenAsTheyCome", R"({"type":"config","config":{"indicatorScale":0,"maxSeconds":-5}})",
                  with([](Config& c) {
                      // Decoding does not clamp: a scale of 0 and a negative limit reach the
                      // record unchanged.
                      c.indicatorScale = 0;
                      c.maxSeconds = -5;
                  })},
        DecodeRow{"NullMicIsEmpty", R"({"type":"config","config":{"micDeviceUID":null,"sounds":false}})",
                  with([](Config& c) { c.sounds = false; })},
        DecodeRow{"NullFieldDefaults", R"({"type":"config","config":{"enabled":null,"format":"m4a"}})",
                  with([](Config& c) { c.format = AudioFormatChoice::m4a; })},
        DecodeRow{"Wav16Named", R"({"type":"config","config":{"format":"wav16","sounds":false}})",
                  with([](Config& c) { c.sounds = false; })},
        DecodeRow{"UnknownKeysIgnored", R"({"type":"config","config":{"future":[1,2],"micDeviceUID":"vmic"}})",
                  with([](Config& c) { c.micDeviceUID = "vmic"; })},
        DecodeRow{"Hotkeys", R"({"type":"config","config":{"recordHotkey":{"keyCode":0,"carbonModifiers":4352,"x":1},
                                   "transcriptsHotkey":{"keyCode":4294967295,"carbonModifiers":0}}})",
                  with([](Config& c) {
                      // Key code 0 is a real key, not a missing one. The mask 4352 is 4096 + 256,
                      // hence control and super, and the extra member x is ignored.
                      c.recordHotkey = {Key::a, {Modifier::control, Modifier::super}, 0};
                      // The largest 32-bit unsigned value is still accepted. It names no key, so
                      // the key is empty while the raw code is kept. One more than this, sent as
                      // the modifiers in HotkeyTooLarge, resets the record.
                      c.transcriptsHotkey = {std::nullopt, {}, 4294967295U};
                  })},
        DecodeRow{"EveryField",
                  R"({"type":"config","config":{"enabled":false,"recordHotkey":{"keyCode":1,"carbonModifiers":256},
                     "transcriptsHotkey":{"keyCode":2,"carbonModifiers":512},"micDeviceUID":"usb",
                     "format":"m4a","muteAudio":false,"autoPaste":false,"restoreClipboard":false,
                     "sounds":false,"showStatusText":false,"indicatorScale":2,"showHotkeyHint":false,
                     "maxSeconds":12.5}})",
                  Config{false,
                         {Key::s, {Modifier::super}, 1},
                         {Key::d, {Modifier::shift}, 2},
                         "usb",
                         AudioFormatChoice::m4a,
                         false,
                         false,
                         false,
                         false,
                         false,
                         2.0,
                         false,
                         12.5}},
        // One bad member resets every field, including the good ones beside it.
        DecodeRow{"BoolAsNumber", R"({"type":"config","config":{"enabled":1,"autoPaste":false}})", defaults},
        DecodeRow{"BoolAsString", R"({"type":"config","config":{"sounds":"false"}})", defaults},
        DecodeRow{"UnknownFormat", R"({"type":"config","config":{"format":"mp3","autoPaste":false}})", defaults},
        DecodeRow{"FormatCase", R"({"type":"config","config":{"format":"WAV16"}})", defaults},
        DecodeRow{"ScaleAsString", R"({"type":"config","config":{"indicatorScale":"1.5"}})", defaults},
        DecodeRow{"MicAsNumber", R"({"type":"config","config":{"micDeviceUID":7}})", defaults},
        DecodeRow{"HotkeyMissingModifiers", R"({"type":"config","config":{"recordHotkey":{"keyCode":49}}})", defaults},
        DecodeRow{"HotkeyNegative", R"({"type":"config","config":{"recordHotkey":{"keyCode":-1,"carbonModifiers":0}}})",
                  defaults},
        DecodeRow{"HotkeyFraction",
                  R"({"type":"config","config":{"recordHotkey":{"keyCode":49.5,"carbonModifiers":0}}})", defaults},
        DecodeRow{"HotkeyTooLarge",
                  R"({"type":"config","config":{"transcriptsHotkey":{"keyCode":1,"carbonModifiers":4294967296}}})",
                  defaults},
        DecodeRow{"HotkeyNullMember",
                  R"({"type":"config","config":{"recordHotkey":{"keyCode":null,"carbonModifiers":0}}})", defaults},
        DecodeRow{"HotkeyNotObject", R"({"type":"config","config":{"recordHotkey":[49,2048]}})", defaults},
        DecodeRow{"ConfigIsString", R"({"type":"config","config":"autoPaste=false"})", defaults},
        DecodeRow{"ConfigIsArray", R"({"type":"config","config":[{"autoPaste":false}]})", defaults},
        DecodeRow{"ConfigIsNull", R"({"type":"config","config":null})", defaults}),
    RowName{});

TEST(HotkeyDecode, IntegralFractionIsAnInteger) {
    // A JSON reader sees 49.0 as the integer 49; only a real fraction is refused.
    EXPECT_EQ(decodeHotkey(Json::parse(R"({"keyCode":49.0,"carbonModifiers":2048})")),
              (HotkeySpec{Key::space, {Modifier::alt}, 49}));
    // Digits inside a string are not converted to a number.
    EXPECT_FALSE(decodeHotkey(Json::parse(R"({"keyCode":"49","carbonModifiers":2048})")));
    // 1e10 has no fraction but exceeds 4294967295, so it is refused for its range and not wrapped
    // to 32 bits.
    EXPECT_FALSE(decodeHotkey(Json::parse(R"({"keyCode":1e10,"carbonModifiers":2048})")));
}

TEST(HotkeyDecode, TheDefaultsAreOptionSpaceAndOptionShiftSpace) {
    // The default carries the key and the raw code 49, the same pair that decodeHotkey gives
    // above, so a default equals the same hotkey sent by the parent.
    EXPECT_EQ(Config{}.recordHotkey, (HotkeySpec{Key::space, {Modifier::alt}, 49}));
    EXPECT_EQ(Config{}.transcriptsHotkey, (HotkeySpec{Key::space, {Modifier::alt, Modifier::shift}, 49}));
}

struct ModifierRow {
    const char* name;
    std::uint32_t mask;
    platform::Modifiers modifiers;
};

class ModifierDecode : public testing::TestWithParam<ModifierRow> {};

// The key code stays at 49 in every row, so the mask alone accounts for a difference.
TEST_P(ModifierDecode, EachNamedBitIsOneModifier) {
    const auto& row = GetParam();
    EXPECT_EQ(HotkeySpec::fromParent(49, row.mask).modifiers, row.modifiers);
}

// UnnamedBesideNamed passes 1024 + 2048 = 3072 and expects alt alone: an unknown bit is dropped
// without spoiling the known one beside it.
INSTANTIATE_TEST_SUITE_P(
    Table, ModifierDecode,
    testing::Values(ModifierRow{"None", 0, {}}, ModifierRow{"Control", 4096, {Modifier::control}},
                    ModifierRow{"OptionIsAlt", 2048, {Modifier::alt}}, ModifierRow{"Shift", 512, {Modifier::shift}},
                    ModifierRow{"CommandIsSuper", 256, {Modifier::super}},
                    ModifierRow{"AllFour",
                                4096 | 2048 | 512 | 256,
                                {Modifier::control, Modifier::alt, Modifier::shift, Modifier::super}},
                    // Caps Lock's bit and the bits above name no modifier.
                    ModifierRow{"UnnamedBitsDropped", 1024 | 0xFFFF0000u | 255, {}},
                    ModifierRow{"UnnamedBesideNamed", 1024 | 2048, {Modifier::alt}}),
    RowName{});

TEST(AudioFormat, NamesTheFile) {
    // The extension comes without its dot, so whoever builds a file name has to add it.
    EXPECT_EQ(fileExtension(AudioFormatChoice::wav16), "wav");
    EXPECT_EQ(fileExtension(AudioFormatChoice::m4a), "m4a");
}

TEST(PipelineErrorText, DescribesTheRecorderFailure) {
    EXPECT_EQ(PipelineError{"нет микрофона"}.description(), "Запись не удалась: нет микрофона");
}

}  // namespace
