#include "platform/linux/gnome/MutterClipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusUnixFileDescriptor>
#include <QStringList>
#include <QThread>

#include "Log.h"
#include "platform/linux/ClipboardText.h"
#include "platform/linux/gnome/MutterRemoteDesktop.h"

namespace linuxlayer {

namespace {

// A program that sends nothing for this long on one type has that type skipped; as on X11, it is
// generous for slow machines and for programs that encode an image only when asked.
constexpr auto kStepTimeout = std::chrono::seconds(2);
// How long mutter's announcement of the clipboard it has may take to reach us.
constexpr auto kAnnouncementTimeout = std::chrono::seconds(1);
const QString kTypes = QStringLiteral("mime-types");

QStringList qtStrings(const std::vector<std::string>& strings) {
    QStringList list;
    for (const auto& string : strings) list.append(QString::fromStdString(string));
    return list;
}

// Mutter 43 sends the types of a new selection wrapped in a structure, "(as)"; a plain "as" is
// taken too.
std::vector<std::string> types(const QVariant& value) {
    QStringList list = value.toStringList();
    if (value.canConvert<QDBusArgument>()) {
        const auto argument = value.value<QDBusArgument>();
        if (argument.currentType() == QDBusArgument::StructureType) {
            argument.beginStructure();
            argument >> list;
            argument.endStructure();
        } else {
            argument >> list;
        }
    }
    std::vector<std::string> types;
    for (const auto& type : list) types.push_back(type.toStdString());
    return types;
}

// The descriptor of a reply that carries one, a copy of our own; -1 otherwise.
int descriptor(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return -1;
    const auto fd = reply.arguments().at(0).value<QDBusUnixFileDescriptor>();
    return fd.isValid() ? ::fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 0) : -1;
}

}  // namespace

MutterClipboard::MutterClipboard(MutterRemoteDesktop& remote, platform::RunLoop& loop)
    : remote_(remote), sender_(loop), receipt_(loop) {
    remote_.onStarted([this](const QString& path) { started(path); });
    remote_.onClosed([this] { closed(); });
    remote_.ready();
}

MutterClipboard::~MutterClipboard() {
    if (enabled_) remote_.call(QStringLiteral("DisableClipboard"));
}

// Mutter announces the current selection, where there is one, before it answers. The answer reaches
// us first, the announcement a moment later: it is awaited at the first use, if that comes soon.
void MutterClipboard::started(const QString& path) {
    auto& bus = remote_.bus();
    const auto& interface = MutterRemoteDesktop::sessionInterface();
    const QString service = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
    bus.connect(service, path, interface, QStringLiteral("SelectionOwnerChanged"), this,
                SLOT(ownerChanged(QVariantMap)));
    bus.connect(service, path, interface, QStringLiteral("SelectionTransfer"), this,
                SLOT(transferAsked(QString, uint)));
    echoes_ = 0;
    const auto reply = remote_.call(QStringLiteral("EnableClipboard"), {QVariantMap()});
    enabled_ = reply.type() == QDBusMessage::ReplyMessage;
    if (!enabled_) {
        Diag::log("gnome: буфер обмена сеанса не включён: " + reply.errorMessage().toStdString());
        return;
    }
    announcing_ = true;
    announcedBy_ = platform::Clock::now() + kAnnouncementTimeout;
}

// An empty clipboard is announced by nothing: past the limit, none is awaited.
void MutterClipboard::awaitAnnouncement() {
    while (announcing_ && platform::Clock::now() < announcedBy_) {
        handleSignals();
        if (announcing_) QThread::msleep(1);
    }
    announcing_ = false;
}

// Whatever the session owned went with it.
void MutterClipboard::closed() {
    enabled_ = false;
    offered_.clear();
    source_.reset();
    if (receipt_.holdsOurText()) receipt_.lost();
}

// The signals that have come wait for the loop: they are handled here, as the loop would handle
// them, so that what we answer now follows what mutter said.
void MutterClipboard::handleSignals() { QCoreApplication::sendPostedEvents(this, QEvent::MetaCall); }

void MutterClipboard::catchUp() {
    handleSignals();
    if (announcing_) awaitAnnouncement();
}

// Mutter's signals come to us in its order, though not in order with its answers to our calls:
// the echo of our own selection tells which changes came before it.
void MutterClipboard::ownerChanged(const QVariantMap& options) {
    const bool ours = options.value(QStringLiteral("session-is-owner")).toBool();
    auto now = types(options.value(kTypes));
    if (announcing_) {
        announcing_ = false;  // the clipboard as it was at the start: no change
        offered_ = std::move(now);
        return;
    }
    if (echoes_ > 0 && (ours || now.empty())) {
        // Mutter reads each new selection at once for a copy of its own; for ours, that is the
        // first read asked after this.
        if (--echoes_ == 0) mutterCopyPending_ = source_ && source_->isOurText;
        return;
    }
    if (ours) return;
    ++changes_;
    if (echoes_ > 0) return;  // came before our own selection, which stands
    offered_ = std::move(now);
    if (source_) {
        source_.reset();
        if (receipt_.holdsOurText()) receipt_.lost();  // somebody copied over our text
    }
}

