#pragma once
// The wire side of the parent's events: each becomes one line, a compact JSON object and a line
// feed, handed to a sender, the parent link itself unless a test says otherwise. The only place
// that knows the events' names and members; ParentCommands is its counterpart for the commands.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "ParentEvents.h"
#include "platform/ParentLink.h"

using Json = nlohmann::json;

class ParentProtocol : public ParentEvents {
public:
    using Sender = std::function<void(std::string line)>;

    explicit ParentProtocol(platform::ParentLink& link)
        : send_([&link](std::string line) { link.send(std::move(line)); }) {}
    explicit ParentProtocol(Sender send) : send_(std::move(send)) {}

    void ready(bool accessibility, const platform::CapabilityStates& desktop) override;
    void permissions(bool accessibility, const platform::CapabilityStates& desktop) override;
    void devices(const std::vector<AudioInputDevice>& items, const std::string& defaultTitle) override;
    void warning(const std::string& message) override;
    void permissionNeeded(Permission what) override;
    void recordingStarted(const std::string& app) override;
    void audioReady(const std::string& id, const std::string& path, double duration, const std::string& app,
                    const std::string& bundleId) override;
    void cancelled(const std::string& reason) override;
    void inserted(const std::string& app) override;
    void notInserted(const std::string& reason) override;
    void openSettings() override;
    void openApp() override;
    void openTranscripts() override;
    void openAccessibilityHelp() override;

private:
    void send(const Json& message);

    Sender send_;
};
