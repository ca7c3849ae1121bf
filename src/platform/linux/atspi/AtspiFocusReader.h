#pragma once
// The focus reader on AT-SPI, the Linux accessibility bus. There is no global "focused element"
// query there, so the focus is tracked from the programs' focus events from start-up on. Where
// the program in front exposes no accessible (plain X programs, Electron without accessibility),
// the X input-focus window stands in as the focused element, so that those still get pasted into.
// Rectangles come back in logical pixels, whatever unit the program reported them in.
#include <memory>
#include <optional>

#include "platform/FocusReader.h"
#include "platform/linux/atspi/FocusWindows.h"

typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _AtspiEvent AtspiEvent;
typedef struct _AtspiEventListener AtspiEventListener;

namespace linuxlayer {

class AtspiFocusReader final : public platform::FocusReader {
public:
    // Construct after the QApplication: its GLib dispatcher runs the default main context, on
    // which AT-SPI delivers the events. `windows` must outlive this.
    explicit AtspiFocusReader(FocusWindows& windows);
    ~AtspiFocusReader() override;
    AtspiFocusReader(const AtspiFocusReader&) = delete;
    AtspiFocusReader& operator=(const AtspiFocusReader&) = delete;

    void exposeAccessibility(std::int64_t pid) override;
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
    bool same(const platform::Element& a, const platform::Element& b) override;

private:
    static void onFocusEvent(AtspiEvent* event, void* data);
    std::optional<platform::Element> searchFocused(std::int64_t pid);
    // A rectangle the program of `accessible` reported, in desktop coordinates.
    std::optional<platform::Rect> screenRect(AtspiAccessible* accessible, std::optional<platform::Rect> rect);

    FocusWindows& windows_;
    bool available_ = false;
    AtspiEventListener* listener_ = nullptr;
    platform::Element tracked_;  // the element of the latest focus event, until it loses the focus
};

}  // namespace linuxlayer
