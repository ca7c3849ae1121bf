#include "ClipboardSave.h"

#include <chrono>

#include "Log.h"

namespace {

// "16 МиБ", "7.5 МиБ", "300 КиБ": the limit as the log names it.
std::string sizeText(std::size_t bytes) {
    const auto [unit, name] = bytes >= (1u << 20) ? std::pair{std::size_t{1} << 20, " МиБ"}
                              : bytes >= 1024     ? std::pair{std::size_t{1024}, " КиБ"}
                                                  : std::pair{std::size_t{1}, " Б"};
    const auto tenths = (bytes * 10 + unit / 2) / unit;
    return std::to_string(tenths / 10) + (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "") + name;
}

std::string milliseconds(platform::Duration span) {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(span).count()) + " мс";
}

}  // namespace

ClipboardSave::ClipboardSave(platform::Clipboard& clipboard, platform::TimePoint start,
                             const platform::ClipboardBudget& budget)
    : clipboard_(clipboard),
      changeCount_(clipboard.changeCount()),
      types_(clipboard.itemTypes()),
      spending_(budget, start) {
    for (std::size_t item = 0; item < types_.size(); ++item) {
        read_.emplace_back(types_[item].size());
        for (const auto type : platform::clipboardReadingOrder(types_[item])) plan_.emplace_back(item, type);
    }
}

bool ClipboardSave::step(platform::TimePoint now) {
    if (next_ >= plan_.size()) return false;
    const auto limit = spending_.nextRead(now);
    if (!limit) {
        std::string left;
        for (; next_ < plan_.size(); ++next_) {
            left += (left.empty() ? "" : ", ") + types_[plan_[next_].first][plan_[next_].second];
        }
        Diag::log("буфер обмена: не сохранены " + left + ": бюджет сохранения исчерпан");
        return false;
    }
    const auto [item, index] = plan_[next_++];
    const auto& type = types_[item][index];
    auto data = clipboard_.data(item, type, *limit);
    if (data) {
        spending_.spend(data.value().bytes.size());
        read_[item][index] = std::move(data).value();
    } else if (data.reason() == platform::ClipboardReadRefusal::tooLarge) {
        Diag::log("буфер обмена: " + type + " не сохранён: больше " + sizeText(limit->bytes));
    } else if (data.reason() == platform::ClipboardReadRefusal::tooSlow) {
        Diag::log("буфер обмена: " + type + " не сохранён: не прочитан за " + milliseconds(*limit->deadline - now));
    }
    return next_ < plan_.size();
}

ClipboardSave::Snapshot ClipboardSave::take() && {
    Snapshot snapshot;
    for (std::size_t item = 0; item < types_.size(); ++item) {
        platform::ClipboardItem saved;
        for (std::size_t index = 0; index < types_[item].size(); ++index) {
            if (read_[item][index]) saved.push_back({types_[item][index], std::move(*read_[item][index])});
        }
        if (!saved.empty()) snapshot.push_back(std::move(saved));
    }
    return snapshot;
}
