#pragma once
// Where the trigger lives on the session bus: the one well-known name a running helper owns, its
// object and interface, and a method per action, shared by the helper and `--toggle`/`--history`.
#include <QString>

#include "platform/Trigger.h"

namespace linuxlayer::triggerbus {

inline const QString service = QStringLiteral("org.example.DictationHelper");
inline const QString path = QStringLiteral("/org/example/DictationHelper");
inline const QString interface = QStringLiteral("org.example.DictationHelper.Trigger");

// The names of SessionBusTrigger's exported slots.
inline QString method(platform::TriggerAction action) {
    return action == platform::TriggerAction::toggle ? QStringLiteral("Toggle") : QStringLiteral("History");
}

}  // namespace linuxlayer::triggerbus
