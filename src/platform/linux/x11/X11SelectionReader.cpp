#include "platform/linux/x11/X11SelectionReader.h"

#include <algorithm>
#include <cstdlib>

#include "platform/linux/x11/X11SelectionWatch.h"

namespace linuxlayer {

namespace {

// An owner that shows no progress for this long on one target has that target skipped; CI
// machines, and owners that encode an image only when asked, are slow, so it is generous.
constexpr auto kStepTimeout = std::chrono::seconds(2);

std::uint8_t responseType(const xcb_generic_event_t& event) { return event.response_type & 0x7f; }

}  // namespace

X11SelectionReader::X11SelectionReader(XcbConnection& x, X11SelectionWatch& watch, xcb_window_t window)
    : x_(x),
      watch_(watch),
      window_(window),
      // One property per selection: a late answer of one selection's owner cannot land in a read
      // of the other's.
      property_(x.atom("DICTATION_" + x.atomName(watch.selection()) + "_READ")) {}

// The next event `answer` accepts, within a step's time; nothing when the time is up or `owner`
// lost the selection meanwhile (it quit mid-read, or somebody copied).
XcbOwned<xcb_generic_event_t> X11SelectionReader::await(xcb_window_t owner,
                                                        const std::function<bool(const xcb_generic_event_t&)>& answer) {
    const auto deadline = platform::Clock::now() + kStepTimeout;
    for (;;) {
        // Owner notices are counted by the watch here, since the wait takes them.
        bool notice = false;
        auto event = x_.waitForEvent(deadline, [&](const xcb_generic_event_t& e) {
            notice = watch_.handle(e);
            return notice || answer(e);
        });
        if (!event || (notice && watch_.owner() != owner)) return nullptr;
        if (!notice) return event;
    }
}

std::optional<std::vector<xcb_atom_t>> X11SelectionReader::targets(xcb_window_t owner) {
    const auto answer = convert(owner, x_.atom("TARGETS"));
    if (!answer || answer->format != 32) return std::nullopt;
    const auto count = answer->bytes->size() / sizeof(xcb_atom_t);
    const auto* atoms = reinterpret_cast<const xcb_atom_t*>(answer->bytes->data());
    // Meta targets describe the selection rather than hold it, and side-effect targets change it
    // (DELETE clears the owner's data), so neither is read.
    const xcb_atom_t skipped[] = {x_.atom("TARGETS"),         x_.atom("TIMESTAMP"), x_.atom("MULTIPLE"),
                                  x_.atom("SAVE_TARGETS"),    x_.atom("DELETE"),    x_.atom("INSERT_SELECTION"),
                                  x_.atom("INSERT_PROPERTY"), XCB_ATOM_NONE};
    std::vector<xcb_atom_t> result;
    for (std::size_t i = 0; i < count; ++i) {
        const auto atom = atoms[i];
        if (std::find(std::begin(skipped), std::end(skipped), atom) != std::end(skipped)) continue;
        if (std::find(result.begin(), result.end(), atom) != result.end()) continue;
        result.push_back(atom);
    }
    return result;
}

std::optional<X11Representation> X11SelectionReader::read(xcb_window_t owner, xcb_atom_t target) {
    return convert(owner, target);
}

X11Representations X11SelectionReader::readAll() {
    const auto owner = selectionOwner(x_, watch_.selection());
    // Notices of earlier owners came before that reply; handled now, they cannot end the read.
    x_.dispatchPending();
    X11Representations all;
    const auto offered = owner == XCB_WINDOW_NONE ? std::nullopt : targets(owner);
    if (!offered) return all;
    for (const auto target : *offered) {
        if (auto representation = read(owner, target)) all.push_back(std::move(*representation));
    }
    return all;
}

std::optional<X11Representation> X11SelectionReader::convert(xcb_window_t owner, xcb_atom_t target) {
    auto* c = x_.connection();
    xcb_delete_property(c, window_, property_);
    xcb_convert_selection(c, window_, watch_.selection(), target, property_, XCB_CURRENT_TIME);
    xcb_flush(c);
    auto event = await(owner, [&](const xcb_generic_event_t& e) {
        if (responseType(e) != XCB_SELECTION_NOTIFY) return false;
        const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(e);
        // A late answer to an earlier, abandoned request is not the one awaited now.
        return notify.requestor == window_ && notify.selection == watch_.selection() && notify.target == target;
    });
    if (!event) return std::nullopt;
    if (reinterpret_cast<const xcb_selection_notify_event_t&>(*event).property == XCB_ATOM_NONE) return std::nullopt;
    auto answer = takeProperty(target);
    if (answer && answer->type == x_.atom("INCR")) return receiveChunks(owner, target);
    return answer;
}

// Taking the INCR property deleted it, which asks the owner for the first chunk; each chunk taken
// asks for the next, and a chunk of zero length ends the transfer.
std::optional<X11Representation> X11SelectionReader::receiveChunks(xcb_window_t owner, xcb_atom_t target) {
    X11Representation whole{target, XCB_ATOM_NONE, 8, nullptr};
    std::string bytes;
    for (;;) {
        auto event = await(owner, [&](const xcb_generic_event_t& e) {
            if (responseType(e) != XCB_PROPERTY_NOTIFY) return false;
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(e);
            return notify.window == window_ && notify.atom == property_ && notify.state == XCB_PROPERTY_NEW_VALUE;
        });
        if (!event) {
            xcb_delete_property(x_.connection(), window_, property_);
            return std::nullopt;
        }
        auto chunk = takeProperty(target);
        if (!chunk) continue;
        if (chunk->bytes->empty()) break;
        whole.type = chunk->type;
        whole.format = chunk->format;
        bytes += *chunk->bytes;
    }
    whole.bytes = std::make_shared<const std::string>(std::move(bytes));
    return whole;
}

std::optional<X11Representation> X11SelectionReader::takeProperty(xcb_atom_t target) {
    auto* c = x_.connection();
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4), nullptr);
    if (!reply) return std::nullopt;
    std::optional<X11Representation> result;
    if (reply->type != XCB_ATOM_NONE) {
        const auto* data = static_cast<const char*>(xcb_get_property_value(reply));
        const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply));
        result = X11Representation{target, reply->type, reply->format == 0 ? std::uint8_t{8} : reply->format,
                                   std::make_shared<const std::string>(data, length)};
    }
    std::free(reply);
    return result;
}

}  // namespace linuxlayer
