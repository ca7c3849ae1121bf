#pragma once
// Where the desktop portal's restore token for our remote desktop session is kept: the user's yes
// in the portal's dialog, given once, stands for every later session while the token does.
#include "platform/linux/system/PrivateFile.h"

namespace linuxlayer {

// $XDG_STATE_HOME/dictation-helper/remote-desktop-token (~/.local/state by default), its folders
// made private where they are missing. Not the per-user temporary directory of the undo journal:
// that one is emptied at logout, and the consent must outlive the login.
PrivateFile consentTokenFile();

}  // namespace linuxlayer
