#include "platform/sim/SimKeyboard.h"

namespace sim {

namespace {

// macOS virtual key codes of the ANSI keyboard, with what a U.S. layout types on them.
const std::map<std::uint16_t, std::string>& usKeys() {
    static const std::map<std::uint16_t, std::string> keys = {
        {0, "a"},   {1, "s"},  {2, "d"},  {3, "f"},  {4, "h"},  {5, "g"},  {6, "z"},  {7, "x"},  {8, "c"},  {9, "v"},
        {11, "b"},  {12, "q"}, {13, "w"}, {14, "e"}, {15, "r"}, {16, "y"}, {17, "t"}, {18, "1"}, {19, "2"}, {20, "3"},
        {21, "4"},  {22, "6"}, {23, "5"}, {24, "="}, {25, "9"}, {26, "7"}, {27, "-"}, {28, "8"}, {29, "0"}, {30, "]"},
        {31, "o"},  {32, "u"}, {33, "["}, {34, "i"}, {35, "p"}, {37, "l"}, {38, "j"}, {39, "'"}, {40, "k"}, {41, ";"},
        {42, "\\"}, {43, ","}, {44, "/"}, {45, "n"}, {46, "m"}, {47, "."}, {50, "`"},
    };
    return keys;
}

}  // namespace

SimLayout usLayout() { return {"us", true, usKeys()}; }

SimLayout russianLayout() {
    auto keys = usKeys();
    const std::map<std::uint16_t, std::string> cyrillic = {
        {0, "ф"},  {1, "ы"},  {2, "в"},  {3, "а"},  {4, "р"},  {5, "п"},  {6, "я"},  {7, "ч"},  {8, "с"},
        {9, "м"},  {11, "и"}, {12, "й"}, {13, "ц"}, {14, "у"}, {15, "к"}, {16, "н"}, {17, "е"}, {30, "ъ"},
        {31, "щ"}, {32, "г"}, {33, "х"}, {34, "ш"}, {35, "з"}, {37, "д"}, {38, "о"}, {39, "э"}, {40, "л"},
        {41, "ж"}, {43, "б"}, {44, "."}, {45, "т"}, {46, "ь"}, {47, "ю"}, {50, "ё"},
    };
    for (const auto& [code, text] : cyrillic) keys[code] = text;
    return {"ru", false, keys};
}

SimLayout germanLayout() {
    auto keys = usKeys();
    keys[6] = "y";
    keys[16] = "z";
    keys[41] = "ö";
    keys[39] = "ä";
    keys[33] = "ü";
    keys[27] = "ß";
    keys[44] = "-";
    // The key left of 1 types a dead circumflex: nothing on its own.
    keys.erase(50);
    return {"de", true, keys};
}

SimKeyboard::SimKeyboard() : groups{usLayout()} {}

std::optional<std::string> SimKeyboard::latinLabel(std::uint16_t macKeyCode) {
    // The first Latin-capable group, as the X layer chooses it; the active group does not matter.
    for (const auto& group : groups) {
        if (!group.latinCapable) continue;
        const auto key = group.keys.find(macKeyCode);
        if (key == group.keys.end()) return std::nullopt;
        return key->second;
    }
    return std::nullopt;
}

}  // namespace sim
