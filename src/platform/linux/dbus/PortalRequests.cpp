/*
 * Builds request names from a process-wide atomic counter plus a random number, and derives the
 * matching object path from the connection's unique name.
 */
#include "platform/linux/dbus/PortalRequests.h"

#include <atomic>
#include <cstdint>

#include <QRandomGenerator>

namespace linuxlayer::portal {

QString uniqueToken() {
    static std::atomic<std::uint64_t> count{0};
    return QStringLiteral("dictation_%1_%2").arg(++count).arg(QRandomGenerator::global()->generate());
}

QString requestPath(const QDBusConnection& bus, const QString& handleToken) {
    // ":1.42" becomes "1_42": the colon is dropped and dots replaced, as D-Bus path elements allow
    // neither.
    auto sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, handleToken);
}

}  // namespace linuxlayer::portal
