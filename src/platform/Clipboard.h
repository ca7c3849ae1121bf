#pragma once
// The general clipboard: items in order, each with typed representations in order.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/Result.h"
#include "platform/RunLoop.h"

namespace platform {

struct ClipboardData {
    std::string bytes;
    // How the desktop carries these bytes besides their type, opaque to the caller and handed back
    // unchanged on write (on X11: the property type and unit size). Empty where nothing is needed.
    std::string tag;
    bool operator==(const ClipboardData&) const = default;
};

struct ClipboardRepresentation {
    std::string type;  // the type identifier as the desktop names it (MIME type, X target name)
    ClipboardData data;
    bool operator==(const ClipboardRepresentation&) const = default;
};

using ClipboardItem = std::vector<ClipboardRepresentation>;

// What one read may take: an owner that sends more, or sends for longer, has the read cut there,
// so that no owner (a slow one, or one whose stream never ends) can hold the helper or fill it.
struct ClipboardReadLimit {
    std::size_t bytes = std::numeric_limits<std::size_t>::max();
    std::optional<TimePoint> deadline;
};

enum class ClipboardReadRefusal {
    unreadable,  // refused, silent for too long, or gone meanwhile
    tooLarge,    // more than the limit's bytes
    tooSlow,     // not whole by the limit's deadline
};

using ClipboardRead = Result<ClipboardData, ClipboardReadRefusal>;

// Main thread only; every operation completes before it returns.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Replaces the whole content with exactly this text as plain text; whether the clipboard holds
    // it now (a desktop may give the helper no clipboard, or take it away).
    virtual bool writeText(const std::string& text) = 0;
    // Changes whenever any program, this one included, writes the clipboard.
    virtual std::int64_t changeCount() = 0;

    // The type identifiers of each current item, items and types in order. A desktop whose
    // clipboard holds one item (X11) answers one item with every target it offers.
    virtual std::vector<std::vector<std::string>> itemTypes() = 0;
    // The data of one type of one item, read within `limit`; never part of it.
    virtual ClipboardRead data(std::size_t item, const std::string& type, const ClipboardReadLimit& limit) = 0;
    // Replaces the whole content with exactly these items; none leaves the clipboard empty. A
    // desktop with a single item offers the first item's representations, then those of later
    // items whose type is not offered yet.
    virtual void write(const std::vector<ClipboardItem>& items) = 0;

    // Calls `done` on the main thread with true once the program with the keyboard focus has
    // fetched the text last written with writeText(), or with false once `limit` has passed (or
    // the text is no longer ours to serve): a paste counts as done only when its target has read
    // the text, and the user's clipboard must not come back before that. A desktop that cannot
    // tell calls it at once with true, possibly before returning.
    // NOLINTNEXTLINE(performance-unnecessary-value-param): taken by value for the overrides, which keep it
    virtual void whenTextFetched(Duration limit, std::function<void(bool fetched)> done) {
        (void)limit;
        done(true);
    }
};

}  // namespace platform
