#include "PasteTarget.h"

#include <utf8proc.h>

#include <chrono>
#include <utility>

using namespace std::chrono_literals;

namespace {

// A program shows what it was pasted after a round of its own (Chromium's page reports to its
// browser process in batches): the check looks again this often, this many times.
constexpr auto checkInterval = 150ms;
constexpr int checks = 20;

// The text's code points, without its line breaks when `lineBreaks` is false.
std::int64_t codePoints(const std::string& text, bool lineBreaks = true) {
    std::int64_t count = 0;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    for (utf8proc_ssize_t pos = 0; pos < size;) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t length = utf8proc_iterate(bytes + pos, size - pos, &cp);
        pos += length > 0 ? length : 1;
        if (lineBreaks || (cp != '\n' && cp != '\r')) ++count;
    }
    return count;
}

}  // namespace

PasteTarget::PasteTarget(platform::FocusReader& reader, platform::RunLoop& loop, std::weak_ptr<const void> owner,
                         std::string text)
    : reader_(reader), loop_(loop), owner_(std::move(owner)), text_(std::move(text)) {
    element_ = reader_.focusedElement();
    if (!element_) return;
    entry_ = reader_.textEntry(*element_);
    if (entry_ == platform::TextEntry::takesText) before_ = reader_.text(*element_, 0);
}

async::Task<bool> PasteTarget::holdsText() {
    // Nothing to look for in an empty text, nor in an element whose text cannot be read.
    if (!before_ || text_.empty()) co_return true;
    const auto wanted = codePoints(text_);
    for (int check = 0;; ++check) {
        const auto now = reader_.text(*element_, wanted);
        // An element that no longer answers offers nothing to check, and is not asked on and on.
        if (!now || arrived(*before_, *now, text_)) co_return true;
        if (check + 1 == checks) co_return false;
        co_await async::LoopResume(loop_, checkInterval, owner_, true);
    }
}

bool PasteTarget::arrived(const platform::ElementText& before, const platform::ElementText& after,
                          const std::string& text) {
    // Code points are the fewest units a program counts the text in (some count UTF-16's), and a
    // field of one line may drop the line breaks; more is a second paste that landed meanwhile.
    const auto length = codePoints(text, false);
    if (after.characterCount - before.characterCount >= length) return true;
    if (before.caret >= 0 && after.caret >= 0 && after.caret - before.caret >= length) return true;
    return after.beforeCaret.ends_with(text);
}
