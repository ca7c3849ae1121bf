#include "platform/linux/x11/X11Workspace.h"

#include <cstdlib>

#include <xcb/res.h>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

#include "platform/linux/system/ProcessIdentity.h"
#include "platform/linux/system/RunningApplication.h"
#include "platform/linux/x11/ScreenCoordinates.h"
#include "platform/linux/x11/X11WindowProperties.h"
#include "platform/linux/x11/XcbConnection.h"

namespace linuxlayer {

namespace {

// _NET_ACTIVE_WINDOW's source indication for a pager or tool acting for the user: window managers
// honour it without their focus-stealing checks, as they do for a click on a taskbar.
constexpr std::uint32_t kSourcePager = 2;
// The longest serverTime() may hold up its caller; after that it settles for XCB_CURRENT_TIME.
constexpr auto kServerTimeWait = std::chrono::milliseconds(500);

platform::Screen screenOf(const QScreen& screen) {
    return {screen.name().toStdString(), rectOf(screen.geometry()), rectOf(screen.availableGeometry())};
}

// The screen holding a point of the root window in device pixels, as X gives them.
std::optional<platform::Screen> screenAt(double rootX, double rootY) {
    const auto screens = QGuiApplication::screens();
    const auto scales = screenScales();
    // The two lists are paired by index, so scales[i] must describe screens[i]. The second bound
    // keeps the loop inside both if their lengths differ. A point in a gap between monitors
    // matches no screen and gives nullopt.
    for (qsizetype i = 0; i < screens.size() && i < qsizetype(scales.size()); ++i) {
        if (scales[std::size_t(i)].device().contains({rootX, rootY})) return screenOf(*screens[i]);
    }
    return std::nullopt;
}

}  // namespace

X11Workspace::X11Workspace(XcbConnection& x)
    : x_(x),
      entries_(DesktopEntries::defaultDirectories(), QLocale::system().name().toStdString()),
      timeWindow_(xcb_generate_id(x.connection())) {
    auto* c = x.connection();
    // serverTime() depends on this mask: without it the server would send no PropertyNotify for
    // the window and each call would run into its time limit. The window is never mapped, so it
    // stays invisible.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, timeWindow_, x.root(), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    // Client ids can be queried from version 1.2 of X-Resource on, so that version is announced
    // before pidOf() asks. The answer itself is not needed.
    xcb_discard_reply(c, xcb_res_query_version(c, 1, 2).sequence);
    xcb_flush(c);
}

X11Workspace::~X11Workspace() {
    xcb_destroy_window(x_.connection(), timeWindow_);
    // The connection is shared and outlives this object, so the destroy request is pushed out now
    // instead of waiting in the buffer for someone else's flush.
    xcb_flush(x_.connection());
}

std::optional<std::int64_t> X11Workspace::pidOf(xcb_window_t window) {
    auto* c = x_.connection();
    const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    if (auto* reply = xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr)) {
        std::optional<std::int64_t> pid;
        for (auto it = xcb_res_query_client_ids_ids_iterator(reply); it.rem; xcb_res_client_id_value_next(&it)) {
            // The length is checked before the value is read, as an entry may carry no data. The
            // pid is copied out because the value lies inside the reply, which is freed below.
            if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
                xcb_res_client_id_value_value_length(it.data) >= 1) {
                pid = *xcb_res_client_id_value_value(it.data);
                break;
            }
        }
        std::free(reply);
        if (pid) return pid;
    }
    // A client on another machine, or a server without X-Resource: the window's own claim.
    if (const auto claimed = cardinalProperty(x_, window, x_.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL)) return *claimed;
    return std::nullopt;
}

std::optional<platform::Application> X11Workspace::frontmostApplication() {
    const auto window = activeWindow(x_);
    if (!window) return std::nullopt;
    std::optional<ProcessIdentity> process;
    // Without a pid, process stays empty and the program is identified from the WM_CLASS strings
    // alone.
    if (const auto pid = pidOf(*window)) process = ProcessIdentity::of(static_cast<pid_t>(*pid));
    const auto wmClass = windowClass(x_, *window).value_or(WindowClass{});
    auto app = applicationOf(process, entries_, wmClass.name, wmClass.instance);
    // The instance is part of the key because programs without a known pid would otherwise share
    // one entry. A later window of the same program replaces the earlier one.
    lastWindow_[{app.pid, app.instance}] = *window;
    return app;
}

bool X11Workspace::hasWindow(const platform::Application& app) { return windowOf(app).has_value(); }

