#include "platform/linux/wayland/DataControlClipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>

#include <wayland-client.h>

#include "Log.h"
#include "platform/linux/ClipboardPipe.h"
#include "platform/linux/ClipboardText.h"
#include "platform/linux/wayland/WaylandConnection.h"

namespace linuxlayer {

namespace {

// How long the compositor gets to answer our requests.
constexpr auto kAnswerTimeout = std::chrono::seconds(2);
// A program that sends nothing for this long on one type has that type skipped; as on X11, it is
// generous for slow machines and for programs that encode an image only when asked.
constexpr auto kStepTimeout = std::chrono::seconds(2);

}  // namespace

std::unique_ptr<DataControlClipboard> DataControlClipboard::create(WaylandConnection& wayland,
                                                                   platform::RunLoop& loop) {
    for (const auto* protocol : dataControlProtocols()) {
        auto* manager = static_cast<wl_proxy*>(wayland.bind(*protocol->manager, 1));
        if (!manager) continue;
        auto* seat = static_cast<wl_seat*>(wayland.bind(wl_seat_interface, 1));
        if (!seat) {
            protocol->destroyManager(manager);
            return nullptr;
        }
        return std::unique_ptr<DataControlClipboard>(new DataControlClipboard(wayland, loop, *protocol, manager, seat));
    }
    return nullptr;
}

DataControlClipboard::DataControlClipboard(WaylandConnection& wayland, platform::RunLoop& loop,
                                           const DataControlProtocol& protocol, wl_proxy* manager, wl_seat* seat)
    : wayland_(wayland), protocol_(protocol), manager_(manager), seat_(seat), sender_(loop), receipt_(loop) {
    makeDevice();
    // The device announces the current selection at once.
    wayland_.roundtrip(platform::Clock::now() + kAnswerTimeout);
}

DataControlClipboard::~DataControlClipboard() {
    if (source_) protocol_.destroySource(source_->proxy);
    for (const auto& [proxy, offer] : offers_) protocol_.destroyOffer(proxy);
    if (device_) protocol_.destroyDevice(device_);
    protocol_.destroyManager(manager_);
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(seat_));
    wayland_.dispatchPending();  // sends the requests while the compositor is there to hear them
}

void DataControlClipboard::makeDevice() {
    device_ = protocol_.getDevice(manager_, seat_);
    deviceHeard_ = false;
    protocol_.listenToDevice(device_, *this);
}

bool DataControlClipboard::usable() const { return wayland_.usable() && device_; }

void DataControlClipboard::offered(wl_proxy* proxy) {
    auto offer = std::make_unique<Offer>();
    offer->proxy = proxy;
    protocol_.listenToOffer(proxy, *offer);
    offers_[proxy] = std::move(offer);
}

void DataControlClipboard::selection(wl_proxy* proxy) {
    ++changes_;
    deviceHeard_ = true;
    const auto found = proxy ? offers_.find(proxy) : offers_.end();
    Offer* now = found == offers_.end() ? nullptr : found->second.get();
    if (selection_ && selection_ != now) forgetOffer(selection_->proxy);
    selection_ = now;
}

// We never read the primary selection; its offers go at once.
void DataControlClipboard::primarySelection(wl_proxy* proxy) {
    if (proxy && (!selection_ || selection_->proxy != proxy)) forgetOffer(proxy);
}

// The device serves no more (its seat went, or the compositor ended it). A device that served
// is made anew; one that ended before hearing anything would only end again, so it is left.
void DataControlClipboard::finished() {
    protocol_.destroyDevice(device_);
    device_ = nullptr;
    while (!offers_.empty()) forgetOffer(offers_.begin()->first);
    if (!deviceHeard_) {
        Diag::log("wayland: буфер обмена недоступен (устройство data control закрыто)");
        return;
    }
    makeDevice();
}

void DataControlClipboard::forgetOffer(wl_proxy* proxy) {
    const auto found = offers_.find(proxy);
    if (found == offers_.end()) return;
    if (selection_ == found->second.get()) selection_ = nullptr;
    if (snapshot_ == found->second.get()) snapshot_ = nullptr;
    protocol_.destroyOffer(proxy);
    offers_.erase(found);
}

