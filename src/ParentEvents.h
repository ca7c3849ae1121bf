#pragma once
// What the helper has to tell its parent, as typed events. The components report through this and
// know nothing of the wire; ParentProtocol turns each event into its line.
#include <string>
#include <vector>

#include "AudioInputDevice.h"
#include "platform/DesktopReport.h"

class ParentEvents {
public:
    // What the user has to allow before the helper can do its work.
    enum class Permission { microphone, accessibility };

    virtual ~ParentEvents() = default;

    // The start-up steps are done; whether the helper may send keystrokes and read the focus, and
    // what works on this desktop.
    virtual void ready(bool accessibility, const platform::CapabilityStates& desktop) = 0;
    // The answer to the parent's question about permissions, with the same two.
    virtual void permissions(bool accessibility, const platform::CapabilityStates& desktop) = 0;
    // The answer to the parent's question about microphones.
    virtual void devices(const std::vector<AudioInputDevice>& items, const std::string& defaultTitle) = 0;
    // Something the user should hear about that stops nothing, such as a hotkey that is taken.
    virtual void warning(const std::string& message) = 0;
    virtual void permissionNeeded(Permission what) = 0;

    // A dictation: the microphone is open, with `app` in front.
    virtual void recordingStarted(const std::string& app) = 0;
    // The recording is on disk and the parent's to transcribe.
    virtual void audioReady(const std::string& id, const std::string& path, double duration, const std::string& app,
                            const std::string& bundleId) = 0;
    // The dictation ended without audio worth handing over.
    virtual void cancelled(const std::string& reason) = 0;
    // The text is in `app`.
    virtual void inserted(const std::string& app) = 0;
    // The text was not pasted, for `reason`; it is on the clipboard unless the reason is that the
    // clipboard refused it.
    virtual void notInserted(const std::string& reason) = 0;

    // The user asked for one of the parent's windows.
    virtual void openSettings() = 0;
    virtual void openApp() = 0;
    virtual void openTranscripts() = 0;
    virtual void openAccessibilityHelp() = 0;
};
