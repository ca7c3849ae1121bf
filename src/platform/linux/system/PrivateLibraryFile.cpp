/*
 * Finds a file from the running binary's real location; only the path beside the binary is checked
 * for existence, the fallback is returned unchecked.
 */
#include "platform/linux/system/PrivateLibraryFile.h"

namespace linuxlayer {

std::filesystem::path privateLibraryFile(const char* name) {
    std::error_code error;
    const auto binDir = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    if (error) return {};
    if (auto beside = binDir / name; std::filesystem::exists(beside, error)) return beside;
    return (binDir / DICTATION_MODULE_DIR / name).lexically_normal();
}

}  // namespace linuxlayer
