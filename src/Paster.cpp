#include "Paster.h"

#include <utf8proc.h>

#include <chrono>

#include "Log.h"

using namespace std::chrono_literals;

const char* const Paster::notGivenBack = "буфер обмена не возвращён: за время вставки в него скопировали другое";

async::Task<Paster::Outcome> Paster::paste(std::string text, bool restoreClipboard, std::function<bool()> stillCurrent,
                                           std::function<async::Task<bool>()> arrived, std::function<void()> received) {
    auto saved = co_await savedClipboard();
    if (!saved || !stillCurrent()) co_return Outcome::abandoned;
    if (!clipboard_.writeText(text)) co_return Outcome::notCopied;
    loan_ = Loan{std::move(*saved), clipboard_.changeCount()};

    co_await async::sleepFor(loop_, 120ms, alive_);  // the target must see the new content before the keystroke
    if (!stillCurrent()) co_return Outcome::abandoned;
    keys_.sendPaste();
    // Only the target's read of the text proves the paste: a keystroke that lands where no field
    // takes text would otherwise pass for one, and the dictation would be lost with the restore.
    async::OneShot<bool> receipt{alive_};
    clipboard_.whenTextFetched(3s, receipt.callback());

    co_await async::sleepFor(loop_, 400ms, alive_);
    if (!stillCurrent()) co_return Outcome::abandoned;
    const bool fetched = co_await std::move(receipt);
    if (!stillCurrent()) co_return Outcome::abandoned;
    bool kept = false;
    if (fetched) {
        kept = co_await arrived();
        if (!stillCurrent()) co_return Outcome::abandoned;
    }
    if (!kept) {
        keepText();
        co_return Outcome::notReceived;
    }
    loan_->received = true;
    received();

    if (restoreClipboard) {
        co_await async::sleepFor(loop_, 600ms, alive_);  // the target may read the clipboard again late
        if (!stillCurrent()) co_return Outcome::abandoned;
        giveClipboardBack();
    } else {
        loan_.reset();
    }
    co_return Outcome::pasted;
}

void Paster::giveClipboardBack() {
    if (!loan_) return;
    if (clipboard_.changeCount() == loan_->ourWrite) {
        restoreClipboard(clipboard_, loan_->saved);
    } else {
        // What was copied meanwhile is newer than what the user had, and stays.
        Diag::log(notGivenBack);
    }
    loan_.reset();
}

std::string Paster::pasteableText(const std::string& text) {
    std::string kept;
    kept.reserve(text.size());
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    for (utf8proc_ssize_t pos = 0; pos < size;) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t length = utf8proc_iterate(bytes + pos, size - pos, &cp);
        if (length <= 0) {  // not UTF-8: no field would show it either
            ++pos;
            continue;
        }
        const bool lineBreakOrTab = cp == '\n' || cp == '\r' || cp == '\t';
        if (lineBreakOrTab || utf8proc_category(cp) != UTF8PROC_CATEGORY_CC) {
            kept.append(text, static_cast<size_t>(pos), static_cast<size_t>(length));
        }
        pos += length;
    }
    return kept;
}

Paster::ClipboardSnapshot Paster::snapshotClipboard(platform::Clipboard& clipboard, const platform::RunLoop& loop) {
    ClipboardSave save(clipboard, loop.now());
    while (save.step(loop.now())) {
    }
    return std::move(save).take();
}

void Paster::saveClipboard(std::function<bool()> stillCurrent) {
    forgetSavedClipboard();
    ahead_ = Ahead{++generations_, std::nullopt, 0, {}};
    saveAhead(ahead_->generation, std::move(stillCurrent));
}

void Paster::forgetSavedClipboard() {
    if (!ahead_) return;
    auto waiting = std::move(ahead_->waiting);
    ahead_.reset();
    for (const auto& done : waiting) done(false);
}

async::Detached Paster::saveAhead(std::uint64_t generation, std::function<bool()> stillCurrent) {
    const auto goesOn = [&] {
        if (!ahead_ || ahead_->generation != generation) return false;  // a later save took its place
        if (!stillCurrent()) forgetSavedClipboard();
        return ahead_.has_value();
    };
    // A turn first: the start of the dictation it saves for is under way.
    co_await async::nextTurn(loop_, alive_);
    if (!goesOn()) co_return;
    ClipboardSave save(clipboard_, loop_.now());
    while (save.step(loop_.now())) {
        co_await async::nextTurn(loop_, alive_);
        if (!goesOn()) co_return;
    }
    ahead_->changeCount = save.changeCount();
    ahead_->saved = std::move(save).take();
    // Last: a paste resumed here takes the copy and goes on.
    const auto waiting = std::move(ahead_->waiting);
    for (const auto& done : waiting) done(true);
}

async::Task<std::optional<Paster::ClipboardSnapshot>> Paster::savedClipboard() {
    if (ahead_ && !ahead_->saved) {
        async::OneShot<bool> ended{alive_};
        ahead_->waiting.push_back(ended.callback());
        if (!co_await std::move(ended)) co_return std::nullopt;  // its dictation is over
    }
    std::optional<ClipboardSnapshot> saved;
    if (ahead_ && ahead_->saved && ahead_->changeCount == clipboard_.changeCount()) saved = std::move(ahead_->saved);
    ahead_.reset();
    if (!saved) saved = snapshotClipboard(clipboard_, loop_);
    co_return saved;
}

void Paster::restoreClipboard(platform::Clipboard& clipboard, const ClipboardSnapshot& saved) {
    clipboard.write(saved);
}
