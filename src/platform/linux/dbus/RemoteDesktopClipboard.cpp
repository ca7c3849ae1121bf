#include "platform/linux/dbus/RemoteDesktopClipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <utility>

#include <QDBusUnixFileDescriptor>
#include <QStringList>
#include <QThread>

#include "Log.h"
#include "platform/linux/ClipboardPipe.h"
#include "platform/linux/ClipboardText.h"
#include "platform/linux/dbus/RemoteDesktopSession.h"

namespace linuxlayer {

namespace {

// A program that sends nothing for this long on one type has that type skipped; as on X11, it is
// generous for slow machines and for programs that encode an image only when asked.
constexpr auto kStepTimeout = std::chrono::seconds(2);
// How long mutter's announcement of the clipboard it has may take to reach us.
constexpr auto kAnnouncementTimeout = std::chrono::seconds(1);
QStringList qtStrings(const std::vector<std::string>& strings) {
    QStringList list;
    for (const auto& string : strings) list.append(QString::fromStdString(string));
    return list;
}

std::vector<std::string> strings(const QStringList& list) {
    std::vector<std::string> strings;
    for (const auto& string : list) strings.push_back(string.toStdString());
    return strings;
}

// The descriptor of a reply that carries one, a copy of our own; -1 otherwise.
int descriptor(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return -1;
    const auto fd = reply.arguments().at(0).value<QDBusUnixFileDescriptor>();
    return fd.isValid() ? ::fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 0) : -1;
}

}  // namespace

RemoteDesktopClipboard::RemoteDesktopClipboard(RemoteDesktopSession& remote, platform::RunLoop& loop)
    : remote_(remote), sender_(loop), receipt_(loop) {
    connect(&remote_, &RemoteDesktopSession::selectionOwnerChanged, this, &RemoteDesktopClipboard::ownerChanged);
    connect(&remote_, &RemoteDesktopSession::selectionTransfer, this, &RemoteDesktopClipboard::transferAsked);
    remote_.onStarted([this] { started(); });
    remote_.onClosed([this] { closed(); });
    remote_.ready();
}

RemoteDesktopClipboard::~RemoteDesktopClipboard() {
    if (enabled_) remote_.disableClipboard();
}

// The desktop announces the current selection, where there is one, as it turns the session's
// clipboard on. Mutter's answer reaches us first, the announcement a moment later: it is awaited
// at the first use, if that comes soon. The portal may hand the announcement on before its answer.
void RemoteDesktopClipboard::started() {
    echoes_ = 0;
    QString error;
    enabled_ = remote_.enableClipboard(error);
    if (!enabled_) {
        Diag::log("удалённый рабочий стол: буфер обмена сеанса не включён: " + error.toStdString());
        return;
    }
    announcing_ = !std::exchange(announced_, false);
    announcedBy_ = platform::Clock::now() + kAnnouncementTimeout;
}

// An empty clipboard is announced by nothing: past the limit, none is awaited.
void RemoteDesktopClipboard::awaitAnnouncement() {
    while (announcing_ && platform::Clock::now() < announcedBy_) {
        handleSignals();
        if (announcing_) QThread::msleep(1);
    }
    announcing_ = false;
}

// Whatever the session owned went with it.
void RemoteDesktopClipboard::closed() {
    enabled_ = false;
    announced_ = false;
    offered_.clear();
    source_.reset();
    if (receipt_.holdsOurText()) receipt_.lost();
}

void RemoteDesktopClipboard::handleSignals() { remote_.handleSignals(); }

void RemoteDesktopClipboard::catchUp() {
    handleSignals();
    if (announcing_) awaitAnnouncement();
}

