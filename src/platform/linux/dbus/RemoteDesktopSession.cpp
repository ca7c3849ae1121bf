/*
 * Keeps the callbacks for a session's start and close and runs them in order of registration, with
 * one flag telling whether a session is running now.
 */
#include "platform/linux/dbus/RemoteDesktopSession.h"

#include <QCoreApplication>
#include <QDBusArgument>

namespace linuxlayer {

// Delivers only the queued calls addressed to this object; other objects' events stay queued.
void RemoteDesktopSession::handleSignals() { QCoreApplication::sendPostedEvents(this, QEvent::MetaCall); }

void RemoteDesktopSession::onStarted(std::function<void()> started) {
    started_.push_back(std::move(started));
    // A late callback runs at once, and stays listed for later sessions.
    if (running_) started_.back()();
}

void RemoteDesktopSession::announceStarted() {
    running_ = true;
    for (const auto& started : started_) started();
}

void RemoteDesktopSession::announceClosed() {
    running_ = false;
    for (const auto& closed : closed_) closed();
}

QStringList RemoteDesktopSession::types(const QVariant& value) {
    QStringList list = value.toStringList();
    if (value.canConvert<QDBusArgument>()) {
        const auto argument = value.value<QDBusArgument>();
        // The structure must be entered before its list can be read.
        if (argument.currentType() == QDBusArgument::StructureType) {
            argument.beginStructure();
            argument >> list;
            argument.endStructure();
        } else if (argument.currentType() == QDBusArgument::ArrayType) {
            argument >> list;
        }
    }
    return list;
}

}  // namespace linuxlayer
