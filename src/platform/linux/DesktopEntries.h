#pragma once
// The installed applications' desktop entries, to name a window's program the way menus do.
#include <optional>
#include <string>
#include <vector>

namespace linuxlayer {

struct DesktopEntry {
    std::string id;    // "org.gnome.gedit": the file's name below applications/, without ".desktop"
    std::string name;  // its Name=
};

class DesktopEntries {
public:
    // The directories searched, most important first: $XDG_DATA_HOME (~/.local/share), then
    // $XDG_DATA_DIRS (/usr/local/share:/usr/share), each with applications/ appended.
    static std::vector<std::string> defaultDirectories();
    explicit DesktopEntries(std::vector<std::string> directories = defaultDirectories());

    // The entry of a window's program: by StartupWMClass, then by entry id, matching the WM_CLASS
    // class or instance, then by the executable named in Exec=.
    std::optional<DesktopEntry> find(const std::string& wmClass, const std::string& wmInstance,
                                     const std::string& executable) const;

private:
    std::vector<std::string> directories_;
};

}  // namespace linuxlayer
