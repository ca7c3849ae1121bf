/*
 * Finds the installed application behind a window by keeping a parsed list of .desktop files and
 * searching it. find() first calls refresh(), which has scan() and parse() rebuild the list only
 * when a recorded directory's modification time differs. The list keeps the order of the
 * directories, so within one pass the entry from the more important directory wins. The entries
 * and the time stamps belong to the same scan and are replaced together, so calls on one object
 * must not overlap between threads.
 */
#include "platform/linux/system/DesktopEntries.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace linuxlayer {

namespace {

namespace fs = std::filesystem;

using ParsedEntry = DesktopEntries::Parsed;

std::string lowered(std::string text) {
    // The unsigned char parameter matters: a byte above 127 passed to std::tolower as a negative
    // char would be undefined behaviour.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Empty never equals empty, so an entry without StartupWMClass does not match a window that
// reports no class.
bool sameName(const std::string& a, const std::string& b) { return !a.empty() && lowered(a) == lowered(b); }

std::string programOf(const std::string& exec) {
    // "env VAR=1 /usr/bin/prog %U" names prog; quoting of the first word is rare enough to ignore.
    std::size_t start = 0;
    std::string word;
    while (start < exec.size()) {
        // The last word has no space after it; std::min turns npos into the string's size, and
        // start then passes the end and stops the loop.
        const auto end = std::min(exec.find(' ', start), exec.size());
        word = exec.substr(start, end - start);
        start = end + 1;
        if (word.empty() || word == "env" || word.find('=') != std::string::npos) continue;
        break;
    }
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so "prog" is returned whole, just
    // as "/usr/bin/prog" gives "prog".
    return word.substr(word.rfind('/') + 1);
}

// Only the [Desktop Entry] group counts; a hidden entry is a deleted one. A program that runs in a
// terminal (a shell, an interpreter) has no window of its own to be named by.
// Name[lang_COUNTRY], then Name[lang], then Name, as the desktop entry format orders them.
std::string localizedName(std::map<std::string, std::string>& keys, const std::string& locale) {
    if (locale.empty()) return keys["Name"];
    // "de_AT" tries Name[de_AT], then Name[de]. A locale without an underscore is its own
    // language, and the same key is merely tried twice.
    const auto language = locale.substr(0, locale.find('_'));
    for (const auto& key : {"Name[" + locale + "]", "Name[" + language + "]"}) {
        if (!keys[key].empty()) return keys[key];
    }
    return keys["Name"];
}

std::optional<ParsedEntry> parse(const fs::path& file, std::string id, const std::string& locale) {
    std::ifstream in(file);
    std::string line;
    bool inMainGroup = false;
    std::map<std::string, std::string> keys;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            // Any other group header switches collection off, so the Name and Exec of a [Desktop
            // Action ...] group cannot mix with the main ones.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inMainGroup || equals == std::string::npos) continue;
        auto key = line.substr(0, equals);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        auto value = line.substr(equals + 1);
        // For a value of spaces only, find_first_not_of gives npos and the erase empties it, so it
        // counts as missing.
        value.erase(0, value.find_first_not_of(' '));
        // emplace keeps the first value when a key is repeated.
        keys.emplace(std::move(key), std::move(value));
    }
    // A file that could not be opened arrives here with no keys and is refused by the Type test.
    if (keys["Hidden"] == "true" || keys["Terminal"] == "true" || keys["Type"] != "Application" ||
        keys["Name"].empty()) {
        return std::nullopt;
    }
    return ParsedEntry{{std::move(id), localizedName(keys, locale)}, keys["StartupWMClass"], programOf(keys["Exec"])};
}

// A directory that cannot be read gets the minimum time, so its later appearance shows as a change
// and causes a new scan.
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
        // The stamp is taken before the directory is listed, so a file added during the scan still
        // makes the next comparison differ. A missing directory is stamped too, though the loop
        // below does not run for it.
        stamps.emplace_back(directory, modified(directory));
        std::error_code error;
        for (fs::recursive_directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
            if (it->is_directory(error)) stamps.emplace_back(it->path().string(), modified(it->path().string()));
            if (!it->is_regular_file(error) || it->path().extension() != ".desktop") continue;
            // The id comes from the path below the directory: "kde/foo.desktop" becomes "kde/foo"
            // and then "kde-foo".
            auto id = fs::relative(it->path(), directory, error).replace_extension().string();
            std::replace(id.begin(), id.end(), '/', '-');
            if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
            // The id is recorded before parsing, so a hidden entry in the user's own directory
            // also suppresses the system's entry of the same id.
            seen.push_back(id);
            if (auto parsed = parse(it->path(), id, locale)) entries.push_back(std::move(*parsed));
        }
    }
    return entries;
}

// "org.gnome.gedit" gives "gedit"; an id without a dot comes back whole.
std::string lastDottedPart(const std::string& id) { return id.substr(id.rfind('.') + 1); }

}  // namespace

std::vector<std::string> DesktopEntries::defaultDirectories() {
    std::vector<std::string> directories;
    // A variable that is set but empty counts as unset, here and for XDG_DATA_DIRS below.
    if (const char* home = std::getenv("XDG_DATA_HOME"); home && *home) {
        directories.push_back(std::string(home) + "/applications");
    } else if (const char* user = std::getenv("HOME"); user && *user) {
        directories.push_back(std::string(user) + "/.local/share/applications");
    }
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    for (std::size_t start = 0; start <= list.size();) {
        const auto end = std::min(list.find(':', start), list.size());
        // Empty pieces are dropped: "/a::/b" gives "/a/applications" and "/b/applications".
        if (end > start) directories.push_back(list.substr(start, end - start) + "/applications");
        start = end + 1;
    }
    return directories;
}

// "C" is stored as the empty string, which localizedName() takes as a request for the plain Name.
DesktopEntries::DesktopEntries(std::vector<std::string> directories, std::string locale)
    : directories_(std::move(directories)), locale_(locale == "C" ? "" : std::move(locale)) {}

void DesktopEntries::refresh() {
    // scanned_ is needed because all_of is true for an empty list, so the very first call would
    // otherwise pass as unchanged.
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
    const auto first = [&](auto matches) -> std::optional<DesktopEntry> {
        for (const auto& parsed : entries_) {
            if (matches(parsed)) return parsed.entry;
        }
        return std::nullopt;
    };
    // Each pass covers the whole list before the next begins, so a StartupWMClass match in a late
    // entry beats an id match in an early one.
    if (auto byWMClass = first([&](const ParsedEntry& e) {
            return sameName(e.startupWMClass, wmClass) || sameName(e.startupWMClass, wmInstance);
        })) {
        return byWMClass;
    }
    if (auto byId = first([&](const ParsedEntry& e) {
            return sameName(e.entry.id, wmClass) || sameName(e.entry.id, wmInstance) ||
                   sameName(lastDottedPart(e.entry.id), wmClass) || sameName(lastDottedPart(e.entry.id), wmInstance);
        })) {
        return byId;
    }
    // The weakest evidence comes last; an empty executable matches nothing, because sameName()
    // refuses it.
    return first([&](const ParsedEntry& e) { return sameName(e.executable, executable); });
}

}  // namespace linuxlayer
