#include "platform/linux/x11/SelectionKeeper.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <charconv>
#include <csignal>
#include <string>

#include "FdWrite.h"
#include "platform/linux/system/PrivateLibraryFile.h"
#include "platform/linux/x11/XcbConnection.h"

extern char** environ;

namespace linuxlayer {

namespace {

constexpr auto kKeeperName = "dictation-selection-keeper";

// Atoms are the server's numbers for one connection: they travel by name. Each field ends with a
// line feed, and the bytes follow their length.
void field(std::string& out, std::string_view text) {
    out.append(text);
    out.push_back('\n');
}

std::string encoded(XcbConnection& x, const KeptSelection& kept) {
    std::string out;
    field(out, x.atomName(kept.selection));
    for (const auto& representation : kept.content) {
        field(out, x.atomName(representation.target));
        field(out, x.atomName(representation.type));
        field(out, std::to_string(representation.format));
        field(out, std::to_string(representation.bytes->size()));
        out.append(*representation.bytes);
    }
    return out;
}

// Takes one field off the front of `input`.
std::optional<std::string_view> nextField(std::string_view& input) {
    const auto end = input.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    const auto text = input.substr(0, end);
    input.remove_prefix(end + 1);
    return text;
}

std::optional<std::size_t> number(std::optional<std::string_view> text) {
    std::size_t value = 0;
    if (!text || text->empty()) return std::nullopt;
    const auto* end = text->data() + text->size();
    if (std::from_chars(text->data(), end, value).ptr != end) return std::nullopt;
    return value;
}

class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
};

}  // namespace

bool startSelectionKeeper(XcbConnection& x, const KeptSelection& kept) {
    const auto path = privateLibraryFile(kKeeperName);
    int ends[2] = {-1, -1};
    if (path.empty() || ::pipe2(ends, O_CLOEXEC) != 0) return false;
    SpawnSetup setup;
    // Its input is the content; its output and log go nowhere, so that a parent waiting for the
    // end of our standard error is not kept waiting by the keeper.
    posix_spawn_file_actions_adddup2(&setup.actions, ends[0], 0);
    posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, 1, 2);
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    // Our blocked and ignored signals are ours alone; its own session keeps it out of a signal
    // to our process group.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string program = path.string();
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv, environ);
    ::close(ends[0]);
    const bool written = spawned == 0 && writeAll(ends[1], encoded(x, kept));
    ::close(ends[1]);
    return written;
}

std::optional<KeptSelection> readKeptSelection(XcbConnection& x, std::string_view input) {
    const auto selection = nextField(input);
    if (!selection || selection->empty()) return std::nullopt;
    KeptSelection kept{x.atom(std::string(*selection)), {}};
    while (!input.empty()) {
        const auto target = nextField(input);
        const auto type = nextField(input);
        const auto format = number(nextField(input));
        const auto size = number(nextField(input));
        if (!target || !type || !format || !size || *size > input.size()) return std::nullopt;
        if (*format != 8 && *format != 16 && *format != 32) return std::nullopt;
        kept.content.push_back({x.atom(std::string(*target)), x.atom(std::string(*type)),
                                static_cast<std::uint8_t>(*format),
                                std::make_shared<const std::string>(input.substr(0, *size))});
        input.remove_prefix(*size);
    }
    if (kept.selection == XCB_ATOM_NONE) return std::nullopt;
    return kept;
}

}  // namespace linuxlayer
