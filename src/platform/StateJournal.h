#pragma once
// A small record of changes to the user's desktop that must be undone (a muted output, a paused
// player), kept where it survives this process, so that a run killed without warning can be
// mended by the next one.
#include <optional>
#include <string>

namespace platform {

class StateJournal {
public:
    virtual ~StateJournal() = default;
    // What an earlier run left to undo; nothing when it ended cleanly or left nothing readable.
    virtual std::optional<std::string> read() = 0;
    // Replaces the record whole; done before the change it describes, so a crash in between
    // leaves at most an undo of something never done. False when it could not be stored.
    virtual bool write(const std::string& record) = 0;
    // Nothing left to undo.
    virtual void clear() = 0;
};

}  // namespace platform
