#pragma once
// The element a paste goes to: whether it takes text at all, and, once its program has read the
// clipboard, whether the text arrived in it. A program may read every paste and keep none (a web
// page without a field reads it for the page's script), so the read alone proves nothing there.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Async.h"
#include "platform/FocusReader.h"
#include "platform/RunLoop.h"

class PasteTarget {
public:
    // The element with the keyboard focus now, read before the keystroke. The reader and the loop
    // must outlive it; its waits never resume once `owner` is gone.
    PasteTarget(platform::FocusReader& reader, platform::RunLoop& loop, std::weak_ptr<const void> owner,
                std::string text);

    // The focus is known to lie where a paste keeps nothing: no key should go out.
    bool takesNoText() const { return entry_ == platform::TextEntry::takesNoText; }
    // Whether the text is in the element, asked again for a while since a program may show it
    // late; true where the element offers nothing to check (a terminal hands it on, an element
    // may stop answering).
    async::Task<bool> holdsText();

    // Whether `after` shows `text` arrived in an element that read `before`: its character count
    // or its caret moved on by at least the text's length, or the text stands right before the
    // caret (a paste over a selection).
    static bool arrived(const platform::ElementText& before, const platform::ElementText& after,
                        const std::string& text);

private:
    platform::FocusReader& reader_;
    platform::RunLoop& loop_;
    std::weak_ptr<const void> owner_;
    std::string text_;
    std::optional<platform::Element> element_;
    platform::TextEntry entry_ = platform::TextEntry::unknown;
    std::optional<platform::ElementText> before_;
};
