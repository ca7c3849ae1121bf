#pragma once
// The files installed for this helper alone (its AAC module, its selection keeper), never looked
// for on a search path.
#include <filesystem>

namespace linuxlayer {

// Beside the binary, as in the build tree, or else in the private library directory of an
// installed tree, found from the binary's own place so the tree can be moved. Empty when the
// binary cannot be found.
std::filesystem::path privateLibraryFile(const char* name);

}  // namespace linuxlayer