// The desktop's signals come to us in its order, though not in order with its answers to our calls:
// the echo of our own selection tells which changes came before it.
void RemoteDesktopClipboard::ownerChanged(const QStringList& offered, bool ours) {
    auto now = strings(offered);
    if (announcing_ || !enabled_) {
        announced_ = !enabled_;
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

void RemoteDesktopClipboard::transferAsked(const QString& type, uint serial) {
    const auto wanted = type.toStdString();
    auto bytes = source_ ? servedBytes(source_->content, wanted) : nullptr;
    if (!bytes) {
        remote_.selectionWriteDone(serial, false);
        return;
    }
    const int fd = descriptor(remote_.selectionWrite(serial));
    if (fd < 0) {
        remote_.selectionWriteDone(serial, false);
        return;
    }
    const bool mutters = mutterCopyPending_;
    mutterCopyPending_ = false;
    const bool counts = source_->isOurText && wanted != kSecretHint && !mutters;
    sender_.send(fd, std::move(bytes), [this, serial, counts, number = source_->serial](bool written) {
        remote_.selectionWriteDone(serial, written);
        // Only a whole read of the text now on the clipboard is the paste target's.
        if (written && counts && source_ && source_->serial == number) receipt_.fetched();
    });
}

std::int64_t RemoteDesktopClipboard::changeCount() {
    catchUp();
    return changes_;
}

bool RemoteDesktopClipboard::writeText(const std::string& text) {
    own(servedText(text), true);
    return receipt_.holdsOurText();
}

void RemoteDesktopClipboard::write(const std::vector<platform::ClipboardItem>& items) {
    own(servedItems(items), false);
}

void RemoteDesktopClipboard::own(Content content, bool isOurText) {
    catchUp();  // a selection that came before ours counts before it
    if (!remote_.ready() || !enabled_) {
        receipt_.replaced(false);
        return;
    }
    const auto types = servedTypes(content);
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

bool RemoteDesktopClipboard::setSelection(const std::vector<std::string>& types) {
    const auto reply = remote_.setSelection(qtStrings(types));
    if (reply.type() == QDBusMessage::ReplyMessage) {
        ++echoes_;
        mutterCopyPending_ = false;
        return true;
    }
    Diag::log("удалённый рабочий стол: буфер обмена не занят: " + reply.errorMessage().toStdString());
    return false;
}

std::vector<std::vector<std::string>> RemoteDesktopClipboard::itemTypes() {
    catchUp();
    if (source_) return {servedTypes(source_->content)};
    if (!enabled_ || offered_.empty()) return {};
    return {offered_};
}

platform::ClipboardRead RemoteDesktopClipboard::data(std::size_t item, const std::string& type,
                                                     const platform::ClipboardReadLimit& limit) {
    const auto unreadable = platform::failure(platform::ClipboardReadRefusal::unreadable);
    if (item != 0) return unreadable;
    if (source_) return servedData(source_->content, type);
    if (!enabled_ || std::find(offered_.begin(), offered_.end(), type) == offered_.end()) return unreadable;
    return read(type, limit);
}

// The desktop pipes the owner's bytes to us as they come and closes the pipe at their end. It reads
// one type at a time: the pipe is read to its end (or dropped, which mutter notices) before the next.
// Mutter reads one type at a time, and ends a read in its own loop a moment after it closed the
// pipe: the next type asked for before then is refused as a read in parallel, and is asked again.
QDBusMessage RemoteDesktopClipboard::askToRead(const std::string& type) {
    const auto by = platform::Clock::now() + kStepTimeout;
    for (;;) {
        auto reply = remote_.selectionRead(QString::fromStdString(type));
        if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.LimitsExceeded") ||
            platform::Clock::now() >= by) {
            return reply;
        }
        QThread::msleep(5);
    }
}

platform::ClipboardRead RemoteDesktopClipboard::read(const std::string& type,
                                                     const platform::ClipboardReadLimit& limit) {
    const auto reply = askToRead(type);
    const int fd = descriptor(reply);
    if (fd < 0) {
        Diag::log("буфер обмена: " + type + " не прочитан: " + reply.errorMessage().toStdString());
        return platform::failure(platform::ClipboardReadRefusal::unreadable);
    }
    auto read = readClipboardPipe(fd, limit, kStepTimeout, [](int readable, platform::TimePoint by) {
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(by - platform::Clock::now());
            pollfd polled{readable, POLLIN, 0};
            const int ready = ::poll(&polled, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
            if (ready >= 0 || errno != EINTR) return ready > 0;
        }
    });
    if (!read && read.reason() == platform::ClipboardReadRefusal::unreadable) {
        Diag::log("буфер обмена: " + type + " не прочитан: владелец молчит или ошибка чтения");
    }
    return read;
}

void RemoteDesktopClipboard::whenTextFetched(platform::Duration limit, std::function<void(bool fetched)> done) {
    receipt_.whenFetched(limit, std::move(done));
}

}  // namespace linuxlayer
