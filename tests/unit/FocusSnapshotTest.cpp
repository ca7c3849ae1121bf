// What a focus snapshot holds, which screen it names, and whether a paste may go ahead.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FocusSnapshot.h"
#include "RowName.h"
#include "platform/sim/SimDesktop.h"

// Verdicts by name in failure messages; found next to the enumeration.
void PrintTo(const FocusSnapshot::ValidationResult& v, std::ostream* os) { *os << FocusSnapshot::name(v); }

namespace {

using platform::Rect;
using Verdict = FocusSnapshot::ValidationResult;
using Setup = std::function<void(struct Desk&)>;

// Shared by the launched editor and the elements made for it, so that a lookup by process id finds
// what belongs to the editor.
constexpr std::int64_t pid = 4242;

// An editor in front whose text field has the focus, on one 1440×900 screen.
struct Desk {
    // Members are initialised in the order of declaration: the editor is launched in sim, and
    // field is given window as its parent, so neither may move above what it uses.
    sim::SimDesktop sim;
    platform::Application editor = sim.workspace.launch("Редактор", "org.example.Editor", pid);
    std::shared_ptr<sim::SimElement> window = sim::SimFocusReader::element(pid, Rect{100, 100, 800, 600});
    // The arguments are the process, the frame, the bounds of the selection and the containing
    // window. Tests change these through the shared pointer, and the simulated reader sees the
    // change at once.
    std::shared_ptr<sim::SimElement> field =
        sim::SimFocusReader::element(pid, Rect{200, 300, 400, 30}, Rect{260, 305, 1, 20}, window);

