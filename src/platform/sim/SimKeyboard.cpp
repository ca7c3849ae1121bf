/*
 * Describes keyboard layouts as maps from key to typed text and answers label queries from them.
 * The Russian and German layouts start from a copy of the U.S. map and replace the keys that
 * differ. latinLabel() walks `groups` in order and lets the first Latin-capable one decide, so the
 * order in which a test lists the groups matters.
 */
#include "platform/sim/SimKeyboard.h"

namespace sim {

using platform::Key;

namespace {

// The keys of the ANSI block that type a character, with what a U.S. layout types on them.
const std::map<Key, std::string>& usKeys() {
    // Built once, on the first call; the layouts copy it, so their changes do not reach it.
    static const std::map<Key, std::string> keys = {
        {Key::a, "a"},          {Key::b, "b"},         {Key::c, "c"},           {Key::d, "d"},
        {Key::e, "e"},          {Key::f, "f"},         {Key::g, "g"},           {Key::h, "h"},
        {Key::i, "i"},          {Key::j, "j"},         {Key::k, "k"},           {Key::l, "l"},
        {Key::m, "m"},          {Key::n, "n"},         {Key::o, "o"},           {Key::p, "p"},
        {Key::q, "q"},          {Key::r, "r"},         {Key::s, "s"},           {Key::t, "t"},
        {Key::u, "u"},          {Key::v, "v"},         {Key::w, "w"},           {Key::x, "x"},
        {Key::y, "y"},          {Key::z, "z"},         {Key::digit1, "1"},      {Key::digit2, "2"},
        {Key::digit3, "3"},     {Key::digit4, "4"},    {Key::digit5, "5"},      {Key::digit6, "6"},
        {Key::digit7, "7"},     {Key::digit8, "8"},    {Key::digit9, "9"},      {Key::digit0, "0"},
        {Key::minus, "-"},      {Key::equal, "="},     {Key::leftBracket, "["}, {Key::rightBracket, "]"},
        {Key::backslash, "\\"}, {Key::semicolon, ";"}, {Key::apostrophe, "'"},  {Key::grave, "`"},
        {Key::comma, ","},      {Key::period, "."},    {Key::slash, "/"},
    };
    return keys;
}

}  // namespace

SimLayout usLayout() { return {"us", true, usKeys()}; }

// Keys not listed keep their U.S. text, such as the digits, minus and backslash. The layout is
// marked as not Latin-capable, so latinLabel() passes over it: with Russian first and U.S. second,
// Key::a is still labelled "a".
SimLayout russianLayout() {
    auto keys = usKeys();
    const std::map<Key, std::string> cyrillic = {
        {Key::a, "ф"},         {Key::s, "ы"},          {Key::d, "в"},
        {Key::f, "а"},         {Key::h, "р"},          {Key::g, "п"},
        {Key::z, "я"},         {Key::x, "ч"},          {Key::c, "с"},
        {Key::v, "м"},         {Key::b, "и"},          {Key::q, "й"},
        {Key::w, "ц"},         {Key::e, "у"},          {Key::r, "к"},
        {Key::y, "н"},         {Key::t, "е"},          {Key::rightBracket, "ъ"},
        {Key::o, "щ"},         {Key::u, "г"},          {Key::leftBracket, "х"},
        {Key::i, "ш"},         {Key::p, "з"},          {Key::l, "д"},
        {Key::j, "о"},         {Key::apostrophe, "э"}, {Key::k, "л"},
        {Key::semicolon, "ж"}, {Key::comma, "б"},      {Key::slash, "."},
        {Key::n, "т"},         {Key::m, "ь"},          {Key::period, "ю"},
        {Key::grave, "ё"},
    };
    for (const auto& [key, text] : cyrillic) keys[key] = text;
    return {"ru", false, keys};
}

// Keys are named by their U.S. position, so Key::z types "y" here and Key::y types "z". The layout
// is Latin-capable, and latinLabel() returns these texts, umlauts included.
SimLayout germanLayout() {
    auto keys = usKeys();
    keys[Key::z] = "y";
    keys[Key::y] = "z";
    keys[Key::semicolon] = "ö";
    keys[Key::apostrophe] = "ä";
    keys[Key::leftBracket] = "ü";
    keys[Key::minus] = "ß";
    keys[Key::slash] = "-";
    // The key left of 1 types a dead circumflex: nothing on its own.
    keys.erase(Key::grave);
    return {"de", true, keys};
}

// Starts with the U.S. layout alone, so labels work before a test sets any groups.
SimKeyboard::SimKeyboard() : groups{usLayout()} {}

std::optional<std::string> SimKeyboard::latinLabel(Key key) {
    // The first Latin-capable group, as the X layer chooses it; the active group does not matter.
    for (const auto& group : groups) {
        if (!group.latinCapable) continue;
        const auto found = group.keys.find(key);
        // The search ends here even if a later group has the key: with German first and U.S.
        // second, Key::grave has no label.
        if (found == group.keys.end()) return std::nullopt;
        return found->second;
    }
    // Reached when no group is Latin-capable, for example with Russian alone or an empty list.
    return std::nullopt;
}

}  // namespace sim
