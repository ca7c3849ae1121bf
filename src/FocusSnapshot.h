#pragma once
// Where the user was when a dictation started, and the check before pasting there.
#include <optional>
#include <string>
#include <string_view>

#include "Async.h"
#include "platform/Desktop.h"

class FocusSnapshot {
public:
    enum class ValidationResult { ok, appGone, cannotConfirm };
    static std::string_view name(ValidationResult result);

    std::optional<platform::Application> app;
    std::string appName;
    std::string appID;
    std::optional<platform::Element> element;
    std::optional<platform::Element> window;
    std::optional<platform::Rect> caretRect;
    std::optional<platform::Rect> elementFrame;
    platform::Point mouseLocation;

    // Never fails: what cannot be read stays absent.
    static FocusSnapshot capture(platform::Desktop& desktop);
    // The screen the focus was on, else the one under the mouse.
    std::optional<platform::Screen> screen(platform::Desktop& desktop) const;
    // Whether pasting now lands where the snapshot was taken; may bring the application back to the
    // front and give the focus back to the snapshot's element. The snapshot must outlive the task.
    async::Task<ValidationResult> validateForInsertion(platform::Desktop& desktop) const;

    static constexpr const char* unknownAppName = "Неизвестно";
};

// Rectangles of elements, checked for use: what a program reports is not always a place.
namespace checked {
// The selection's or caret's bounds; nothing for a non-finite origin or one at (0, 0).
std::optional<platform::Rect> caretRect(platform::FocusReader& reader, const platform::Element& element);
// The element's frame; nothing unless it has a width and a height.
std::optional<platform::Rect> frame(platform::FocusReader& reader, const platform::Element& element);
}  // namespace checked