    Desk() {
        sim.workspace.bringToFront(editor);
        sim.focusReader.focused = field;
    }
    // Each call takes a new snapshot of the desktop as it stands, so changes made to the desk
    // before the call are included and later ones are not.
    FocusSnapshot capture() { return FocusSnapshot::capture(sim.desktop); }
};

// ---- capture ----------------------------------------------------------------------------

struct CaptureRow {
    // A desktop prepared by one change, and what a snapshot of it must hold. For the element and
    // the window the row tells just whether they were found; the rectangles are compared exactly.
    std::string name;
    Setup desktop;
    std::string appName;
    std::string appID;
    bool element;
    bool window;
    std::optional<Rect> caretRect;
    std::optional<Rect> elementFrame;
    // The process ids for which the focus reader was asked to expose its elements. It is empty
    // when typing is not allowed and when no application is in front.
    std::vector<std::int64_t> exposed;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in place
// of its raw bytes.
void PrintTo(const CaptureRow& row, std::ostream* os) { *os << row.name; }

class Capture : public testing::TestWithParam<CaptureRow> {};

TEST_P(Capture, NotesWhatCanBeRead) {
    const CaptureRow& row = GetParam();
    Desk d;
    d.sim.workspace.mouse = {321, 123};
    // Has to run between building the desk and capturing: the row changes the desktop that the
    // snapshot then reads.
    row.desktop(d);
    const FocusSnapshot s = d.capture();

    EXPECT_EQ(s.appName, row.appName);
    EXPECT_EQ(s.appID, row.appID);
    EXPECT_EQ(s.element.has_value(), row.element);
    EXPECT_EQ(s.window.has_value(), row.window);
    EXPECT_EQ(s.caretRect, row.caretRect);
    EXPECT_EQ(s.elementFrame, row.elementFrame);
    EXPECT_EQ(d.sim.focusReader.exposed, row.exposed);
    // Checked in every row, so the mouse position must be noted even where typing is not allowed
    // and nothing about the focus is read.
    EXPECT_EQ(s.mouseLocation, (platform::Point{321, 123}));
}

const Setup asIs = [](Desk&) {};
// The rectangle is captured by value, because the returned Setup is run long after the parameter
// is gone.
Setup caretAt(Rect caret) {
    return [caret](Desk& d) { d.field->selectionBounds = caret; };
}
// This and caret repeat the geometry that Desk gives its field; change them together or the rows
// that leave the field alone will fail.
const Rect fieldFrame{200, 300, 400, 30};
const Rect caret{260, 305, 1, 20};
// NaN equals nothing, not even itself, so a rectangle holding it could never match an expected
// one. The row that uses it expects no caret at all.
const double nan = std::numeric_limits<double>::quiet_NaN();

// A caret at the origin is taken as unreadable, with a small tolerance: 0.01 off on either axis
// still counts as the origin, 0.02 does not. A caret may have zero width and still be kept,
// whereas a field without height gives no frame. With no application in front the element is still
// read, but the name falls back to a fixed word and nothing is exposed.
INSTANTIATE_TEST_SUITE_P(
    Table, Capture,
    testing::Values(
        CaptureRow{"FocusedField", asIs, "Редактор", "org.example.Editor", true, true, caret, fieldFrame, {pid}},
        CaptureRow{"WhereItMayNotTypeOnlyTheApp",
                   [](Desk& d) { d.sim.injection.mayType = false; },
                   "Редактор",
                   "org.example.Editor",
                   false,
                   false,
                   std::nullopt,
                   std::nullopt,
                   {}},
        CaptureRow{"NoAppInFront",
                   [](Desk& d) { d.sim.workspace.bringToFront(std::nullopt); },
                   "Неизвестно",
                   "",
                   true,
                   true,
                   caret,
                   fieldFrame,
                   {}},
        CaptureRow{"AppWithoutNameOrIdentifier",
                   [](Desk& d) {
                       // This application runs under id 77 but has neither a name nor an
                       // identifier. Both fall back as if nothing were in front, yet its process
                       // is still exposed.
                       d.sim.workspace.bringToFront(platform::Application{77, "x", std::nullopt, std::nullopt});
                   },
                   "Неизвестно",
                   "",
                   true,
                   true,
                   caret,
                   fieldFrame,
                   {77}},
        CaptureRow{"CaretAtTheOrigin",
                   caretAt({0, 0, 1, 20}),
                   "Редактор",
                   "org.example.Editor",
                   true,
                   true,
                   std::nullopt,
                   fieldFrame,
                   {pid}},
        CaptureRow{"CaretAlmostAtTheOrigin",
                   caretAt({0.01, -0.01, 1, 20}),
                   "Редактор",
                   "org.example.Editor",
                   true,
                   true,
                   std::nullopt,
                   fieldFrame,
                   {pid}},
        CaptureRow{"CaretJustOffTheOriginWithoutWidth",
                   caretAt({0.02, 0, 0, 20}),
                   "Редактор",
                   "org.example.Editor",
                   true,
                   true,
                   Rect{0.02, 0, 0, 20},
                   fieldFrame,
                   {pid}},
        CaptureRow{"CaretNotFinite",
                   caretAt({nan, 40, 1, 20}),
                   "Редактор",
                   "org.example.Editor",
                   true,
                   true,
                   std::nullopt,
                   fieldFrame,
                   {pid}},
        CaptureRow{"FieldWithoutHeight",
                   [](Desk& d) {
                       // A frame without height is dropped by itself: the element, its window and
                       // the caret stay in the snapshot.
                       d.field->frame = Rect{200, 300, 400, 0};
                   },
                   "Редактор",
                   "org.example.Editor",
                   true,
                   true,
                   caret,
                   std::nullopt,
                   {pid}},
        CaptureRow{"FieldWithoutAWindow",
                   [](Desk& d) { d.field->window = nullptr; },
                   "Редактор",
                   "org.example.Editor",
                   true,
                   false,
                   caret,
                   fieldFrame,
                   {pid}},
        CaptureRow{"FocusUnreadableTheWindowStandsIn",
                   [](Desk& d) {
                       // Clearing the focus alone leaves nothing to read, as in NothingReadable.
                       // The next line registers a window for the process, and its frame then
                       // fills elementFrame although element stays empty.
                       d.sim.focusReader.focused = nullptr;
                       d.sim.focusReader.focusedWindows[pid] = d.window;
                   },
                   "Редактор",
                   "org.example.Editor",
                   false,
                   true,
                   std::nullopt,
                   Rect{100, 100, 800, 600},
                   {pid}},
        CaptureRow{"NothingReadable",
                   [](Desk& d) { d.sim.focusReader.focused = nullptr; },
                   "Редактор",
                   "org.example.Editor",
                   false,
                   false,
                   std::nullopt,
                   std::nullopt,
                   {pid}}),
    RowName{});

// ---- screen -----------------------------------------------------------------------------

// Two layouts: a larger screen above the primary, which then lies away from the desktop's
// corner; and one to the right of it, tops aligned.
const platform::Screen above{"above", {0, 0, 1920, 1080}, {0, 25, 1920, 1055}};
// The second rectangle leaves out a strip of 25 at the top: 1080 + 25 = 1105, and the height
// shrinks from 900 to 875. The screen spans y from 1080 to 1980.
const platform::Screen primaryBelow{"primary", {0, 1080, 1440, 900}, {0, 1105, 1440, 875}};
const platform::Screen primary{"primary", {0, 0, 1440, 900}, {0, 25, 1440, 875}};
// Starts at x = 1440, exactly where primary ends, so the two share an edge that one of them has to
// own.
const platform::Screen right{"right", {1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}};

// The possible sources of a screen, declared in the order in which they are tried: the field's
// frame, the caret, the window, the mouse. An empty optional takes that source out of play.
struct ScreenRow {
    std::string name;
    std::vector<platform::Screen> screens;
    std::optional<Rect> elementFrame;
    std::optional<Rect> caretRect;
    std::optional<Rect> windowFrameNow;  // the window's frame when the screen is asked for
    platform::Point mouse;
    // The name of the expected screen, or nothing when no source lies on a screen.
    std::optional<std::string> screen;
};
void PrintTo(const ScreenRow& row, std::ostream* os) { *os << row.name; }

class ScreenOfFocus : public testing::TestWithParam<ScreenRow> {};

// The snapshot is filled by hand and not captured, so that each source can be present or missing
// independently of the others.
TEST_P(ScreenOfFocus, FollowsTheFocusThenTheMouse) {
    const ScreenRow& row = GetParam();
    Desk d;
    d.sim.workspace.screenList = row.screens;
    FocusSnapshot s{};  // braced, or GCC 14 takes the empty window for an uninitialised one
    s.elementFrame = row.elementFrame;
    s.caretRect = row.caretRect;
    // The snapshot holds the window element and no frame of it. The frame is therefore read when
    // the screen is asked for, and a window moved since the capture is found where it is now.
    if (row.windowFrameNow) {
        d.window->frame = row.windowFrameNow;
        s.window = d.window;
    }
    s.mouseLocation = row.mouse;

    const auto screen = s.screen(d.sim.desktop);
    // Screens are compared by name, and no screen maps to an empty optional, so both outcomes fit
    // one comparison.
    EXPECT_EQ(screen ? std::optional<std::string>(screen->name) : std::nullopt, row.screen);
}

const std::vector<platform::Screen> stacked{primaryBelow, above};
// Rows about a field, caret or window put the mouse on the other screen, so an answer that wrongly
// came from the mouse would name the wrong one.
const platform::Point mouseAbove{500, 480};
const platform::Point mouseOnPrimaryBelow{700, 1580};
const platform::Point mouseOnPrimary{700, 400};

// A rectangle is placed by its centre. On the shared edge, 1340 + 200 / 2 = 1440, which is the
// right screen's first column and already outside the primary. A frame centred at 5005, 5005 lies
// on no screen and falls through to the mouse, and with the mouse off every screen too the answer
// is empty.
INSTANTIATE_TEST_SUITE_P(
    Table, ScreenOfFocus,
    testing::Values(
        ScreenRow{"FieldOnThePrimary", stacked, Rect{200, 1380, 400, 30}, std::nullopt, std::nullopt, mouseAbove,
                  "primary"},
        ScreenRow{"FieldOnAScreenAbove", stacked, Rect{300, 480, 400, 30}, std::nullopt, std::nullopt,
                  mouseOnPrimaryBelow, "above"},
        ScreenRow{"TheFrameComesBeforeTheCaret", stacked, Rect{200, 1380, 400, 30}, Rect{300, 480, 1, 20}, std::nullopt,
                  mouseAbove, "primary"},
        ScreenRow{"TheCaretWithoutAFrame", stacked, std::nullopt, Rect{300, 480, 1, 20}, std::nullopt,
                  mouseOnPrimaryBelow, "above"},
        ScreenRow{"TheWindowWhereItIsNow", stacked, std::nullopt, std::nullopt, Rect{100, 180, 800, 600},
                  mouseOnPrimaryBelow, "above"},
        ScreenRow{"ToTheRightOfThePrimary",
                  {primary, right},
                  Rect{1600, 400, 400, 30},
                  std::nullopt,
                  std::nullopt,
                  mouseOnPrimary,
                  "right"},
        ScreenRow{"ACentreOnTheSharedEdgeBelongsToTheRightScreen",
                  {primary, right},
                  Rect{1340, 400, 200, 30},
                  std::nullopt,
                  std::nullopt,
                  mouseOnPrimary,
                  "right"},
        ScreenRow{"FrameOffEveryScreenTheMouseDecides", stacked, Rect{5000, 5000, 10, 10}, std::nullopt, std::nullopt,
                  mouseAbove, "above"},
        ScreenRow{"NoFramesTheMouseDecides", stacked, std::nullopt, std::nullopt, std::nullopt, mouseAbove, "above"},
        ScreenRow{"NoFramesMouseOffEveryScreen",
                  stacked,
                  std::nullopt,
                  std::nullopt,
                  std::nullopt,
                  {-5000, -5000},
                  std::nullopt},
        ScreenRow{"NoScreens", {}, Rect{200, 300, 400, 30}, std::nullopt, std::nullopt, {0, 0}, std::nullopt}),
    RowName{});

// ---- validateForInsertion ----------------------------------------------------------------

async::Detached validate(const FocusSnapshot& s, platform::Desktop& desktop, std::optional<Verdict>& verdict) {
    // The coroutine is detached, so its answer comes back through the reference. The snapshot, the
    // desktop and the verdict are all held by reference across the suspension and must outlive it;
    // callers keep them as locals and run the loop until the verdict is set.
    verdict = co_await s.validateForInsertion(desktop);
}

// One change before the capture, one after it, and the verdict with its cost. The counts matter as
// much as the verdict: they show whether the application was activated or the focus requested when
// there was no need.
struct ValidationRow {
    std::string name;
    Setup beforeCapture;
    Setup afterCapture;
    Verdict verdict;
    std::size_t activations;
    std::size_t focusRequests;
    // Simulated milliseconds until the verdict, 0 when it is reached without waiting.
    long long tookMs;
};
void PrintTo(const ValidationRow& row, std::ostream* os) { *os << row.name; }

class Validation : public testing::TestWithParam<ValidationRow> {};

// Each row runs its second change after the capture, so validation compares an older snapshot with
// a desktop that has moved on.
TEST_P(Validation, DecidesWhetherToPaste) {
    const ValidationRow& row = GetParam();
    Desk d;
    row.beforeCapture(d);
    const FocusSnapshot s = d.capture();
    row.afterCapture(d);

    const auto began = d.sim.loop.now();
    std::optional<Verdict> verdict;
    validate(s, d.sim.desktop, verdict);
    // Steps the clock by 10 ms, for at most 100 × 10 = 1000 ms, and stops once there is a verdict.
    // The measured time is therefore a multiple of 10, and a validation that never answers fails
    // the next check in place of hanging.
    for (int step = 0; step < 100 && !verdict; ++step) d.sim.loop.advance(std::chrono::milliseconds(10));

    ASSERT_TRUE(verdict);
    EXPECT_EQ(*verdict, row.verdict);
    EXPECT_EQ(d.sim.workspace.activations.size(), row.activations);
    EXPECT_EQ(d.sim.focusReader.focusRequests.size(), row.focusRequests);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(d.sim.loop.now() - began).count(), row.tookMs);
}

// Puts a second application in front after the capture and sets how the desktop answers the
// request to bring the first one back: after the delay, or not at all when comesBack is false. The
// lambda copies both arguments, since it runs after this function has returned.
Setup otherAppInFrontFor(platform::Duration delay, bool comesBack = true) {
    return [delay, comesBack](Desk& d) {
        d.sim.workspace.bringToFront(d.sim.workspace.launch("Браузер", "org.example.Browser", 5151));
        d.sim.workspace.activationDelay = delay;
        d.sim.workspace.activationHonoured = comesBack;
    };
}
// Makes a new element in the same process on each run, so the application still matches while the
// focused field does not.
const Setup anotherField = [](Desk& d) { d.sim.focusReader.focused = sim::SimFocusReader::element(pid); };
using std::chrono::milliseconds;

// The wait for the application is checked every 50 ms: a return after 130 ms is noticed at 150,
// one after 40 at 50. It gives up at 1000 ms, so a return at 1001 is too late.
// NeverAllowedAndSwitchedAway still activates the application once before it answers
// cannotConfirm. Without an element at capture there is nothing to compare, so another field is
// accepted at once.
INSTANTIATE_TEST_SUITE_P(
    Table, Validation,
    testing::Values(
        ValidationRow{"SameFieldInFront", asIs, asIs, Verdict::ok, 0, 0, 0},
        ValidationRow{"AppQuit", asIs, [](Desk& d) { d.sim.workspace.quit(d.editor); }, Verdict::appGone, 0, 0, 0},
        ValidationRow{"AppStartedAgain", asIs,
                      [](Desk& d) {
                          // The new process has the same id and the same identifier as the old one
                          // and still counts as gone, so neither of them is enough to recognise
                          // the application.
                          d.sim.workspace.quit(d.editor);
                          d.sim.workspace.bringToFront(d.sim.workspace.launch("Редактор", "org.example.Editor", pid));
                      },
                      Verdict::appGone, 0, 0, 0},
        ValidationRow{"NoAppAtCapture", [](Desk& d) { d.sim.workspace.bringToFront(std::nullopt); }, asIs,
                      Verdict::appGone, 0, 0, 0},
        ValidationRow{"BroughtBackAtOnce", asIs, otherAppInFrontFor(milliseconds(100)), Verdict::ok, 1, 0, 100},
        ValidationRow{"BroughtBackBetweenChecks", asIs, otherAppInFrontFor(milliseconds(130)), Verdict::ok, 1, 0, 150},
        ValidationRow{"NothingInFrontThenBroughtBack", asIs,
                      [](Desk& d) {
                          // With nothing in front the application is activated just as when
                          // another one is in front.
                          d.sim.workspace.bringToFront(std::nullopt);
                          d.sim.workspace.activationDelay = milliseconds(40);
                      },
                      Verdict::ok, 1, 0, 50},
        ValidationRow{"NeverComesBack", asIs, otherAppInFrontFor(milliseconds(100), false), Verdict::cannotConfirm, 1,
                      0, 1000},
        ValidationRow{"ComesBackTooLate", asIs, otherAppInFrontFor(milliseconds(1001)), Verdict::cannotConfirm, 1, 0,
                      1000},
        ValidationRow{"TypingWithdrawn", asIs, [](Desk& d) { d.sim.injection.mayType = false; }, Verdict::cannotConfirm,
                      0, 0, 0},
        ValidationRow{"NeverAllowed", [](Desk& d) { d.sim.injection.mayType = false; }, asIs, Verdict::cannotConfirm, 0,
                      0, 0},
        ValidationRow{"NeverAllowedAndSwitchedAway", [](Desk& d) { d.sim.injection.mayType = false; },
                      otherAppInFrontFor(milliseconds(50)), Verdict::cannotConfirm, 1, 0, 50},
        ValidationRow{"FocusUnreadable", asIs, [](Desk& d) { d.sim.focusReader.focused = nullptr; },
                      Verdict::cannotConfirm, 0, 0, 0},
        ValidationRow{"NoElementAtCapture", [](Desk& d) { d.sim.focusReader.focused = nullptr; }, anotherField,
                      Verdict::ok, 0, 0, 0},
        ValidationRow{"AnotherFieldGivesTheFocusBack", asIs, anotherField, Verdict::ok, 0, 1, 150},
        ValidationRow{"AnotherFieldTheSnapshotsFieldRefuses", asIs,
                      [](Desk& d) {
                          // The focus is moved first, then the original field is told to refuse
                          // it. The request is still made and waited for, and the verdict stays
                          // ok: a refusal does not stop the paste.
                          anotherField(d);
                          d.field->takesFocus = false;
                      },
                      Verdict::ok, 0, 1, 150},
        ValidationRow{"AnotherFieldTheSnapshotsFieldIsGone", asIs,
                      [](Desk& d) {
                          // A field that no longer exists is not asked to take the focus, so there
                          // is neither a request nor the 150 ms wait.
                          anotherField(d);
                          d.field->exists = false;
                      },
                      Verdict::ok, 0, 0, 0}),
    RowName{});

// The table counts focus requests but does not see their target; this test checks that the focus
// lands on the very element that was captured.
TEST(Validation, GivesTheFocusBackToTheSnapshotsField) {
    Desk d;
    const FocusSnapshot s = d.capture();
    anotherField(d);
    std::optional<Verdict> verdict;
    validate(s, d.sim.desktop, verdict);
    // One step of 150 ms is exactly the time the table gives for handing the focus back.
    d.sim.loop.advance(std::chrono::milliseconds(150));
    EXPECT_EQ(verdict, Verdict::ok);
    EXPECT_EQ(d.sim.focusReader.focused, d.field);
}

}  // namespace
