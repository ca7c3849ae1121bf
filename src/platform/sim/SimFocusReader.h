#pragma once
// The accessibility view of the simulated desktop: elements a test builds and moves the focus
// between.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/FocusReader.h"

namespace sim {

struct SimElement final : platform::AccessibleElement {
    std::int64_t pid = 0;
    std::string role = "text";
    std::optional<platform::Rect> frame;
    std::optional<platform::Rect> selectionBounds;
    std::shared_ptr<SimElement> window;
    bool exists = true;      // false: the program removed it; its role no longer reads
    bool takesFocus = true;  // whether a focus request moves the focus to it
    bool takesPaste = true;  // false: a paste into it reads nothing (a window without a field)
    bool keepsPaste = true;  // false: a paste into it reads the clipboard and keeps nothing (a page)
    platform::TextEntry entry = platform::TextEntry::takesText;
    bool offersText = true;  // whether its text can be read; the caret stays at its end
    std::string text;        // what was pasted into it
};

class SimFocusReader final : public platform::FocusReader {
public:
    static std::shared_ptr<SimElement> element(std::int64_t pid, std::optional<platform::Rect> frame = std::nullopt,
                                               std::optional<platform::Rect> selectionBounds = std::nullopt,
                                               std::shared_ptr<SimElement> window = nullptr);

    // The focused element; null when the focus cannot be read.
    std::shared_ptr<SimElement> focused;
    std::map<std::int64_t, std::shared_ptr<SimElement>> focusedWindows;
    std::vector<std::int64_t> exposed;
    std::vector<std::shared_ptr<const SimElement>> focusRequests;

    void exposeAccessibility(std::int64_t pid) override { exposed.push_back(pid); }
    std::optional<platform::Element> focusedElement() override;
    std::optional<platform::Element> focusedWindow(std::int64_t pid) override;
    std::optional<platform::Element> windowOf(const platform::Element& element) override;
    std::optional<platform::Rect> selectionBounds(const platform::Element& element) override;
    std::optional<platform::Rect> frame(const platform::Element& element) override;
    std::optional<std::string> role(const platform::Element& element) override;
    platform::TextEntry textEntry(const platform::Element& element) override;
    std::optional<platform::ElementText> text(const platform::Element& element,
                                              std::int64_t charactersBeforeCaret) override;
    void focus(const platform::Element& element) override;
    bool same(const platform::Element& a, const platform::Element& b) override { return a == b; }

private:
    static const SimElement* simElement(const platform::Element& element);
};

}  // namespace sim
