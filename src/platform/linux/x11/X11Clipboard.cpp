#include "platform/linux/x11/X11Clipboard.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include <xcb/xfixes.h>

#include "platform/linux/ClipboardText.h"
#include "platform/linux/x11/SelectionKeeper.h"
#include "platform/linux/x11/X11PasteKeystroke.h"
#include "platform/linux/x11/X11WindowProperties.h"
#include "platform/linux/x11/XcbConnection.h"

namespace linuxlayer {

namespace {

// How long a clipboard manager gets at exit to take our content over.
constexpr auto kHandOverTimeout = std::chrono::seconds(3);

// The UTF-8 targets a text write offers, each with the property type it is sent as; STRING (in
// Latin-1) and the hint below come with them.
struct TextTarget {
    const char* target;
    const char* type;
};
constexpr TextTarget kUtf8Targets[] = {
    {"UTF8_STRING", "UTF8_STRING"}, {"text/plain;charset=utf-8", "text/plain;charset=utf-8"}, {"TEXT", "UTF8_STRING"}};

// Windows of one client share the bits above the server's resource mask.
bool sameClient(XcbConnection& x, xcb_window_t a, xcb_window_t b) {
    const auto mask = xcb_get_setup(x.connection())->resource_id_mask;
    return (a & ~mask) == (b & ~mask);
}

}  // namespace

X11Clipboard::X11Clipboard(XcbConnection& x, platform::RunLoop& loop)
    : x_(x),
      window_(createSelectionWindow(x)),
      clipboard_(x, loop, window_, x.atom("CLIPBOARD")),
      primary_(x, loop, window_, XCB_ATOM_PRIMARY),
      subscription_(x.subscribe({XCB_SELECTION_REQUEST, XCB_SELECTION_CLEAR, XCB_PROPERTY_NOTIFY,
                                 std::uint8_t(x.xfixesFirstEvent() + XCB_XFIXES_SELECTION_NOTIFY)},
                                [this](const xcb_generic_event_t& event) { handle(event); })),
      receipt_(loop) {
    clipboard_.owner.onDelivered = [this](xcb_window_t requestor, xcb_atom_t target) { delivered(requestor, target); };
    // What PRIMARY serves counts only while it is our text, not the user's selection given back.
    primary_.owner.onDelivered = [this](xcb_window_t requestor, xcb_atom_t target) {
        if (primaryHoldsOurText_) delivered(requestor, target);
    };
    primary_.watch.onOwner = [this](xcb_window_t owner, xcb_timestamp_t since) {
        if (owner == window_) primary_.owner.confirmOwnership(since);
    };
    clipboard_.watch.onOwner = [this](xcb_window_t owner, xcb_timestamp_t since) {
        if (owner == window_) {
            clipboard_.owner.confirmOwnership(since);
        } else if (receipt_.holdsOurText()) {
            receipt_.lost();  // somebody copied over our text
        }
    };
}

X11Clipboard::~X11Clipboard() {
    handPrimaryToKeeper();
    handOverToManager();
    xcb_destroy_window(x_.connection(), window_);
    xcb_flush(x_.connection());
}

bool X11Clipboard::handle(const xcb_generic_event_t& event) {
    return clipboard_.watch.handle(event) || primary_.watch.handle(event) || clipboard_.owner.handle(event) ||
           primary_.owner.handle(event);
}

std::int64_t X11Clipboard::changeCount() {
    // Notices already sent by the server count, even when the loop has not run since.
    x_.dispatchPending();
    return clipboard_.watch.changes();
}

bool X11Clipboard::writeText(const std::string& text) {
    const auto utf8 = std::make_shared<const std::string>(text);
    X11Representations content;
    for (const auto& [target, type] : kUtf8Targets) content.push_back({x_.atom(target), x_.atom(type), 8, utf8});
    content.push_back({XCB_ATOM_STRING, XCB_ATOM_STRING, 8, std::make_shared<const std::string>(latin1(text))});
    content.push_back({x_.atom(kSecretHint), x_.atom(kSecretHint), 8, std::make_shared<const std::string>("secret")});
    own(std::move(content), true);
    // xterm and its kin paste PRIMARY, by hand (Shift+Insert, the middle button) as with our keys:
    // while one has the focus, a text left for the user to paste must be on PRIMARY too.
    if (X11PasteKeystroke::shortcutForFocus(x_) == X11PasteKeystroke::Shortcut::shiftInsert) offerTextAsPrimary();
    return receipt_.holdsOurText();
}

void X11Clipboard::write(const std::vector<platform::ClipboardItem>& items) {
    X11Representations content;
    for (const auto& item : items) {
        for (const auto& representation : item) {
            auto converted = fromPort(representation);
            const bool offered = std::any_of(content.begin(), content.end(),
                                             [&](const X11Representation& r) { return r.target == converted.target; });
            if (!offered) content.push_back(std::move(converted));
        }
    }
    own(std::move(content), false);
}

void X11Clipboard::own(X11Representations content, bool isOurText) {
    givePrimaryBack();
    clipboard_.owner.own(std::move(content));
    // Taking the selection ended with a round trip, so every owner notice sent before it is queued
    // now, the one for our own write last: handled here, the count includes our write once when
    // this returns, and a copy made just before ours cannot later pass for one made after it.
    x_.dispatchPending();
    receipt_.replaced(isOurText && clipboard_.owner.owns());
}

void X11Clipboard::offerTextAsPrimary() {
    if (!receipt_.holdsOurText()) return;
    // A second paste of the same text keeps what was saved the first time, unless somebody has
    // selected something since; what we serve otherwise (a selection given back) is saved as is.
    if (!primaryHoldsOurText_ || !primary_.owner.owns()) {
        savedPrimary_ = primary_.owner.owns() ? primary_.owner.content() : primary_.reader.readAll();
    }
    primary_.owner.own(clipboard_.owner.content());
    x_.dispatchPending();
    primaryHoldsOurText_ = primary_.owner.owns();
    if (!primaryHoldsOurText_) savedPrimary_.clear();
}

void X11Clipboard::givePrimaryBack() {
    if (!primaryHoldsOurText_) return;
    primaryHoldsOurText_ = false;
    auto saved = std::move(savedPrimary_);
    savedPrimary_.clear();
    // Somebody selected something since: theirs is newer than what we saved, and it stays.
    if (!primary_.owner.owns()) return;
    primary_.owner.own(std::move(saved));
    x_.dispatchPending();
}

void X11Clipboard::handPrimaryToKeeper() {
    givePrimaryBack();
    // What we serve on PRIMARY now is the user's selection, which no clipboard manager keeps.
    if (!primary_.owner.owns() || !startSelectionKeeper(x_, {primary_.watch.selection(), primary_.owner.content()})) {
        return;
    }
    // Until the keeper has taken it, so that no read between our end and its start finds it empty.
    const auto deadline = platform::Clock::now() + kHandOverTimeout;
    while (primary_.owner.owns() || primary_.owner.transferring()) {
        if (!x_.waitForEvent(deadline, [this](const xcb_generic_event_t& e) { return handle(e); })) return;
    }
}

std::vector<std::vector<std::string>> X11Clipboard::itemTypes() {
    std::vector<std::string> types;
    if (clipboard_.owner.owns()) {
        for (const auto& r : clipboard_.owner.content()) types.push_back(x_.atomName(r.target));
        return {types};
    }
    snapshotOwner_ = selectionOwner(x_, clipboard_.watch.selection());
    // Notices of earlier owners came before that reply; handled now, they cannot end the read.
    x_.dispatchPending();
    if (snapshotOwner_ == XCB_WINDOW_NONE) return {};
    const auto targets = clipboard_.reader.targets(snapshotOwner_);
    if (!targets || targets->empty()) return {};
    for (const auto target : *targets) types.push_back(x_.atomName(target));
    return {types};
}

std::optional<platform::ClipboardData> X11Clipboard::data(std::size_t item, const std::string& type) {
    if (item != 0) return std::nullopt;
    const auto target = x_.atom(type);
    if (clipboard_.owner.owns()) {
        const auto& content = clipboard_.owner.content();
        const auto found = std::find_if(content.begin(), content.end(),
                                        [&](const X11Representation& r) { return r.target == target; });
        if (found == content.end()) return std::nullopt;
        return platform::ClipboardData{*found->bytes, tagOf(*found)};
    }
    if (snapshotOwner_ == XCB_WINDOW_NONE) return std::nullopt;
    const auto read = clipboard_.reader.read(snapshotOwner_, target);
    if (!read) return std::nullopt;
    return platform::ClipboardData{*read->bytes, tagOf(*read)};
}

// The tag keeps what X says about the bytes besides the target: "TYPE/FORMAT".
std::string X11Clipboard::tagOf(const X11Representation& representation) {
    return x_.atomName(representation.type) + "/" + std::to_string(representation.format);
}

X11Representation X11Clipboard::fromPort(const platform::ClipboardRepresentation& representation) {
    const auto target = x_.atom(representation.type);
    X11Representation result{target, target, 8, std::make_shared<const std::string>(representation.data.bytes)};
    const auto& tag = representation.data.tag;
    const auto slash = tag.rfind('/');
    if (slash == std::string::npos || slash == 0) return result;
    unsigned format = 0;
    const auto* end = tag.data() + tag.size();
    if (std::from_chars(tag.data() + slash + 1, end, format).ptr != end) return result;
    if (format != 8 && format != 16 && format != 32) return result;
    if (representation.data.bytes.size() % (format / 8) != 0) return result;
    result.type = x_.atom(tag.substr(0, slash));
    result.format = static_cast<std::uint8_t>(format);
    return result;
}

void X11Clipboard::delivered(xcb_window_t requestor, xcb_atom_t target) {
    if (!receipt_.awaitsFetch() || target == x_.atom(kSecretHint)) return;
    // A clipboard manager copying every new content must not pass for the paste target: only a
    // fetch by the client that has the keyboard focus counts, or by anyone when none has it.
    const auto focus = inputFocusWindow(x_);
    if (focus && !sameClient(x_, *focus, requestor)) return;
    receipt_.fetched();
}

void X11Clipboard::whenTextFetched(platform::Duration limit, std::function<void(bool fetched)> done) {
    receipt_.whenFetched(limit, std::move(done));
}

// The clipboard-manager protocol: converting CLIPBOARD_MANAGER to SAVE_TARGETS asks the manager
// to read our targets now; it answers the conversion once it has them.
void X11Clipboard::handOverToManager() {
    auto* c = x_.connection();
    if (!clipboard_.owner.owns() || selectionOwner(x_, x_.atom("CLIPBOARD_MANAGER")) == XCB_WINDOW_NONE) return;
    std::vector<xcb_atom_t> targets;
    for (const auto& r : clipboard_.owner.content()) targets.push_back(r.target);
    const auto property = x_.atom("DICTATION_SAVE_TARGETS");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, property, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(targets.size()), targets.data());
    xcb_convert_selection(c, window_, x_.atom("CLIPBOARD_MANAGER"), x_.atom("SAVE_TARGETS"), property,
                          XCB_CURRENT_TIME);
    xcb_flush(c);
    const auto deadline = platform::Clock::now() + kHandOverTimeout;
    const auto saved = [&](const xcb_generic_event_t& e) {
        if ((e.response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
        const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(e);
        return notify.requestor == window_ && notify.target == x_.atom("SAVE_TARGETS");
    };
    bool done = false;
    while (!done || clipboard_.owner.transferring()) {
        auto event = x_.waitForEvent(deadline, [&](const xcb_generic_event_t& e) { return saved(e) || handle(e); });
        if (!event) return;
        if (saved(*event)) done = true;
    }
}

}  // namespace linuxlayer
