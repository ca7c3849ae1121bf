#pragma once
// The general clipboard on Wayland through data control, which a program without a focused window
// may use: the selection's offer is read byte-exact in every type, and what we write is served
// from memory by a source of ours. Like X11's, the clipboard holds one item with every type.
//
// Wayland does not say which program reads a source, so the fetch receipt counts any read of the
// text; clipboard managers that honour the secret hint leave it alone.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/FetchReceipt.h"
#include "platform/RunLoop.h"
#include "platform/linux/ClipboardText.h"
#include "platform/linux/wayland/DataControlProtocol.h"
#include "platform/linux/wayland/PipeSender.h"

struct wl_seat;

namespace linuxlayer {

class WaylandConnection;

class DataControlClipboard final : public platform::Clipboard, DataControlDeviceEvents {
public:
    // Nothing when the compositor offers neither data control nor a seat.
    static std::unique_ptr<DataControlClipboard> create(WaylandConnection& wayland, platform::RunLoop& loop);
    ~DataControlClipboard() override;
    DataControlClipboard(const DataControlClipboard&) = delete;
    DataControlClipboard& operator=(const DataControlClipboard&) = delete;

    bool writeText(const std::string& text) override;
    std::int64_t changeCount() override;
    std::vector<std::vector<std::string>> itemTypes() override;
    platform::ClipboardRead data(std::size_t item, const std::string& type,
                                 const platform::ClipboardReadLimit& limit) override;
    void write(const std::vector<platform::ClipboardItem>& items) override;
    void whenTextFetched(platform::Duration limit, std::function<void(bool fetched)> done) override;

private:
    using Content = ServedContent;

    // Somebody's content, its types gathered as they are announced.
    struct Offer final : DataControlOfferEvents {
        void offeredType(const char* type) override { types.emplace_back(type); }
        wl_proxy* proxy = nullptr;
        std::vector<std::string> types;
    };

    // Our content while it is the selection.
    struct Source final : DataControlSourceEvents {
        Source(DataControlClipboard& clipboard, Content served, bool text, std::uint64_t number)
            : owner(clipboard), content(std::move(served)), isOurText(text), serial(number) {}
        void send(const char* type, int fd) override { owner.serve(*this, type, fd); }
        void cancelled() override { owner.cancelled(*this); }
        DataControlClipboard& owner;
        wl_proxy* proxy = nullptr;
        Content content;
        bool isOurText;
        std::uint64_t serial;  // tells a source from a later one at the same address
    };

    DataControlClipboard(WaylandConnection& wayland, platform::RunLoop& loop, const DataControlProtocol& protocol,
                         wl_proxy* manager, wl_seat* seat);

    void offered(wl_proxy* proxy) override;
    void selection(wl_proxy* proxy) override;
    void primarySelection(wl_proxy* proxy) override;
    void finished() override;

    void makeDevice();
    void forgetOffer(wl_proxy* proxy);
    void own(Content content, bool isOurText);
    void serve(Source& source, const std::string& type, int fd);
    void cancelled(Source& source);
    platform::ClipboardRead read(wl_proxy* offer, const std::string& type, const platform::ClipboardReadLimit& limit);
    bool usable() const;

    WaylandConnection& wayland_;
    const DataControlProtocol& protocol_;
    wl_proxy* manager_;
    wl_seat* seat_;
    wl_proxy* device_ = nullptr;
    bool deviceHeard_ = false;                            // the device has announced a selection
    std::map<wl_proxy*, std::unique_ptr<Offer>> offers_;  // announced, and not yet done with
    Offer* selection_ = nullptr;                          // what the compositor says is the clipboard
    Offer* snapshot_ = nullptr;                           // whom itemTypes() answered for, for data()
    std::unique_ptr<Source> source_;                      // ours, while it is the selection
    std::uint64_t sources_ = 0;
    std::int64_t changes_ = 0;
    PipeSender sender_;
    platform::FetchReceipt receipt_;
};

}  // namespace linuxlayer
