#pragma once
// What every request to the desktop portal is named by: a token of ours, and the path the portal
// answers the request on, which it makes from our bus name and that token.
#include <QDBusConnection>
#include <QString>

namespace linuxlayer::portal {

// A handle or session token no other of this process's requests has had.
QString uniqueToken();
// Where the Response to the request with `handleToken` comes, from a portal that keeps to the
// predictable paths (older ones name another in their reply).
QString requestPath(const QDBusConnection& bus, const QString& handleToken);

}  // namespace linuxlayer::portal
