#pragma once
// How much of the user's clipboard one save may read, in bytes and in time, per type and in all,
// and the order the types are read in, so that what the user most likely wants back fits first:
// the text types, then the first image type, then the rest in the owner's order. Every desktop's
// clipboard is saved within this one budget; each only cuts its reads at the limits it is given.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/RunLoop.h"

namespace platform {

struct ClipboardBudget {
    std::size_t bytesPerType;
    std::size_t bytesInAll;
    Duration timePerType;
    Duration timeInAll;
};

// A 4K screenshot that a GTK program holds is offered in 18 image types, each encoded when asked
// for: PNG, JPEG and TIFF of 1.5 to 2 MiB, three BMPs of 24 MiB each, 80 MiB in all, which read
// whole took the helper from 29 MiB at rest to 188 MiB. A save holds its bytes twice for a moment
// (the saved copy, and the one the restore serves), so 24 MiB in all keeps the peak under 96 MiB
// whatever the owner offers; 16 MiB a type still saves a 10 MiB image beside its text, and leaves
// out the raw bitmaps, which the encoded types stand for. GTK encodes the picture in under 150 ms
// a type: one still unread after a second is not worth the loop it stops, and two seconds in all
// bound what a paste waits for when the clipboard changed during the recording and is read again.
inline constexpr ClipboardBudget kClipboardBudget{16u << 20, 24u << 20, std::chrono::seconds(1),
                                                  std::chrono::seconds(2)};

inline bool isClipboardTextType(const std::string& type) {
    static const char* const x11Text[] = {"UTF8_STRING", "STRING", "TEXT", "COMPOUND_TEXT"};
    return type.rfind("text/", 0) == 0 ||
           std::any_of(std::begin(x11Text), std::end(x11Text), [&](const char* name) { return type == name; });
}

// Indexes into `types`: the text types, the first image type, then the rest, each in their order.
inline std::vector<std::size_t> clipboardReadingOrder(const std::vector<std::string>& types) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (isClipboardTextType(types[i])) order.push_back(i);
    }
    const auto image =
        std::find_if(types.begin(), types.end(), [](const std::string& type) { return type.rfind("image/", 0) == 0; });
    if (image != types.end()) order.push_back(static_cast<std::size_t>(image - types.begin()));
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (std::find(order.begin(), order.end(), i) == order.end()) order.push_back(i);
    }
    return order;
}

// One save's account: what its next read may take, until the budget in all is spent.
class ClipboardSpending {
public:
    ClipboardSpending(const ClipboardBudget& budget, TimePoint start)
        : budget_(budget), end_(start + budget.timeInAll) {}

    // Nothing once the bytes or the time in all are spent.
    std::optional<ClipboardReadLimit> nextRead(TimePoint now) const {
        if (spent_ >= budget_.bytesInAll || now >= end_) return std::nullopt;
        return ClipboardReadLimit{std::min(budget_.bytesPerType, budget_.bytesInAll - spent_),
                                  std::min(end_, now + budget_.timePerType)};
    }
    void spend(std::size_t bytes) { spent_ += bytes; }

private:
    ClipboardBudget budget_;
    TimePoint end_;
    std::size_t spent_ = 0;
};

}  // namespace platform
