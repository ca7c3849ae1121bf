/*
 * Answers accessibility queries from the fields of SimElement objects that a test links together.
 * Queries about a given element first pass it through simElement(), then give no value, or
 * `unknown` for text entry, once the element no longer exists. Focus moves when a test assigns
 * `focused` or when focus() is obeyed.
 */
#include "platform/sim/SimFocusReader.h"

#include <algorithm>

namespace sim {

std::shared_ptr<SimElement> SimFocusReader::element(std::int64_t pid, std::optional<platform::Rect> frame,
                                                    std::optional<platform::Rect> selectionBounds,
                                                    std::shared_ptr<SimElement> window) {
    auto e = std::make_shared<SimElement>();
    e->pid = pid;
    e->frame = frame;
    e->selectionBounds = selectionBounds;
    e->window = std::move(window);
    return e;
}

// Gives null for a null element and for one of another type, so callers need a single check for
// both.
const SimElement* SimFocusReader::simElement(const platform::Element& element) {
    return dynamic_cast<const SimElement*>(element.get());
}

std::optional<platform::Element> SimFocusReader::focusedElement() {
    if (!focused) return std::nullopt;
    return focused;
}

std::optional<platform::Element> SimFocusReader::focusedWindow(std::int64_t pid) {
    auto it = focusedWindows.find(pid);
    // An entry holding a null pointer counts as no window, just like a missing entry.
    if (it == focusedWindows.end() || !it->second) return std::nullopt;
    return it->second;
}

std::optional<platform::Element> SimFocusReader::windowOf(const platform::Element& element) {
    const SimElement* e = simElement(element);
    if (!e || !e->exists || !e->window) return std::nullopt;
    return e->window;
}

std::optional<platform::Rect> SimFocusReader::selectionBounds(const platform::Element& element) {
    const SimElement* e = simElement(element);
    if (!e || !e->exists) return std::nullopt;
    return e->selectionBounds;
}

std::optional<platform::Rect> SimFocusReader::frame(const platform::Element& element) {
    const SimElement* e = simElement(element);
    if (!e || !e->exists) return std::nullopt;
    return e->frame;
}

std::optional<std::string> SimFocusReader::role(const platform::Element& element) {
    const SimElement* e = simElement(element);
    if (!e || !e->exists) return std::nullopt;
    return e->role;
}

platform::TextEntry SimFocusReader::textEntry(const platform::Element& element) {
    const SimElement* e = simElement(element);
    if (!e || !e->exists) return platform::TextEntry::unknown;
    return e->entry;
}

// Returns the end of the text, cut at a character boundary. For "añb" the bytes are a, two for ñ,
// and b, so starts is {0, 1, 3} and count is 3. Asking for 2 characters gives from = starts[1] = 1
// and the text "ñb".
std::optional<platform::ElementText> SimFocusReader::text(const platform::Element& element,
                                                          std::int64_t charactersBeforeCaret) {
    const SimElement* e = simElement(element);
    if (!e || !e->exists || !e->offersText) return std::nullopt;
    // Characters as code points: every byte but UTF-8's continuation bytes starts one.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < e->text.size(); ++i) {
        if ((static_cast<unsigned char>(e->text[i]) & 0xC0) != 0x80) starts.push_back(i);
    }
    const auto count = static_cast<std::int64_t>(starts.size());
    // A negative request becomes 0, and one beyond the text's length returns all of it.
    const auto kept = std::min(count, std::max<std::int64_t>(0, charactersBeforeCaret));
    // With nothing kept the index would be count, one past the end of starts; this also covers an
    // empty text.
    const std::size_t from = kept == 0 ? e->text.size() : starts[static_cast<std::size_t>(count - kept)];
    return platform::ElementText{count, count, e->text.substr(from)};
}

void SimFocusReader::focus(const platform::Element& element) {
    auto e = std::dynamic_pointer_cast<const SimElement>(element);
    if (!e) return;
    // Recorded even when the element is gone or declines the focus, so a test can see the attempt.
    focusRequests.push_back(e);
    // The cast drops the const that came with platform::Element, since `focused` is a pointer
    // through which a paste changes the text.
    if (e->exists && e->takesFocus) focused = std::const_pointer_cast<SimElement>(e);
}

}  // namespace sim
