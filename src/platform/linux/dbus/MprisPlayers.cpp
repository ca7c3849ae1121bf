/*
 * Finds the media players on the session bus and reads or changes their playback over MPRIS.
 * Listing starts from the well-known names, resolves each to its unique bus name and hands that
 * out as the player's id; status, pause and play then call that id directly. Nothing is cached, so
 * each call sees the bus as it is at that moment. The calls to players block, each for at most
 * callTimeoutMs.
 */
#include "platform/linux/dbus/MprisPlayers.h"

#include <algorithm>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QStringList>

namespace linuxlayer {

namespace {

const QString prefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// A hung player must not hold up the start of a dictation for long.
constexpr int callTimeoutMs = 1000;

QDBusConnection bus() { return QDBusConnection::sessionBus(); }

// Compares just the first part after the prefix, so a name ending in "spotify.instance7" counts
// too, while "spotifyd" does not.
bool isSpotify(const QString& wellKnown) {
    return wellKnown.mid(prefix.size())
               .section(QLatin1Char('.'), 0, 0)
               .compare(QStringLiteral("spotify"), Qt::CaseInsensitive) == 0;
}

// The well-known player names: every other player first, Spotify last, each group by name.
QStringList playerNames() {
    // Checked first because the bus interface used below is null without a connection.
    if (!bus().isConnected()) return {};
    QDBusReply<QStringList> names = bus().interface()->registeredServiceNames();
    if (!names.isValid()) return {};
    QStringList players;
    for (const auto& name : names.value())
        if (name.startsWith(prefix)) players << name;
    // Where the two differ in group, a goes first exactly when b is the Spotify one; within a
    // group the names decide. This gives std::sort the strict order it needs.
    std::sort(players.begin(), players.end(), [](const QString& a, const QString& b) {
        const bool aLast = isSpotify(a);
        const bool bLast = isSpotify(b);
        return aLast != bLast ? bLast : a < b;
    });
    return players;
}

// Empty when the name lost its owner between the listing and this question.
QString uniqueOwner(const QString& wellKnown) {
    QDBusReply<QString> owner = bus().interface()->serviceOwner(wellKnown);
    return owner.isValid() ? owner.value() : QString();
}

// Nothing on an error, a timeout or a property the player does not have; callers cannot tell these
// apart.
std::optional<QVariant> property(const QString& owner, const QString& interface, const QString& name) {
    auto get = QDBusMessage::createMethodCall(owner, objectPath, propertiesInterface, QStringLiteral("Get"));
    get << interface << name;
    QDBusReply<QDBusVariant> reply = bus().call(get, QDBus::Block, callTimeoutMs);
    if (!reply.isValid()) return std::nullopt;
    return reply.value().variant();
}

// True means that the player answered without an error within the timeout, not that its playback
// has changed.
bool callPlayer(const std::string& playerId, const QString& method) {
    if (!bus().isConnected()) return false;
    auto call = QDBusMessage::createMethodCall(QString::fromStdString(playerId), objectPath, playerInterface, method);
    return bus().call(call, QDBus::Block, callTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

}  // namespace

// Keeps the order of playerNames, so Spotify comes last unless its program also holds another
// player name, which is then met first.
std::vector<platform::MusicPlayer> MprisPlayers::players() {
    std::vector<platform::MusicPlayer> found;
    for (const auto& wellKnown : playerNames()) {
        const QString owner = uniqueOwner(wellKnown);
        if (owner.isEmpty()) continue;
        const auto id = owner.toStdString();
        // One program may hold several player names; it is still one player.
        if (std::any_of(found.begin(), found.end(), [&](const auto& player) { return player.id == id; })) continue;
        // A player without a usable Identity is named by the rest of its bus name:
        // "org.mpris.MediaPlayer2.vlc" gives "vlc".
        const auto identity = property(owner, rootInterface, QStringLiteral("Identity"));
        const QString name =
            identity && !identity->toString().isEmpty() ? identity->toString() : wellKnown.mid(prefix.size());
        found.push_back({id, name.toStdString()});
    }
    return found;
}

// Nothing means that the state could not be read, for instance because the player has quit;
// stopped is a real answer.
std::optional<platform::PlaybackStatus> MprisPlayers::status(const std::string& playerId) {
    if (!bus().isConnected()) return std::nullopt;
    const QString owner = QString::fromStdString(playerId);
    const auto playback = property(owner, playerInterface, QStringLiteral("PlaybackStatus"));
    if (!playback) return std::nullopt;
    const QString text = playback->toString();
    if (text == QLatin1String("Paused")) return platform::PlaybackStatus::paused;
    // Any text other than the two known ones counts as stopped, an empty one included.
    if (text != QLatin1String("Playing")) return platform::PlaybackStatus::stopped;
    // A stream that cannot be paused (a live radio in some players) is left alone: to us it is
    // not music we could pause.
    const auto canPause = property(owner, playerInterface, QStringLiteral("CanPause"));
    // A playing player that does not say whether it can be paused is reported as unknown, not as
    // playing.
    if (!canPause) return std::nullopt;
    return canPause->toBool() ? platform::PlaybackStatus::playing : platform::PlaybackStatus::stopped;
}

bool MprisPlayers::pause(const std::string& playerId) { return callPlayer(playerId, QStringLiteral("Pause")); }

bool MprisPlayers::play(const std::string& playerId) { return callPlayer(playerId, QStringLiteral("Play")); }

// A process with several player names appears once, as the set drops repeats. A name whose process
// cannot be found is skipped.
std::set<pid_t> MprisPlayers::ownerPids() {
    std::set<pid_t> pids;
    for (const auto& wellKnown : playerNames()) {
        QDBusReply<uint> pid = bus().interface()->servicePid(wellKnown);
        if (pid.isValid() && pid.value() > 0) pids.insert(static_cast<pid_t>(pid.value()));
    }
    return pids;
}

}  // namespace linuxlayer
