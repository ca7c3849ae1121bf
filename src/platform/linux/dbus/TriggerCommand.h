#pragma once
// `dictation-helper --toggle` and `--history`: the command a desktop's key binding runs. It asks
// the running helper over the session bus with Qt's core alone, so it touches neither the display
// nor the sound server.
#include "platform/Trigger.h"

namespace linuxlayer {

// The exit code: 0 once the running helper has taken the request; 1, with one line on standard
// error, when there is none or it did not answer.
int sendTrigger(platform::TriggerAction action, int& argc, char** argv);

}  // namespace linuxlayer
