#pragma once
// The accessibility view of other programs: the focused element, its window, the caret, frames,
// and giving the focus back. Rectangles are in desktop coordinates (Geometry.h), whatever unit
// the program reported them in.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/Geometry.h"

namespace platform {

// A user-interface element of another program, kept alive by its handle. The desktop layer
// derives its own kind; callers only hold, compare and pass them back.
class AccessibleElement {
public:
    virtual ~AccessibleElement() = default;
};
using Element = std::shared_ptr<const AccessibleElement>;

// What an element does with text pasted into it, as far as its program tells.
enum class TextEntry {
    unknown,      // the program does not say: no accessibility, or a window stands in for the element
    takesText,    // an editable field
    terminal,     // the text goes to the program running inside, not into the element
    takesNoText,  // a page, a list, a read-only field: a paste there keeps nothing
};

// The text an element holds, in characters as its program counts them.
struct ElementText {
    std::int64_t characterCount = 0;
    std::int64_t caret = -1;  // -1: no caret
    std::string beforeCaret;  // UTF-8, at most as many characters as asked for
};

// Main thread only. Every query is a synchronous request to the program, bounded by one second;
// a failure, a timeout or a missing value is nothing.
class FocusReader {
public:
    virtual ~FocusReader() = default;

    // Asks the program to expose its accessibility tree; the result is not reported.
    virtual void exposeAccessibility(std::int64_t pid) = 0;
    // The element with the keyboard focus, whichever program owns it.
    virtual std::optional<Element> focusedElement() = 0;
    // The focused window of a program, for when its focused element cannot be read.
    virtual std::optional<Element> focusedWindow(std::int64_t pid) = 0;
    // The window an element lies in.
    virtual std::optional<Element> windowOf(const Element& element) = 0;

    // The screen rectangle of the element's selection or caret, as reported (not checked).
    virtual std::optional<Rect> selectionBounds(const Element& element) = 0;
    // The element's position and size, as reported (not checked).
    virtual std::optional<Rect> frame(const Element& element) = 0;
    // The element's role; nothing when the element no longer exists.
    virtual std::optional<std::string> role(const Element& element) = 0;
    // What the element does with a paste; unknown when it cannot be read.
    virtual TextEntry textEntry(const Element& element) = 0;
    // The element's text, with up to `charactersBeforeCaret` characters before its caret; nothing
    // where the element offers no text to read.
    virtual std::optional<ElementText> text(const Element& element, std::int64_t charactersBeforeCaret) = 0;
    // Asks the element to take the keyboard focus; the result is not reported.
    virtual void focus(const Element& element) = 0;
    // Whether two handles name the same element.
    virtual bool same(const Element& a, const Element& b) = 0;
};

}  // namespace platform
