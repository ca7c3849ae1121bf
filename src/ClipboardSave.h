#pragma once
// A save of the user's clipboard, one type at a time within the clipboard budget, so that a caller
// can give the loop back between reads: the text types and the first image type first, and what
// the budget leaves out named in the log. The items and their types come out in the owner's order.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/ClipboardBudget.h"

class ClipboardSave {
public:
    using Snapshot = std::vector<platform::ClipboardItem>;

    // Asks the clipboard what it holds now; the reads come with step().
    ClipboardSave(platform::Clipboard& clipboard, platform::TimePoint start,
                  const platform::ClipboardBudget& budget = platform::kClipboardBudget);

    // Reads the next type; false once every type is read or left out.
    bool step(platform::TimePoint now);
    // What was read; an item of which no type could be read is left out.
    Snapshot take() &&;
    // The clipboard's change count when the save began: the save holds that content.
    std::int64_t changeCount() const { return changeCount_; }

private:
    platform::Clipboard& clipboard_;
    std::int64_t changeCount_;
    std::vector<std::vector<std::string>> types_;
    std::vector<std::vector<std::optional<platform::ClipboardData>>> read_;
    std::vector<std::pair<std::size_t, std::size_t>> plan_;  // (item, type) in reading order
    std::size_t next_ = 0;
    platform::ClipboardSpending spending_;
};
