#include "platform/linux/audio/LoadedAudioFiles.h"

#include <dlfcn.h>
#include <cerrno>
#include <filesystem>

#include "Log.h"
#include "platform/linux/audio/SoxrConverter.h"
#include "platform/linux/audio/WavFile.h"

namespace linuxlayer {

namespace {

// Where the module is: beside the binary, as in the build tree, or else in the private library
// directory of an installed tree, found from the binary's own place so the tree can be moved. Only
// these two: never a module found through a search path. Empty when the binary cannot be found.
std::filesystem::path modulePath() {
    std::error_code error;
    const auto binDir = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    if (error) return {};
    constexpr auto name = "dictation-aac.so";
    if (auto beside = binDir / name; std::filesystem::exists(beside, error)) return beside;
    return (binDir / DICTATION_MODULE_DIR / name).lexically_normal();
}

platform::AudioFiles* loadModule() {
    const auto path = modulePath();
    if (path.empty()) return nullptr;
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        Diag::log(std::string("модуль AAC не загружен: ") + ::dlerror());
        return nullptr;
    }
    Diag::log("модуль AAC загружен: " + path.string());
    using Entry = platform::AudioFiles* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(module, "dictation_aac_audio_files"));
    return entry ? entry() : nullptr;
}

}  // namespace

platform::AudioFiles* LoadedAudioFiles::files() {
    std::call_once(loaded_, [this] { files_ = loadModule(); });
    return files_;
}

LoadedAudioFiles::~LoadedAudioFiles() {
    if (loader_.joinable()) loader_.join();
}

// Main thread only, like every call of the recorder.
void LoadedAudioFiles::loadInBackground() {
    if (!loader_.joinable()) loader_ = std::thread([this] { files(); });
}

void LoadedAudioFiles::prepare(platform::AudioFileKind kind) {
    if (kind == platform::AudioFileKind::aacM4a) loadInBackground();
}

platform::Result<std::unique_ptr<platform::AudioFile>, std::error_code> LoadedAudioFiles::create(
    const std::string& path, platform::AudioFileKind kind) {
    if (kind == platform::AudioFileKind::wavPcm16) return WavFile::create(path);
    if (auto* loaded = files()) return loaded->create(path, kind);
    return platform::failure(std::error_code(ELIBACC, std::generic_category()));  // the module this needs is not there
}

std::unique_ptr<platform::AudioConverter> LoadedAudioFiles::makeConverter(platform::AudioFormat from,
                                                                          platform::AudioFormat to) {
    return SoxrConverter::make(from, to);
}

}  // namespace linuxlayer
