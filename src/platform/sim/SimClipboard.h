#pragma once
// The clipboard of the simulated desktop: items of typed representations and a change count.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/FetchReceipt.h"

namespace sim {

class SimClipboard final : public platform::Clipboard {
public:
    static constexpr const char* plainTextType = "text/plain;charset=utf-8";

    std::vector<platform::ClipboardItem> items;
    // Types whose data cannot be read, in any item.
    std::set<std::string> unreadableTypes;
    // Types whose owner never stops sending.
    std::set<std::string> endlessTypes;
    // How many reads of a type the helper has asked for.
    std::size_t reads = 0;
    // The desktop gives the helper no clipboard: its writes change nothing.
    bool refusesWrites = false;

    // What another program does when the user copies.
    void userCopies(std::vector<platform::ClipboardItem> newItems);
    void userCopiesText(const std::string& text);
    // The first item's plain text, if it has one.
    std::optional<std::string> plainText() const;

    explicit SimClipboard(platform::RunLoop& loop) : receipt_(loop) {}

    // What the target of a paste does: it reads the clipboard.
    void targetFetches();

    bool writeText(const std::string& text) override;
    std::int64_t changeCount() override { return changeCount_; }
    std::vector<std::vector<std::string>> itemTypes() override;
    platform::ClipboardRead data(std::size_t item, const std::string& type,
                                 const platform::ClipboardReadLimit& limit) override;
    void write(const std::vector<platform::ClipboardItem>& newItems) override;
    void whenTextFetched(platform::Duration limit, std::function<void(bool fetched)> done) override;

private:
    void replace(std::vector<platform::ClipboardItem> newItems, bool isOurText);

    std::int64_t changeCount_ = 1;
    platform::FetchReceipt receipt_;
};

}  // namespace sim