void MutterClipboard::transferAsked(const QString& type, uint serial) {
    const auto wanted = type.toStdString();
    const auto found = source_ ? std::find_if(source_->content.begin(), source_->content.end(),
                                              [&](const auto& served) { return served.first == wanted; })
                               : Content::iterator();
    if (!source_ || found == source_->content.end()) {
        remote_.call(QStringLiteral("SelectionWriteDone"), {serial, false});
        return;
    }
    const int fd = descriptor(remote_.call(QStringLiteral("SelectionWrite"), {serial}));
    if (fd < 0) {
        remote_.call(QStringLiteral("SelectionWriteDone"), {serial, false});
        return;
    }
    const bool mutters = mutterCopyPending_;
    mutterCopyPending_ = false;
    const bool counts = source_->isOurText && wanted != kSecretHint && !mutters;
    sender_.send(fd, found->second, [this, serial, counts, number = source_->serial](bool written) {
        remote_.call(QStringLiteral("SelectionWriteDone"), {serial, written});
        // Only a whole read of the text now on the clipboard is the paste target's.
        if (written && counts && source_ && source_->serial == number) receipt_.fetched();
    });
}

std::int64_t MutterClipboard::changeCount() {
    catchUp();
    return changes_;
}

void MutterClipboard::writeText(const std::string& text) { own(servedText(text), true); }

void MutterClipboard::write(const std::vector<platform::ClipboardItem>& items) { own(servedItems(items), false); }

void MutterClipboard::own(Content content, bool isOurText) {
    catchUp();  // a selection that came before ours counts before it
    if (!remote_.ready() || !enabled_) {
        receipt_.replaced(false);
        return;
    }
    std::vector<std::string> types;
    for (const auto& served : content) types.push_back(served.first);
    auto source = std::make_unique<Source>(Source{std::move(content), isOurText, ++sources_});
    // Transfers already under way keep their bytes.
    source_ = types.empty() ? nullptr : std::move(source);
    offered_.clear();
    ++changes_;
    bool owned = false;
    if (types.empty()) {
        // Mutter puts its copy of the last selection back when the clipboard has no owner: a
        // selection with nothing it keeps comes first, so that none is left to put back.
        owned = setSelection({kSecretHint}) && setSelection({});
    } else {
        owned = setSelection(types);
    }
    if (!owned) source_.reset();
    receipt_.replaced(isOurText && source_);
}

bool MutterClipboard::setSelection(const std::vector<std::string>& types) {
    QVariantMap options;
    if (!types.empty()) options.insert(kTypes, qtStrings(types));
    const auto reply = remote_.call(QStringLiteral("SetSelection"), {options});
    if (reply.type() == QDBusMessage::ReplyMessage) {
        ++echoes_;
        mutterCopyPending_ = false;
        return true;
    }
    Diag::log("gnome: буфер обмена не занят: " + reply.errorMessage().toStdString());
    return false;
}

std::vector<std::vector<std::string>> MutterClipboard::itemTypes() {
    catchUp();
    if (source_) {
        std::vector<std::string> types;
        for (const auto& served : source_->content) types.push_back(served.first);
        return {types};
    }
    if (!enabled_ || offered_.empty()) return {};
    return {offered_};
}

std::optional<platform::ClipboardData> MutterClipboard::data(std::size_t item, const std::string& type) {
    if (item != 0) return std::nullopt;
    if (source_) {
        const auto& content = source_->content;
        const auto found =
            std::find_if(content.begin(), content.end(), [&](const auto& served) { return served.first == type; });
        if (found == content.end()) return std::nullopt;
        return platform::ClipboardData{*found->second, {}};
    }
    if (!enabled_ || std::find(offered_.begin(), offered_.end(), type) == offered_.end()) return std::nullopt;
    auto bytes = read(type);
    if (!bytes) return std::nullopt;
    return platform::ClipboardData{std::move(*bytes), {}};
}

// Mutter pipes the owner's bytes to us as they come and closes the pipe at their end. It reads
// one type at a time: the pipe is read to its end (or dropped, which mutter notices) before the next.
std::optional<std::string> MutterClipboard::read(const std::string& type) {
    const int fd = descriptor(remote_.call(QStringLiteral("SelectionRead"), {QString::fromStdString(type)}));
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        pollfd readable{fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(std::chrono::milliseconds(kStepTimeout).count()));
        if (ready < 0 && errno == EINTR) continue;
        const auto got = ready > 0 ? ::read(fd, buffer, sizeof buffer) : -1;
        if (got > 0) {
            bytes.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && ready > 0 && (errno == EINTR || errno == EAGAIN)) continue;
        ::close(fd);
        if (got == 0) return bytes;
        return std::nullopt;
    }
}

void MutterClipboard::whenTextFetched(platform::Duration limit, std::function<void(bool fetched)> done) {
    receipt_.whenFetched(limit, std::move(done));
}

}  // namespace linuxlayer