bool X11Workspace::belongsTo(xcb_window_t window, const platform::Application& app) {
    // The frame is not used; a reply merely proves that the window still exists. The pid
    // comparison then catches an id that the server has since given to another program. Without a
    // pid existence has to do, which is enough for windowOf(): in that case it only asks about the
    // window it remembered.
    if (!rootFrame(x_, window)) return false;
    if (app.pid <= 0) return true;
    const auto pid = pidOf(window);
    return pid && *pid == app.pid;
}

std::optional<xcb_window_t> X11Workspace::windowOf(const platform::Application& app) {
    if (const auto last = lastWindow_.find({app.pid, app.instance});
        last != lastWindow_.end() && belongsTo(last->second, app)) {
        return last->second;
    }
    if (app.pid <= 0) return std::nullopt;
    // Else its top-most managed window.
    const auto list = windowProperty(x_, x_.root(), x_.atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    if (!list) return std::nullopt;
    const auto* windows = reinterpret_cast<const xcb_window_t*>(list->data());
    // The list runs from bottom to top, so the search starts at its end. With 12 bytes there are 3
    // ids, tried at indexes 2, 1 and 0; testing i before the decrement keeps the unsigned counter
    // from wrapping within the loop.
    for (auto i = list->size() / sizeof(xcb_window_t); i-- > 0;) {
        if (belongsTo(windows[i], app)) return windows[i];
    }
    return std::nullopt;
}

// A zero-length append changes nothing but makes the server report the time of the change.
xcb_timestamp_t X11Workspace::serverTime() {
    auto* c = x_.connection();
    const auto property = x_.atom("DICTATION_TIME");
    xcb_change_property(c, XCB_PROP_MODE_APPEND, timeWindow_, property, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c);
    // Both window and atom must match, so that another property change is not taken for ours.
    // Events that do not match go to their subscribers during the wait, so handlers can run inside
    // this call.
    auto event = x_.waitForEvent(platform::Clock::now() + kServerTimeWait, [&](const xcb_generic_event_t& e) {
        if ((e.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(e);
        return notify.window == timeWindow_ && notify.atom == property;
    });
    return event ? reinterpret_cast<const xcb_property_notify_event_t&>(*event).time : XCB_CURRENT_TIME;
}

void X11Workspace::activate(const platform::Application& app) {
    const auto window = windowOf(app);
    if (!window) return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = *window;
    message.type = x_.atom("_NET_ACTIVE_WINDOW");
    message.data.data32[0] = kSourcePager;
    // Window managers compare this time with the latest user activity, so a real server time is
    // worth the short wait.
    message.data.data32[1] = serverTime();
    message.data.data32[2] = activeWindow(x_).value_or(XCB_WINDOW_NONE);
    // The request goes to the root with the two substructure masks because that is where the
    // window manager listens. Nothing comes back: the window manager decides, and the caller
    // learns of success only by looking at the active window later.
    xcb_send_event(x_.connection(), 0, x_.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(x_.connection());
}

std::vector<platform::Screen> X11Workspace::screens() {
    std::vector<platform::Screen> result;
    // Qt lists the primary screen first.
    for (const auto* screen : QGuiApplication::screens()) result.push_back(screenOf(*screen));
    return result;
}

std::optional<platform::Screen> X11Workspace::mainScreen() {
    if (const auto window = activeWindow(x_)) {
        if (const auto frame = rootFrame(x_, *window)) {
            // The window's centre decides: a frame at x 1800 and 400 wide has its centre at 2000,
            // so beside a screen that ends at 1920 it counts for the one to the right. If the
            // centre lies on no screen, the pointer's screen is used instead.
            if (auto screen = screenAt(frame->x + frame->width / 2, frame->y + frame->height / 2)) return screen;
        }
    }
    auto* c = x_.connection();
    auto* pointer = xcb_query_pointer_reply(c, xcb_query_pointer(c, x_.root()), nullptr);
    if (!pointer) return std::nullopt;
    auto screen = screenAt(pointer->root_x, pointer->root_y);
    std::free(pointer);
    return screen;
}

platform::Point X11Workspace::mouseLocation() {
    auto* c = x_.connection();
    auto* pointer = xcb_query_pointer_reply(c, xcb_query_pointer(c, x_.root()), nullptr);
    if (!pointer) return {};
    // Converted as an empty rectangle, of which only the origin matters. This gives the logical
    // coordinates that Qt uses for the screens.
    const auto logical = deviceToLogical({double(pointer->root_x), double(pointer->root_y), 0, 0});
    std::free(pointer);
    return logical.origin();
}

}  // namespace linuxlayer