std::int64_t DataControlClipboard::changeCount() {
    // Selections the compositor has already announced count, even when the loop has not run since.
    wayland_.dispatchPending();
    return changes_;
}

bool DataControlClipboard::writeText(const std::string& text) {
    own(servedText(text), true);
    return receipt_.holdsOurText();
}

void DataControlClipboard::write(const std::vector<platform::ClipboardItem>& items) { own(servedItems(items), false); }

void DataControlClipboard::own(Content content, bool isOurText) {
    if (!usable()) {
        receipt_.replaced(false);
        return;
    }
    std::unique_ptr<Source> source;
    if (!content.empty()) {
        source = std::make_unique<Source>(*this, std::move(content), isOurText, ++sources_);
        source->proxy = protocol_.createSource(manager_);
        protocol_.listenToSource(source->proxy, *source);
        for (const auto& [type, bytes] : source->content) protocol_.offer(source->proxy, type.c_str());
    }
    // Nothing to offer is an empty clipboard, which only a null selection gives.
    protocol_.setSelection(device_, source ? source->proxy : nullptr);
    // Transfers already under way keep their bytes; the old source hears nothing more.
    if (source_) protocol_.destroySource(source_->proxy);
    source_ = std::move(source);
    // The compositor announces our selection back to us: handled here, the count includes our
    // write when this returns, and a copy made just before ours cannot pass for one made after it.
    wayland_.roundtrip(platform::Clock::now() + kAnswerTimeout);
    receipt_.replaced(isOurText && source_);
}

void DataControlClipboard::serve(Source& source, const std::string& type, int fd) {
    auto bytes = servedBytes(source.content, type);
    if (!bytes) {
        ::close(fd);
        return;
    }
    const bool counts = source.isOurText && type != kSecretHint;
    sender_.send(fd, std::move(bytes), [this, counts, serial = source.serial](bool written) {
        // Only a whole read of the text now on the clipboard is the paste target's.
        if (written && counts && source_ && source_->serial == serial) receipt_.fetched();
    });
}

void DataControlClipboard::cancelled(Source& source) {
    if (source_.get() != &source) return;
    protocol_.destroySource(source.proxy);
    source_.reset();
    if (receipt_.holdsOurText()) receipt_.lost();  // somebody copied over our text
}

std::vector<std::vector<std::string>> DataControlClipboard::itemTypes() {
    snapshot_ = nullptr;
    if (!usable()) return {};  // the compositor has gone, and the clipboard with it
    if (source_) return {servedTypes(source_->content)};
    wayland_.dispatchPending();
    snapshot_ = selection_;
    if (!snapshot_ || snapshot_->types.empty()) return {};
    return {snapshot_->types};
}

platform::ClipboardRead DataControlClipboard::data(std::size_t item, const std::string& type,
                                                   const platform::ClipboardReadLimit& limit) {
    const auto unreadable = platform::failure(platform::ClipboardReadRefusal::unreadable);
    if (item != 0 || !usable()) return unreadable;
    if (source_) return servedData(source_->content, type);
    if (!snapshot_) return unreadable;
    const auto& types = snapshot_->types;
    if (std::find(types.begin(), types.end(), type) == types.end()) return unreadable;
    return read(snapshot_->proxy, type, limit);
}

// The offer's program writes into a pipe whose other end we read to its end. The wait handles the
// display's events meanwhile (a new selection may come, a read of ours may be asked), since it
// runs outside any of their handlers.
platform::ClipboardRead DataControlClipboard::read(wl_proxy* offer, const std::string& type,
                                                   const platform::ClipboardReadLimit& limit) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return platform::failure(platform::ClipboardReadRefusal::unreadable);
    protocol_.receive(offer, type.c_str(), fds[1]);
    ::close(fds[1]);
    return readClipboardPipe(fds[0], limit, kStepTimeout, [this](int fd, platform::TimePoint by) {
        return wayland_.waitFor(fd, POLLIN, by).has_value();
    });
}

void DataControlClipboard::whenTextFetched(platform::Duration limit, std::function<void(bool fetched)> done) {
    receipt_.whenFetched(limit, std::move(done));
}

}  // namespace linuxlayer
