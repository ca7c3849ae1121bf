#pragma once
// The general clipboard on X11: the CLIPBOARD selection through an engine of our own on our own
// connection, byte-exact in every target, where QClipboard would convert and drop types. For a
// paste into a program that pastes PRIMARY (xterm and its kin) the text goes on PRIMARY too, and
// the user's PRIMARY comes back with the clipboard, and at exit.
#include <vector>

#include "platform/Clipboard.h"
#include "platform/FetchReceipt.h"
#include "platform/RunLoop.h"
#include "platform/linux/x11/X11SelectionOwner.h"
#include "platform/linux/x11/X11SelectionReader.h"
#include "platform/linux/x11/X11SelectionWatch.h"
#include "platform/linux/x11/XcbConnection.h"

namespace linuxlayer {

class X11Clipboard final : public platform::Clipboard {
public:
    X11Clipboard(XcbConnection& x, platform::RunLoop& loop);
    // Hands what we hold to a running clipboard manager, so that it outlives the process, and the
    // user's PRIMARY, given back first where it held our text, to a keeper of its own.
    ~X11Clipboard() override;
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    bool writeText(const std::string& text) override;
    std::int64_t changeCount() override;
    std::vector<std::vector<std::string>> itemTypes() override;
    std::optional<platform::ClipboardData> data(std::size_t item, const std::string& type) override;
    void write(const std::vector<platform::ClipboardItem>& items) override;
    void whenTextFetched(platform::Duration limit, std::function<void(bool fetched)> done) override;

    // Puts the text last written with writeText(), while we still hold it, on PRIMARY too, for a
    // paste into a program that reads PRIMARY; its read counts as the fetch. writeText() does it
    // itself while such a program has the focus. What PRIMARY held is kept, byte for byte, and
    // comes back with our next write of the clipboard (the restore of the user's clipboard, or a
    // new text) or at exit, unless somebody selects something meanwhile. A text left on the clipboard (the
    // paste did not land, or none was made) stays on PRIMARY as well, so the user can paste it by
    // hand with the shortcut the capsule names.
    void offerTextAsPrimary();

    // Every event of the engine: requests to us as owner, answers to our reads, owner notices.
    bool handle(const xcb_generic_event_t& event);

private:
    // One selection's parts, on our one window.
    struct Selection {
        Selection(XcbConnection& x, platform::RunLoop& loop, xcb_window_t window, xcb_atom_t name)
            : watch(x, window, name), reader(x, watch, window), owner(x, loop, window, name) {}
        X11SelectionWatch watch;
        X11SelectionReader reader;
        X11SelectionOwner owner;
    };

    void own(X11Representations content, bool isOurText);
    void givePrimaryBack();
    void handPrimaryToKeeper();
    void delivered(xcb_window_t requestor, xcb_atom_t target);
    void handOverToManager();
    std::string tagOf(const X11Representation& representation);
    X11Representation fromPort(const platform::ClipboardRepresentation& representation);

    XcbConnection& x_;
    xcb_window_t window_;
    Selection clipboard_;
    Selection primary_;
    XcbConnection::Subscription subscription_;
    xcb_window_t snapshotOwner_ = XCB_WINDOW_NONE;  // whom itemTypes() asked, for data()
    bool primaryHoldsOurText_ = false;              // PRIMARY carries that text, and what it held is saved
    X11Representations savedPrimary_;
    platform::FetchReceipt receipt_;
};

}  // namespace linuxlayer
