/*
 * Answers focus and accessibility questions from elements that a test builds with element() and
 * places in the public fields. Queries about a given element first go through simElement() and
 * then check `exists`, so a removed element answers like an unknown one. focus() is the one method
 * here that changes state: it logs the request and may move `focused`, which later queries and
 * pastes see.
 */
#include "platform/sim/SimFocusReader.h"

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

// Null for a null element or one of another type; callers must check before using it.
const SimElement* SimFocusReader::simElement(const platform::Element& element) {
    return dynamic_cast<const SimElement*>(element.get());
}

std::optional<platform::Element> SimFocusReader::focusedElement() {
    // A null pointer has to become nullopt, or the caller would get an optional that holds a null
    // element.
    if (!focused) return std::nullopt;
    return focused;
}

std::optional<platform::Element> SimFocusReader::focusedWindow(std::int64_t pid) {
    auto it = focusedWindows.find(pid);
    // A window entry set to null counts the same as no entry.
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

void SimFocusReader::focus(const platform::Element& element) {
    auto e = std::dynamic_pointer_cast<const SimElement>(element);
    if (!e) return;
    // Logged before the checks, so a test also sees requests that did not move the focus.
    focusRequests.push_back(e);
    if (e->exists && e->takesFocus) focused = std::const_pointer_cast<SimElement>(e);
}

}  // namespace sim
