#pragma once
// Every desktop service the components use, handed to them by main (constructor injection).
// Each member is one small task-shaped port; a service that a desktop lacks is still present
// and answers as absent.
#include "platform/AccessibilityBus.h"
#include "platform/AudioCapture.h"
#include "platform/AudioDevices.h"
#include "platform/AudioFiles.h"
#include "platform/Clipboard.h"
#include "platform/DesktopReport.h"
#include "platform/FocusReader.h"
#include "platform/HotkeyService.h"
#include "platform/IndicatorPanel.h"
#include "platform/InputInjection.h"
#include "platform/KeySynth.h"
#include "platform/KeyboardLayout.h"
#include "platform/MusicPlayers.h"
#include "platform/OutputAudio.h"
#include "platform/RunLoop.h"
#include "platform/SleepWatcher.h"
#include "platform/SoundPlayer.h"
#include "platform/StateJournal.h"
#include "platform/Termination.h"
#include "platform/TrayIcon.h"
#include "platform/Trigger.h"
#include "platform/Workspace.h"

namespace platform {

struct Desktop {
    RunLoop& loop;
    InputInjection& injection;
    AccessibilityBus& accessibilityBus;
    KeyboardLayout& keyboard;
    Termination& termination;
    SleepWatcher& sleep;
    AudioDevices& audioDevices;
    AudioCapture& audioCapture;
    AudioFiles& audioFiles;
    HotkeyService& hotkeys;
    Trigger& trigger;
    MusicPlayers& musicPlayers;
    OutputAudio& outputAudio;
    IndicatorPanel& indicatorPanel;
    TrayIcon& trayIcon;
    Clipboard& clipboard;
    KeySynth& keySynth;
    Workspace& workspace;
    FocusReader& focusReader;
    SoundPlayer& sounds;
    StateJournal& journal;
    DesktopReport& report;
};

}  // namespace platform
