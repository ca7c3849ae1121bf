#pragma once
// Pasting the way a user would: lend the user's clipboard to our text, press the paste shortcut,
// wait for the target to read it, give the clipboard back. The clipboard can be saved ahead, while
// the user speaks, so that the paste finds it saved. Main thread; nothing here fails.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Async.h"
#include "ClipboardSave.h"
#include "platform/Clipboard.h"
#include "platform/KeySynth.h"
#include "platform/RunLoop.h"

class Paster {
public:
    // Items in order, each with every readable representation in order.
    using ClipboardSnapshot = ClipboardSave::Snapshot;

    enum class Outcome {
        pasted,
        notReceived,  // no target read the text, or kept it: it stays on the clipboard for the user
        abandoned,    // the dictation ended meanwhile: the paste stopped where it stood
        notCopied,    // the clipboard did not take the text: no keys, which would paste what it held
    };

    // The services must outlive it.
    Paster(platform::RunLoop& loop, platform::Clipboard& clipboard, platform::KeySynth& keys)
        : loop_(loop), clipboard_(clipboard), keys_(keys) {}
    Paster(const Paster&) = delete;
    Paster& operator=(const Paster&) = delete;

    // Saves the user's clipboard now, type by type with the loop running between, for the next
    // paste: one made while the clipboard has not changed since takes this copy instead of reading
    // it again. A save begun earlier is dropped. The save ends, and its copy goes, once
    // `stillCurrent` says its dictation is over, or with forgetSavedClipboard().
    void saveClipboard(std::function<bool()> stillCurrent);
    void forgetSavedClipboard();

    // Pastes `text` into the window with the keyboard focus. Once the target has read it,
    // `arrived` tells whether the target kept it (a target may read a paste and drop it);
    // `received` runs once both hold, before the clipboard comes back (without
    // `restoreClipboard` the text stays on it instead). After each wait `stillCurrent` is asked whether the dictation
    // goes on; once it says no, this paste touches nothing more: whoever ended the dictation gives the clipboard back.
    // No wait resumes once the paster is gone.
    async::Task<Outcome> paste(std::string text, bool restoreClipboard, std::function<bool()> stillCurrent,
                               std::function<async::Task<bool>()> arrived, std::function<void()> received);
    // Ends the loan of the user's clipboard at once, as an `error` or termination mid-paste must;
    // a copy the user made meanwhile is newer and stays.
    void giveClipboardBack();
    // Whether the target has our text and only the clipboard's return is pending.
    bool textReceived() const { return loan_ && loan_->received; }
    // Ends the loan at once without giving the clipboard back: the text the target has not
    // received stays for the user to paste.
    void keepText() { loan_.reset(); }
    // The log's line when that copy keeps the user's earlier clipboard from coming back.
    static const char* const notGivenBack;

    // The text as a text field can hold it: without NUL, which would cut it short, and the other
    // control characters; line breaks and tabs stay.
    static std::string pasteableText(const std::string& text);
    // At once, within the clipboard budget; an item of which no type can be read is left out.
    static ClipboardSnapshot snapshotClipboard(platform::Clipboard& clipboard, const platform::RunLoop& loop);
    // Replaces the clipboard with exactly the saved items; an empty snapshot leaves it empty.
    static void restoreClipboard(platform::Clipboard& clipboard, const ClipboardSnapshot& saved);

private:
    // The user's clipboard while our text has its place, and the count our write left: a copy
    // made meanwhile is newer than what was saved.
    struct Loan {
        ClipboardSnapshot saved;
        std::int64_t ourWrite = 0;
        bool received = false;  // the target has our text: the clipboard is only waiting to come back
    };

    // A save made ahead of the paste, and the pastes that wait for its end.
    struct Ahead {
        std::uint64_t generation = 0;
        std::optional<ClipboardSnapshot> saved;  // once the save has ended
        std::int64_t changeCount = 0;            // what the clipboard's count was when it began
        std::vector<std::function<void(bool)>> waiting;
    };

    async::Detached saveAhead(std::uint64_t generation, std::function<bool()> stillCurrent);
    // The user's clipboard as the paste lends it: the copy saved ahead while it still holds, or
    // one read now; nothing when the dictation ended while the save ahead was under way.
    async::Task<std::optional<ClipboardSnapshot>> savedClipboard();

    platform::RunLoop& loop_;
    platform::Clipboard& clipboard_;
    platform::KeySynth& keys_;
    std::optional<Loan> loan_;
    std::optional<Ahead> ahead_;
    std::uint64_t generations_ = 0;
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};
