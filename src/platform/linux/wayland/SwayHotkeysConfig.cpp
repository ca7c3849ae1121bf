/*
 * Decides from the text of a sway configuration whether the user already binds a given key
 * combination. commands() flattens the text into full commands, with block heads put in front and
 * variables filled in; swayConfigBinds() splits each into words, passes over bindings of other
 * modes, and lets binds() compare flags, modifiers and key. Nothing is kept between calls, and the
 * first match ends the search.
 */
#include "platform/linux/wayland/SwayHotkeysConfig.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>

namespace linuxlayer {

namespace {

// In "  a b " the first and last kept characters are at 2 and 4, so three are taken. The result
// views the caller's text and must not outlive it.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool equalNoCase(std::string_view a, std::string_view b) {
    // The sizes go first, since std::equal reads as much of b as a is long. tolower takes no
    // negative char, hence the casts.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Words as sway splits a command: on blanks, quotes holding a word together.
std::vector<std::string> words(std::string_view line) {
    std::vector<std::string> out;
    std::string word;
    char quote = 0;
    // Tells an empty quoted word from no word: a bare pair of quotes still yields an entry.
    bool inWord = false;
    for (const char c : line) {
        if (quote) {
            if (c == quote) {
                quote = 0;
            } else {
                word += c;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord) out.push_back(std::exchange(word, {}));
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) out.push_back(word);
    return out;
}

// Sway's lines after its own reading: continuations joined, comments and blank lines dropped,
// every line of a block prefixed with the block's head, variables replaced.
std::vector<std::string> commands(std::string_view config) {
    std::vector<std::string> out;
    std::vector<std::pair<std::string, std::string>> variables;  // longest name first, as sway replaces
    std::vector<std::string> blocks;
    std::string pending;
    std::size_t start = 0;
    // A text ending in a newline gets one more pass with an empty line, which flushes a command
    // left pending by a backslash before that newline.
    while (start <= config.size()) {
        auto end = config.find('\n', start);
        if (end == std::string_view::npos) end = config.size();
        auto line = trimmed(config.substr(start, end - start));
        start = end + 1;
        if (!line.empty() && line.back() == '\\') {
            pending.append(line.substr(0, line.size() - 1));
            continue;
        }
        std::string joined = std::exchange(pending, {}) + std::string(line);
        // The line views the joined string from here on, so that string has to last until the end
        // of the pass.
        line = trimmed(joined);
        if (line.empty() || line.front() == '#') continue;
        if (line == "}") {
            if (!blocks.empty()) blocks.pop_back();
            continue;
        }
        if (line.back() == '{') {
            blocks.emplace_back(trimmed(line.substr(0, line.size() - 1)));
            continue;
        }
        std::string command;
        // Inside "bindsym --to-code {" the line "Mod4+d exec menu" becomes "bindsym --to-code
        // Mod4+d exec menu", a whole command again. Inside "bar {" it starts with "bar" and so
        // does not pass for a binding.
        for (const auto& head : blocks) command += head + ' ';
        command += line;
        for (const auto& [name, value] : variables) {
            // The search goes on behind the inserted value, so a value that holds its own name
            // cannot loop for ever.
            for (auto at = command.find(name); at != std::string::npos; at = command.find(name, at + value.size())) {
                command.replace(at, name.size(), value);
            }
        }
        const auto parts = words(command);
        if (parts.size() >= 3 && parts[0] == "set" && parts[1].size() > 1 && parts[1][0] == '$') {
            // The value runs from the third word to the end of the line: "set $run exec menu"
            // stores "exec menu". Variables known by then were replaced above, so it is stored
            // expanded.
            const auto valueAt = command.find(parts[2], command.find(parts[1]) + parts[1].size());
            variables.emplace_back(parts[1], std::string(trimmed(std::string_view(command).substr(valueAt))));
            // With $mod tried before $modkey, a use of $modkey would become the value of $mod
            // followed by "key".
            std::stable_sort(variables.begin(), variables.end(),
                             [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
            continue;
        }
        out.push_back(std::move(command));
    }
    return out;
}

// Zero means the name is no modifier, which makes binds() take it for a key.
std::uint32_t modifierNamed(std::string_view name) {
    constexpr std::pair<std::string_view, std::uint32_t> kNames[] = {
        {"Shift", swaymod::shift}, {"Lock", swaymod::caps}, {"Control", swaymod::ctrl}, {"Ctrl", swaymod::ctrl},
        {"Mod1", swaymod::alt},    {"Alt", swaymod::alt},   {"Mod2", swaymod::mod2},    {"Mod3", swaymod::mod3},
        {"Mod4", swaymod::logo},   {"Mod5", swaymod::mod5},
    };
    for (const auto& [known, bit] : kNames) {
        if (equalNoCase(name, known)) return bit;
    }
    return 0;
}

// Whether one bind command (its words, from "bindsym" or "bindcode") fires on the combination.
bool binds(const std::vector<std::string>& command, const SwayCombination& combination) {
    const bool byCode = command[0] == "bindcode";
    std::size_t at = 1;
    for (; at < command.size() && command[at].rfind("--", 0) == 0; ++at) {
        const auto& flag = command[at];
        if (flag == "--release" || flag == "--whole-window" || flag == "--border" || flag == "--exclude-titlebar") {
            return false;
        }
    }
    if (at + 1 >= command.size()) return false;  // no command: sway refused the line
    std::uint32_t modifiers = 0;
    std::vector<std::string_view> keys;
    std::string_view combo = command[at];
    // "Mod4+Shift+d" gives the logo and shift bits and the one key "d".
    for (std::size_t from = 0; from <= combo.size();) {
        auto plus = combo.find('+', from);
        if (plus == std::string_view::npos) plus = combo.size();
        const auto part = combo.substr(from, plus - from);
        from = plus + 1;
        if (part.rfind("Group", 0) == 0) continue;  // a layout of its own: taken on any, to be safe
        if (const auto bit = modifierNamed(part)) {
            modifiers |= bit;
        } else {
            keys.push_back(part);
        }
    }
    // Modifiers must match exactly: one more or one less is another combination. Several keys at
    // once cannot match either, as the combination has a single key code.
    if (keys.size() != 1 || modifiers != combination.modifiers) return false;
    const std::string key(keys.front());
    if (byCode) {
        char* end = nullptr;
        const auto code = std::strtoul(key.c_str(), &end, 10);
        // The whole word has to be a number: "38" can match, "38x" cannot.
        return end != key.c_str() && *end == '\0' && code == combination.keycode;
    }
    const auto keysym = xkb_keysym_from_name(key.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
    const auto& typed = combination.keysyms;
    // The combination carries the key's symbols from each layout and level, so a name matches
    // whichever of them gives it.
    return keysym != XKB_KEY_NoSymbol && std::find(typed.begin(), typed.end(), keysym) != typed.end();
}

}  // namespace

bool swayConfigBinds(std::string_view config, const SwayCombination& combination) {
    for (const auto& command : commands(config)) {
        auto parts = words(command);
        // A mode block's bindings hold in that mode only, unless the mode is the default one.
        if (parts.size() >= 2 && parts[0] == "mode") {
            if (parts[1] != "default") continue;
            // What follows the mode's name is read as an ordinary command. Nothing may be left of
            // it, hence the check for empty below.
            parts.erase(parts.begin(), parts.begin() + 2);
        }
        if (!parts.empty() && (parts[0] == "bindsym" || parts[0] == "bindcode") && binds(parts, combination)) {
            return true;
        }
    }
    return false;
}

}  // namespace linuxlayer
