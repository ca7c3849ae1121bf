/*
 * Gathers the simulated services in one object and offers them to the code under test as
 * `desktop`. A test changes or reads the members directly, and both sides meet in the same state.
 * Members are constructed in declaration order, so a service that takes another one must stand
 * below it.
 */
#pragma once
// The whole simulated desktop: one object a test builds, pokes and reads.
#include "platform/Desktop.h"
#include "platform/sim/SimAudioFiles.h"
#include "platform/sim/SimClipboard.h"
#include "platform/sim/SimFocusReader.h"
#include "platform/sim/SimHotkeyService.h"
#include "platform/sim/SimIndicatorPanel.h"
#include "platform/sim/SimKeySynth.h"
#include "platform/sim/SimKeyboard.h"
#include "platform/sim/SimMedia.h"
#include "platform/sim/SimMicrophone.h"
#include "platform/sim/SimRunLoop.h"
#include "platform/sim/SimServices.h"
#include "platform/sim/SimSoundPlayer.h"
#include "platform/sim/SimTrayIcon.h"
#include "platform/sim/SimWorkspace.h"

namespace sim {

class SimDesktop {
public:
    explicit SimDesktop(SimRunLoop::Time time = SimRunLoop::Time::virtualTime);
    // A copy's key synthesiser would still refer to the clipboard and focus reader of the
    // original.
    SimDesktop(const SimDesktop&) = delete;
    SimDesktop& operator=(const SimDesktop&) = delete;

    SimRunLoop loop;
    SimInjection injection;
    SimAccessibilityBus accessibilityBus;
    SimKeyboard keyboard;
    SimTermination termination;
    SimSleep sleep;
    SimAudioDevices audioDevices;
    SimMicrophone microphone{audioDevices};
    SimAudioFiles audioFiles;
    SimHotkeyService hotkeys;
    SimTrigger trigger;
    SimMusicPlayers musicPlayers;
    SimOutputAudio outputAudio;
    SimIndicatorPanel indicatorPanel;
    SimTrayIcon trayIcon;
    SimClipboard clipboard{loop};
    SimFocusReader focusReader;
    // A paste reads this clipboard and lands in this reader's focused element, so both are
    // declared above.
    SimKeySynth keySynth{clipboard, focusReader};
    SimWorkspace workspace{loop};
    SimSoundPlayer sounds{loop};
    SimStateJournal journal;
    SimDesktopReport report;

    // Declared last because it is built from the members above.
    platform::Desktop desktop;
};

}  // namespace sim
