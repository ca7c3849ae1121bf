/*
 * Keeps the clipboard as a plain list of items that a test can also edit directly. Every change
 * made through a method ends in replace(), which swaps the items, raises the change count and
 * tells the receipt whether the text is ours. A later targetFetches() reports a fetch to that
 * receipt, which also holds the callbacks given to whenTextFetched().
 */
#include "platform/sim/SimClipboard.h"

namespace sim {

namespace {

platform::ClipboardItem textItem(const std::string& text) { return {{SimClipboard::plainTextType, {text, ""}}}; }

}  // namespace

void SimClipboard::userCopies(std::vector<platform::ClipboardItem> newItems) { replace(std::move(newItems), false); }

// The count rises even when the new items equal the old ones. Assigning `items` directly bypasses
// both the count and the receipt.
void SimClipboard::replace(std::vector<platform::ClipboardItem> newItems, bool isOurText) {
    items = std::move(newItems);
    ++changeCount_;
    receipt_.replaced(isOurText);
}

void SimClipboard::targetFetches() { receipt_.fetched(); }

void SimClipboard::whenTextFetched(platform::Duration limit, std::function<void(bool fetched)> done) {
    receipt_.whenFetched(limit, std::move(done));
}

void SimClipboard::userCopiesText(const std::string& text) { userCopies({textItem(text)}); }

std::optional<std::string> SimClipboard::plainText() const {
    if (items.empty()) return std::nullopt;
    for (const auto& rep : items.front()) {
        if (rep.type == plainTextType) return rep.data.bytes;
    }
    return std::nullopt;
}

// A refused write leaves items, count and receipt as they were.
bool SimClipboard::writeText(const std::string& text) {
    if (refusesWrites) return false;
    replace({textItem(text)}, true);
    return true;
}

std::vector<std::vector<std::string>> SimClipboard::itemTypes() {
    std::vector<std::vector<std::string>> types;
    for (const auto& item : items) {
        auto& names = types.emplace_back();
        for (const auto& rep : item) names.push_back(rep.type);
    }
    return types;
}

platform::ClipboardRead SimClipboard::data(std::size_t item, const std::string& type,
                                           const platform::ClipboardReadLimit& limit) {
    // Counted before any check, so refused reads count too.
    ++reads;
    // The index check must come first: items[item] below relies on it.
    if (item >= items.size() || unreadableTypes.contains(type)) {
        return platform::failure(platform::ClipboardReadRefusal::unreadable);
    }
    // A stream that never ends runs past any limit of bytes.
    if (endlessTypes.contains(type)) return platform::failure(platform::ClipboardReadRefusal::tooLarge);
    for (const auto& rep : items[item]) {
        if (rep.type != type) continue;
        // A size equal to the limit still passes: with a limit of 5, 5 bytes are returned and 6
        // are too large.
        if (rep.data.bytes.size() > limit.bytes) return platform::failure(platform::ClipboardReadRefusal::tooLarge);
        return rep.data;
    }
    return platform::failure(platform::ClipboardReadRefusal::unreadable);
}

// Goes in as a user's copy, so the receipt does not take these items for our text.
void SimClipboard::write(const std::vector<platform::ClipboardItem>& newItems) {
    if (!refusesWrites) userCopies(newItems);
}

}  // namespace sim
