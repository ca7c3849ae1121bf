#pragma once
// The general clipboard on GNOME through the clipboard of a remote desktop session (mutter's own or
// the portal's, which hands it on to mutter), the one way mutter gives a program without a focused
// window: the selection is read byte-exact in every
// type (mutter pipes the owner's bytes to us), and what we write is served from memory whenever
// mutter asks for a type of it. Like X11's, the clipboard holds one item with every type.
//
// Mutter itself reads a new selection at once (its clipboard manager keeps a copy of one type, to
// outlive the owner): its request comes right after it announces our selection, and is no paste.
// Any later read of a text type counts for the fetch receipt, as with data control; clipboard
// managers that honour the secret hint leave it alone.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/Clipboard.h"
#include "platform/FetchReceipt.h"
#include "platform/RunLoop.h"
#include "platform/linux/ClipboardText.h"
#include "platform/linux/wayland/PipeSender.h"

namespace linuxlayer {

class RemoteDesktopSession;

class RemoteDesktopClipboard final : public QObject, public platform::Clipboard {
    Q_OBJECT
public:
    RemoteDesktopClipboard(RemoteDesktopSession& remote, platform::RunLoop& loop);
    ~RemoteDesktopClipboard() override;
    RemoteDesktopClipboard(const RemoteDesktopClipboard&) = delete;
    RemoteDesktopClipboard& operator=(const RemoteDesktopClipboard&) = delete;

    bool writeText(const std::string& text) override;
    std::int64_t changeCount() override;
    std::vector<std::vector<std::string>> itemTypes() override;
    platform::ClipboardRead data(std::size_t item, const std::string& type,
                                 const platform::ClipboardReadLimit& limit) override;
    void write(const std::vector<platform::ClipboardItem>& items) override;
    void whenTextFetched(platform::Duration limit, std::function<void(bool fetched)> done) override;

private slots:
    void ownerChanged(const QStringList& offered, bool ours);
    void transferAsked(const QString& type, uint serial);

private:
    using Content = ServedContent;

    // Our content while it is the selection.
    struct Source {
        Content content;
        bool isOurText = false;
        std::uint64_t serial = 0;  // tells a source from a later one
    };

    void started();
    void closed();
    void own(Content content, bool isOurText);
    bool setSelection(const std::vector<std::string>& types);
    void handleSignals();
    void catchUp();
    void awaitAnnouncement();
    platform::ClipboardRead read(const std::string& type, const platform::ClipboardReadLimit& limit);
    QDBusMessage askToRead(const std::string& type);

    RemoteDesktopSession& remote_;
    bool enabled_ = false;              // the session's clipboard is on
    std::vector<std::string> offered_;  // the types of somebody else's selection; none when empty
    std::unique_ptr<Source> source_;    // ours, while it is the selection
    std::uint64_t sources_ = 0;
    std::int64_t changes_ = 0;
    int echoes_ = 0;                  // our selections whose announcement has not come back yet
    bool mutterCopyPending_ = false;  // the next read of our text is mutter's own copy
    bool announcing_ = false;         // the announcement of the clipboard at the start may be on its way
    bool announced_ = false;          // it came already, before the session said it had started
    platform::TimePoint announcedBy_{};
    PipeSender sender_;
    platform::FetchReceipt receipt_;
};

}  // namespace linuxlayer
