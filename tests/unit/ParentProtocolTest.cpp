// The line of every event, byte for byte as the parent reads it.
#include <gtest/gtest.h>

#include "RowName.h"

#include <functional>

#include "RecordedParent.h"

namespace {

// The expected lines spell this value out again inside raw strings, so a change here has to be
// repeated there. At namespace scope it is usable in the lambdas below without a capture.
const std::string id = "0f8fad5b-d9cb-469f-a165-70867728950e";
// Paste stands first here but second in the expected lines, which shows that the order on the wire
// does not follow this list. The two entries also cover both shapes of a capability: one that does
// not work carries `message` and `needs`, a working one leaves both out.
const platform::CapabilityStates someDesktop{
    {platform::Capability::paste, {"KWin fake input", false, platform::Remedy::login, "Войдите в сеанс снова."}},
    {platform::Capability::hotkeys, platform::CapabilityState::working("X11")}};

struct WireRow {
    const char* name;
    // Takes the `ParentEvents` interface, so a row can raise events but cannot reach the
    // recorder's own methods.
    std::function<void(ParentEvents&)> emit;
    std::string line;  // without its line feed
};

class EventLine : public testing::TestWithParam<WireRow> {};

// Members in name order, compact, Russian as UTF-8, bytes that are not UTF-8 as U+FFFD.
TEST_P(EventLine, IsOneCompactObject) {
    // A fresh recorder for each row, so the lines read below come from this row's event alone.
    RecordedParent parent;
    GetParam().emit(parent);
    // Comparing the whole list, not its first entry, also fails an event that wrote nothing, wrote
    // two lines or left out the line feed.
    EXPECT_EQ(parent.lines(), std::vector<std::string>{GetParam().line + "\n"});
}

INSTANTIATE_TEST_SUITE_P(
    Table, EventLine,
    testing::Values(
        WireRow{
            "Ready", [](ParentEvents& e) { e.ready(true, someDesktop); },
            R"({"accessibility":true,"desktop":{"hotkeys":{"backend":"X11","works":true},"paste":{"backend":"KWin fake input","message":"Войдите в сеанс снова.","needs":"login","works":false}},"type":"ready"})"},
        WireRow{"ReadyWithoutAccess", [](ParentEvents& e) { e.ready(false, {}); },
                R"({"accessibility":false,"desktop":{},"type":"ready"})"},
        WireRow{
            "Permissions", [](ParentEvents& e) { e.permissions(false, someDesktop); },
            R"({"accessibility":false,"desktop":{"hotkeys":{"backend":"X11","works":true},"paste":{"backend":"KWin fake input","message":"Войдите в сеанс снова.","needs":"login","works":false}},"type":"permissions"})"},
        WireRow{
            "Devices",
            [](ParentEvents& e) {
                // Each pair is the uid, then the name, the reverse of their order in the line. The
                // byte 0xE9 opens a three-byte UTF-8 sequence that never comes, so that byte alone
                // is replaced and `Caf` before it survives. The quote inside the second uid must
                // come out escaped.
                e.devices({{"alsa_input.usb", "USB-гарнитура"}, {"v\"mic", "Caf\xe9"}},
                          "Системный микрофон по умолчанию");
            },
            R"({"defaultTitle":"Системный микрофон по умолчанию","items":[{"name":"USB-гарнитура","uid":"alsa_input.usb"},{"name":"Caf�","uid":"v\"mic"}],"type":"devices"})"},
        WireRow{"NoDevices", [](ParentEvents& e) { e.devices({}, "Системный микрофон по умолчанию"); },
                R"({"defaultTitle":"Системный микрофон по умолчанию","items":[],"type":"devices"})"},
        WireRow{"Warning",
                [](ParentEvents& e) { e.warning("Сочетание Alt+Пробел уже занято другим приложением или системой."); },
                R"({"message":"Сочетание Alt+Пробел уже занято другим приложением или системой.","type":"warning"})"},
        WireRow{"MicrophoneNeeded", [](ParentEvents& e) { e.permissionNeeded(ParentEvents::Permission::microphone); },
                R"({"type":"permission_needed","what":"microphone"})"},
        WireRow{"AccessibilityNeeded",
                [](ParentEvents& e) { e.permissionNeeded(ParentEvents::Permission::accessibility); },
                R"({"type":"permission_needed","what":"accessibility"})"},
        WireRow{"RecordingStartedInANameThatIsNotUtf8", [](ParentEvents& e) { e.recordingStarted("Caf\xe9"); },
                R"({"app":"Caf�","type":"recording_started"})"},
        WireRow{
            "AudioReady",
            [](ParentEvents& e) {
                // The path is passed whole and written as given; the event does not build it from
                // the id. The duration keeps its three decimals.
                e.audioReady(id, "/tmp/ov-dictation-" + id + ".wav", 2.345, "Текстовый редактор", "org.example.Editor");
            },
            R"({"app":"Текстовый редактор","bundleId":"org.example.Editor","duration":2.345,"id":"0f8fad5b-d9cb-469f-a165-70867728950e","path":"/tmp/ov-dictation-0f8fad5b-d9cb-469f-a165-70867728950e.wav","type":"audio_ready"})"},
        WireRow{
            "AudioReadyOfWholeSeconds",
            [](ParentEvents& e) {
                // A whole number of seconds keeps its `.0`, so the member stays a floating-point
                // number for readers that tell 600 from 600.0.
                e.audioReady(id, "/tmp/ov-dictation-" + id + ".wav", 600.0, "Текстовый редактор", "org.example.Editor");
            },
            R"({"app":"Текстовый редактор","bundleId":"org.example.Editor","duration":600.0,"id":"0f8fad5b-d9cb-469f-a165-70867728950e","path":"/tmp/ov-dictation-0f8fad5b-d9cb-469f-a165-70867728950e.wav","type":"audio_ready"})"},
        WireRow{
            "AudioReadyOfAnInexactDuration",
            [](ParentEvents& e) {
                // In doubles 0.1 + 0.2 is not 0.3 but 0.30000000000000004. The line must carry all
                // 17 digits, as fewer would read back as a different double; a writer that rounds
                // for display would fail here.
                e.audioReady(id, "/tmp/ov-dictation-" + id + ".wav", 0.1 + 0.2, "Текстовый редактор",
                             "org.example.Editor");
            },
            R"({"app":"Текстовый редактор","bundleId":"org.example.Editor","duration":0.30000000000000004,"id":"0f8fad5b-d9cb-469f-a165-70867728950e","path":"/tmp/ov-dictation-0f8fad5b-d9cb-469f-a165-70867728950e.wav","type":"audio_ready"})"},
        WireRow{"AudioReadyWithoutASnapshot", [](ParentEvents& e) { e.audioReady("", "/tmp/a b.m4a", 0.4, "", ""); },
                R"({"app":"","bundleId":"","duration":0.4,"id":"","path":"/tmp/a b.m4a","type":"audio_ready"})"},
        WireRow{"Cancelled", [](ParentEvents& e) { e.cancelled("Речи не обнаружено"); },
                R"({"reason":"Речи не обнаружено","type":"cancelled"})"},
        WireRow{"Inserted", [](ParentEvents& e) { e.inserted("Текстовый редактор"); },
                R"({"app":"Текстовый редактор","ok":true,"type":"inserted"})"},
        WireRow{"NotInserted", [](ParentEvents& e) { e.notInserted("строка\nвторая\t\"кавычки\" \\ \x01"); },
                R"({"ok":false,"reason":"строка\nвторая\t\"кавычки\" \\ \u0001","type":"inserted"})"},
        WireRow{"OpenSettings", [](ParentEvents& e) { e.openSettings(); }, R"({"type":"open_settings"})"},
        WireRow{"OpenApp", [](ParentEvents& e) { e.openApp(); }, R"({"type":"open_app"})"},
        WireRow{"OpenTranscripts", [](ParentEvents& e) { e.openTranscripts(); }, R"({"type":"open_transcripts"})"},
        WireRow{"OpenAccessibilityHelp", [](ParentEvents& e) { e.openAccessibilityHelp(); },
                R"({"type":"open_accessibility_help"})"}),
    RowName{});

}  // namespace
