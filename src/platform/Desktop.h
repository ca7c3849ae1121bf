#pragma once
// Every desktop service the components use, handed to them by main (constructor injection).
// Each member is one small task-shaped port; a service that a desktop lacks is still present
// and answers as absent.
#include "platform/AccessibilityTrust.h"
#include "platform/AudioDevices.h"
#include "platform/KeyboardLayout.h"
#include "platform/RunLoop.h"
#include "platform/SleepWatcher.h"
#include "platform/Termination.h"

namespace platform {

struct Desktop {
    RunLoop& loop;
    AccessibilityTrust& trust;
    KeyboardLayout& keyboard;
    Termination& termination;
    SleepWatcher& sleep;
    AudioDevices& audioDevices;
};

}  // namespace platform
