/*
 * Places the undo journal in the per-user temporary directory; PrivateFile does the storing.
 */
#include "platform/linux/system/RuntimeStateJournal.h"

#include "platform/linux/system/TemporaryDirectory.h"

namespace linuxlayer {

RuntimeStateJournal::RuntimeStateJournal() : file_(userTemporaryDirectory() + "/dictation-helper-undo.json") {}

}  // namespace linuxlayer
