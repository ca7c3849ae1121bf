/*
 * Finds the desktop entry that belongs to a window by comparing names without regard to case. find
 * calls refresh, which runs scan again only when a recorded directory time differs; scan walks the
 * directories in order and parse turns each file into a record. The records keep that order, so
 * the first match comes from the most important directory. find may replace the stored entries and
 * takes no lock, so calls on one object must not overlap.
 */
#include "platform/linux/system/DesktopEntries.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

#include <glib.h>

namespace linuxlayer {

namespace {

namespace fs = std::filesystem;

using ParsedEntry = DesktopEntries::Parsed;

std::string lowered(std::string text) {
    // tolower is undefined for negative values, which a plain char holding a UTF-8 byte can have;
    // hence the unsigned parameter.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// An empty name matches nothing; otherwise an entry without StartupWMClass would match a window
// without a class.
bool sameName(const std::string& a, const std::string& b) { return !a.empty() && lowered(a) == lowered(b); }

using KeyFile = std::unique_ptr<GKeyFile, decltype(&g_key_file_unref)>;
using GlibString = std::unique_ptr<gchar, decltype(&g_free)>;
using GlibStrings = std::unique_ptr<gchar*, decltype(&g_strfreev)>;

// Takes ownership of GLib's string and frees it; a null, as for a missing key, becomes an empty
// string.
std::string stringOf(GlibString value) { return value ? std::string(value.get()) : std::string(); }

std::string keyOf(GKeyFile* file, const char* key) {
    return stringOf({g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, key, nullptr), g_free});
}

// A missing or malformed key reads as false.
bool flagOf(GKeyFile* file, const char* key) {
    return g_key_file_get_boolean(file, G_KEY_FILE_DESKTOP_GROUP, key, nullptr) != FALSE;
}

// "env VAR=1 /usr/bin/prog %U" names prog; the words are split and unquoted as a shell would.
std::string programOf(const std::string& exec) {
    gchar** words = nullptr;
    // On failure GLib leaves no words to free, so the owner is made only after this check.
    if (exec.empty() || g_shell_parse_argv(exec.c_str(), nullptr, &words, nullptr) == FALSE) return {};
    const GlibStrings owned(words, g_strfreev);
    for (auto* const* word = words; *word; ++word) {
        const std::string_view text = *word;
        if (text == "env" || text.find('=') != std::string_view::npos) continue;
        // Without a slash rfind gives npos, and adding 1 wraps to 0, so "prog" stays whole while
        // "/usr/bin/prog" becomes "prog".
        return std::string(text.substr(text.rfind('/') + 1));
    }
    return {};
}

// Name[lang_COUNTRY], then Name[lang], then Name, as GLib orders them for the language asked; an
// empty translation is none.
std::string localizedName(GKeyFile* file, const std::string& locale) {
    auto name = locale.empty()
                    ? std::string()
                    : stringOf({g_key_file_get_locale_string(file, G_KEY_FILE_DESKTOP_GROUP,
                                                             G_KEY_FILE_DESKTOP_KEY_NAME, locale.c_str(), nullptr),
                                g_free});
    return name.empty() ? keyOf(file, G_KEY_FILE_DESKTOP_KEY_NAME) : name;
}

// Only the [Desktop Entry] group counts, and a file GLib cannot read counts as none; a hidden
// entry is a deleted one. A program that runs in a terminal (a shell, an interpreter) has no
// window of its own to be named by. GDesktopAppInfo would read the same keys but drops every entry
// whose program is not on this process's PATH, which a window's program need not be.
std::optional<ParsedEntry> parse(const fs::path& file, std::string id, const std::string& locale) {
    // The translations are kept: GLib otherwise keeps only those of this process's language.
    const KeyFile keys(g_key_file_new(), g_key_file_unref);
    if (g_key_file_load_from_file(keys.get(), file.c_str(), G_KEY_FILE_KEEP_TRANSLATIONS, nullptr) == FALSE) {
        return std::nullopt;
    }
    // Type must be present and say Application, and the untranslated Name must exist even when a
    // translation does.
    if (flagOf(keys.get(), G_KEY_FILE_DESKTOP_KEY_HIDDEN) || flagOf(keys.get(), G_KEY_FILE_DESKTOP_KEY_TERMINAL) ||
        keyOf(keys.get(), G_KEY_FILE_DESKTOP_KEY_TYPE) != G_KEY_FILE_DESKTOP_TYPE_APPLICATION ||
        keyOf(keys.get(), G_KEY_FILE_DESKTOP_KEY_NAME).empty()) {
        return std::nullopt;
    }
    return ParsedEntry{{std::move(id), localizedName(keys.get(), locale)},
                       keyOf(keys.get(), G_KEY_FILE_DESKTOP_KEY_STARTUP_WM_CLASS),
                       programOf(keyOf(keys.get(), G_KEY_FILE_DESKTOP_KEY_EXEC))};
}

// A directory that cannot be read gets the smallest time. One that is missing thus compares equal
// until it appears, and its appearance then causes a new scan.
fs::file_time_type modified(const std::string& directory) {
    std::error_code error;
    const auto time = fs::last_write_time(directory, error);
    return error ? fs::file_time_type::min() : time;
}

// Every entry once, by id; an id found in an earlier directory shadows the later ones.
std::vector<ParsedEntry> scan(const std::vector<std::string>& directories, const std::string& locale,
                              std::vector<std::pair<std::string, fs::file_time_type>>& stamps) {
    std::vector<ParsedEntry> entries;
    std::vector<std::string> seen;
    stamps.clear();
    for (const auto& directory : directories) {
        // The time is taken before the directory is read: a file added during the walk leaves a
        // newer time behind, so the next refresh scans again.
        stamps.emplace_back(directory, modified(directory));
        std::error_code error;
        // A failure to open or advance ends the walk of this directory only; the next one is still
        // tried. A successful increment clears an error left by the checks on a single entry.
        for (fs::recursive_directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
            if (it->is_directory(error)) stamps.emplace_back(it->path().string(), modified(it->path().string()));
            if (!it->is_regular_file(error) || it->path().extension() != ".desktop") continue;
            // The id comes from the path below the directory: "kde/foo.desktop" becomes "kde/foo",
            // then "kde-foo". Only the last extension goes, so "org.gnome.gedit.desktop" keeps its
            // dots.
            auto id = fs::relative(it->path(), directory, error).replace_extension().string();
            std::replace(id.begin(), id.end(), '/', '-');
            if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
            // Recorded before parsing, so a hidden or unreadable entry in an earlier directory
            // still masks the same id in later ones.
            seen.push_back(id);
            if (auto parsed = parse(it->path(), id, locale)) entries.push_back(std::move(*parsed));
        }
    }
    return entries;
}

// "org.gnome.gedit" gives "gedit"; an id without a dot comes back whole, as npos + 1 is 0.
std::string lastDottedPart(const std::string& id) { return id.substr(id.rfind('.') + 1); }

}  // namespace

std::vector<std::string> DesktopEntries::defaultDirectories() {
    std::vector<std::string> directories;
    if (const char* home = std::getenv("XDG_DATA_HOME"); home && *home) {
        directories.push_back(std::string(home) + "/applications");
    } else if (const char* user = std::getenv("HOME"); user && *user) {
        directories.push_back(std::string(user) + "/.local/share/applications");
    }
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    // Empty parts are skipped: "/a::/b" yields "/a/applications" and "/b/applications". The last
    // part has no colon, so its end is clamped to the list's size, and start then moves past it to
    // end the loop.
    for (std::size_t start = 0; start <= list.size();) {
        const auto end = std::min(list.find(':', start), list.size());
        if (end > start) directories.push_back(list.substr(start, end - start) + "/applications");
        start = end + 1;
    }
    return directories;
}

DesktopEntries::DesktopEntries(std::vector<std::string> directories, std::string locale)
    : directories_(std::move(directories)), locale_(locale == "C" ? "" : std::move(locale)) {}

void DesktopEntries::refresh() {
    // all_of is true for an empty list, so scanned_ is what forces the first scan.
    const bool unchanged = scanned_ && std::all_of(stamps_.begin(), stamps_.end(), [](const auto& stamp) {
                               return modified(stamp.first) == stamp.second;
                           });
    if (unchanged) return;
    entries_ = scan(directories_, locale_, stamps_);
    scanned_ = true;
}

std::optional<DesktopEntry> DesktopEntries::find(const std::string& wmClass, const std::string& wmInstance,
                                                 const std::string& executable) {
    refresh();
    // Gives a copy of the first match, so the result stays valid after a later scan replaces
    // entries_.
    const auto first = [&](auto matches) -> std::optional<DesktopEntry> {
        for (const auto& parsed : entries_) {
            if (matches(parsed)) return parsed.entry;
        }
        return std::nullopt;
    };
    // Each rule goes through all entries before a weaker one is tried, so a StartupWMClass match
    // late in the list beats an id match at its start.
    if (auto byWMClass = first([&](const ParsedEntry& e) {
            return sameName(e.startupWMClass, wmClass) || sameName(e.startupWMClass, wmInstance);
        })) {
        return byWMClass;
    }
    // A window of class "Gedit" finds "org.gnome.gedit" through the last part of its id.
    if (auto byId = first([&](const ParsedEntry& e) {
            return sameName(e.entry.id, wmClass) || sameName(e.entry.id, wmInstance) ||
                   sameName(lastDottedPart(e.entry.id), wmClass) || sameName(lastDottedPart(e.entry.id), wmInstance);
        })) {
        return byId;
    }
    return first([&](const ParsedEntry& e) { return sameName(e.executable, executable); });
}

}  // namespace linuxlayer
