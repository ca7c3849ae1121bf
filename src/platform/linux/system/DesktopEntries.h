#pragma once
// The installed applications' desktop entries, to name a window's program the way menus do.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace linuxlayer {

struct DesktopEntry {
    std::string id;    // "org.gnome.gedit": the file's name below applications/, without ".desktop"
    std::string name;  // its Name= in the user's language where it has one
};

class DesktopEntries {
public:
    // The directories searched, most important first: $XDG_DATA_HOME (~/.local/share), then
    // $XDG_DATA_DIRS (/usr/local/share:/usr/share), each with applications/ appended.
    static std::vector<std::string> defaultDirectories();
    // `locale` is the user's language as "lang_COUNTRY" (Qt's system locale name); "C" or empty
    // takes the untranslated names.
    explicit DesktopEntries(std::vector<std::string> directories = defaultDirectories(), std::string locale = "");

    // The entry of a window's program: by StartupWMClass, then by entry id, matching the WM_CLASS
    // class or instance, then by the executable named in Exec=.
    // The files are read again only when a directory has changed since.
    std::optional<DesktopEntry> find(const std::string& wmClass, const std::string& wmInstance,
                                     const std::string& executable);

    struct Parsed {
        DesktopEntry entry;
        std::string startupWMClass;
        std::string executable;  // the file name of Exec='s program
    };

private:
    using Stamps = std::vector<std::pair<std::string, std::filesystem::file_time_type>>;
    void refresh();

    std::vector<std::string> directories_;
    std::string locale_;
    std::vector<Parsed> entries_;
    Stamps stamps_;  // every directory read, with its modification time then
    bool scanned_ = false;
};

}  // namespace linuxlayer
