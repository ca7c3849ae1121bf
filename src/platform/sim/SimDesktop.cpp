/*
 * Passes the simulated services to the platform::Desktop aggregate in the order its fields expect;
 * that order differs from the members' declaration order in places.
 */
#include "platform/sim/SimDesktop.h"

namespace sim {

SimDesktop::SimDesktop(SimRunLoop::Time time)
    : loop(time), desktop{loop,         injection,      accessibilityBus, keyboard,  termination, sleep,
                          audioDevices, microphone,     audioFiles,       hotkeys,   trigger,     musicPlayers,
                          outputAudio,  indicatorPanel, trayIcon,         clipboard, keySynth,    workspace,
                          focusReader,  sounds,         journal,          report} {}

}  // namespace sim
