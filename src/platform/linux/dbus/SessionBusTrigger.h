#pragma once
// The trigger on the session bus: the helper owns the trigger's well-known name there and answers
// its two methods. A helper that finds the name held by another running helper never takes it
// from that one, so a key binding reaches one helper only and never moves to a newer one in
// silence; it waits in the bus's queue for the name and gets it once the holder has ended.
#include <functional>

#include <QObject>

#include "platform/Trigger.h"

namespace linuxlayer {

class SessionBusTrigger final : public QObject, public platform::Trigger {
    Q_OBJECT
public:
    SessionBusTrigger();
    // Gives the name back at once, so that a command run while the helper ends is told it is gone.
    ~SessionBusTrigger() override;

    // Takes the name with the first handler.
    void onRequest(std::function<void(platform::TriggerAction)> handler) override;

public slots:
    // The methods of the trigger's interface, named as triggerbus::method() says.
    Q_SCRIPTABLE void Toggle();
    Q_SCRIPTABLE void History();

private slots:
    void acquired(const QString& name);

private:
    void publish();
    void request(platform::TriggerAction action);

    std::function<void(platform::TriggerAction)> handler_;
    bool tried_ = false;
    bool owned_ = false;
};

}  // namespace linuxlayer
