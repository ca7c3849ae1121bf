#pragma once
// Placeholder until the dictation session lands: the interface the application delegate uses.
#include <functional>
#include <string>

#include "Config.h"
#include "platform/Desktop.h"

enum class Phase { idle, recording, processing };

class Coordinator {
public:
    explicit Coordinator(platform::Desktop& desktop) : desktop_(desktop) {}

    std::function<void(bool isRecording, bool isProcessing)> onPhaseChange;
    Phase phase() const { return phase_; }

    void apply(const Config& config) { config_ = config; }
    void toggle() {}
    void handleStatus(const std::string&) {}
    void handleResult(const std::string&) {}
    void handleError(const std::string&) {}
    void shutdown() {}

private:
    platform::Desktop& desktop_;
    Config config_;
    Phase phase_ = Phase::idle;
};
