#include "platform/linux/x11/X11SelectionReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ClipboardBudget.h"
#include "platform/linux/x11/X11SelectionOwner.h"
#include "platform/linux/x11/X11SelectionWatch.h"

namespace linuxlayer {

namespace {

// An owner that shows no progress for this long on one target has that target skipped; CI
// machines, and owners that encode an image only when asked, are slow, so it is generous.
constexpr auto kStepTimeout = std::chrono::seconds(2);
// A list of targets longer than this is no owner's honest offer.
constexpr std::size_t kTargetsLimit = 64 * 1024;

std::uint8_t responseType(const xcb_generic_event_t& event) { return event.response_type & 0x7f; }

}  // namespace

X11SelectionReader::X11SelectionReader(XcbConnection& x, X11SelectionWatch& watch)
    : x_(x),
      watch_(watch),
      window_(createSelectionWindow(x)),
      // One property per selection: a late answer of one selection's owner cannot land in a read
      // of the other's.
      property_(x.atom("DICTATION_" + x.atomName(watch.selection()) + "_READ")) {}

// The next event `answer` accepts, within a step's time and the read's limit; nothing when the
// time is up or `owner` lost the selection meanwhile (it quit mid-read, or somebody copied).
XcbOwned<xcb_generic_event_t> X11SelectionReader::await(xcb_window_t owner, const platform::ClipboardReadLimit& limit,
                                                        const std::function<bool(const xcb_generic_event_t&)>& answer) {
    const auto step = platform::Clock::now() + kStepTimeout;
    const auto deadline = limit.deadline ? std::min(step, *limit.deadline) : step;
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

platform::ClipboardReadRefusal X11SelectionReader::stalled(const platform::ClipboardReadLimit& limit) const {
    const bool late = limit.deadline && platform::Clock::now() >= *limit.deadline;
    return late ? platform::ClipboardReadRefusal::tooSlow : platform::ClipboardReadRefusal::unreadable;
}

X11SelectionReader::~X11SelectionReader() {
    xcb_destroy_window(x_.connection(), window_);
    xcb_flush(x_.connection());
}

// An owner whose transfer we leave may go on writing into our property, and GTK serves no other
// INCR transfer to a window while one to it is under way: the next reads go to a new window, and
// the owner's late chunks to none.
void X11SelectionReader::abandonTransfer() {
    xcb_destroy_window(x_.connection(), window_);
    window_ = createSelectionWindow(x_);
}

std::optional<std::vector<xcb_atom_t>> X11SelectionReader::targets(xcb_window_t owner) {
    const auto answer = read(owner, x_.atom("TARGETS"), {kTargetsLimit, platform::Clock::now() + kStepTimeout});
    if (!answer || answer.value().format != 32) return std::nullopt;
    const auto& list = *answer.value().bytes;
    const auto count = list.size() / sizeof(xcb_atom_t);
    const auto* atoms = reinterpret_cast<const xcb_atom_t*>(list.data());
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

X11Representations X11SelectionReader::readAll() {
    const auto owner = selectionOwner(x_, watch_.selection());
    // Notices of earlier owners came before that reply; handled now, they cannot end the read.
    x_.dispatchPending();
    X11Representations all;
    const auto offered = owner == XCB_WINDOW_NONE ? std::nullopt : targets(owner);
    if (!offered) return all;
    platform::ClipboardSpending spending(platform::kClipboardBudget, platform::Clock::now());
    for (const auto target : *offered) {
        const auto limit = spending.nextRead(platform::Clock::now());
        if (!limit) break;
        if (auto representation = read(owner, target, *limit)) {
            spending.spend(representation.value().bytes->size());
            all.push_back(std::move(representation).value());
        }
    }
    return all;
}

X11SelectionReader::Read X11SelectionReader::read(xcb_window_t owner, xcb_atom_t target,
                                                  const platform::ClipboardReadLimit& limit) {
    auto* c = x_.connection();
    xcb_delete_property(c, window_, property_);
    xcb_convert_selection(c, window_, watch_.selection(), target, property_, XCB_CURRENT_TIME);
    xcb_flush(c);
    auto event = await(owner, limit, [&](const xcb_generic_event_t& e) {
        if (responseType(e) != XCB_SELECTION_NOTIFY) return false;
        const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(e);
        // A late answer to an earlier, abandoned request is not the one awaited now.
        return notify.requestor == window_ && notify.selection == watch_.selection() && notify.target == target;
    });
    if (!event) {
        abandonTransfer();  // an answer that comes after all must not pass for the next one's
        return platform::failure(stalled(limit));
    }
    if (reinterpret_cast<const xcb_selection_notify_event_t&>(*event).property == XCB_ATOM_NONE) {
        return platform::failure(platform::ClipboardReadRefusal::unreadable);
    }
    auto answer = takeProperty(target, limit.bytes);
    if (!answer || answer.value().type != x_.atom("INCR")) return answer;
    // INCR's value is at least the size to come: a transfer announced larger is not begun.
    const auto& announced = *answer.value().bytes;
    std::uint32_t atLeast = 0;
    if (announced.size() == sizeof atLeast) std::memcpy(&atLeast, announced.data(), sizeof atLeast);
    if (atLeast > limit.bytes) {
        abandonTransfer();
        return platform::failure(platform::ClipboardReadRefusal::tooLarge);
    }
    return receiveChunks(owner, target, limit);
}

// Taking the INCR property deleted it, which asks the owner for the first chunk; each chunk taken
// asks for the next, and a chunk of zero length ends the transfer.
X11SelectionReader::Read X11SelectionReader::receiveChunks(xcb_window_t owner, xcb_atom_t target,
                                                           const platform::ClipboardReadLimit& limit) {
    X11Representation whole{target, XCB_ATOM_NONE, 8, nullptr};
    std::string bytes;
    for (;;) {
        auto event = await(owner, limit, [&](const xcb_generic_event_t& e) {
            if (responseType(e) != XCB_PROPERTY_NOTIFY) return false;
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(e);
            return notify.window == window_ && notify.atom == property_ && notify.state == XCB_PROPERTY_NEW_VALUE;
        });
        if (!event) {
            const auto why = stalled(limit);
            abandonTransfer();
            return platform::failure(why);
        }
        auto chunk = takeProperty(target, limit.bytes - bytes.size());
        if (!chunk) {
            if (chunk.reason() != platform::ClipboardReadRefusal::tooLarge) continue;
            abandonTransfer();
            return chunk;
        }
        if (chunk.value().bytes->empty()) break;
        whole.type = chunk.value().type;
        whole.format = chunk.value().format;
        bytes += *chunk.value().bytes;
    }
    whole.bytes = std::make_shared<const std::string>(std::move(bytes));
    return whole;
}

// The property's value, deleted as it is taken (X deletes it only when read whole); one longer than
// `limit` is left where it is.
X11SelectionReader::Read X11SelectionReader::takeProperty(xcb_atom_t target, std::size_t limit) {
    auto* c = x_.connection();
    const auto units = static_cast<std::uint32_t>(std::min<std::size_t>(limit / 4 + 1, UINT32_MAX / 4));
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, units), nullptr);
    if (!reply) return platform::failure(platform::ClipboardReadRefusal::unreadable);
    const XcbOwned<xcb_get_property_reply_t> owned(reply);
    if (reply->type == XCB_ATOM_NONE) return platform::failure(platform::ClipboardReadRefusal::unreadable);
    const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply));
    if (reply->bytes_after > 0 || length > limit) return platform::failure(platform::ClipboardReadRefusal::tooLarge);
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply));
    return X11Representation{target, reply->type, reply->format == 0 ? std::uint8_t{8} : reply->format,
                             std::make_shared<const std::string>(data, length)};
}

}  // namespace linuxlayer
