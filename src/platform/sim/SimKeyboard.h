#pragma once
// Keyboard layouts of the simulated desktop: groups like an X keymap, one of them active.
#include <map>
#include <string>
#include <vector>

#include "platform/KeyboardLayout.h"

namespace sim {

struct SimLayout {
    std::string name;
    bool latinCapable = false;
    std::map<platform::Key, std::string> keys;  // what each key types at level 1
};

// U.S. English; Russian (Cyrillic, not Latin-capable); German (QWERTZ, with umlauts).
SimLayout usLayout();
SimLayout russianLayout();
SimLayout germanLayout();

class SimKeyboard final : public platform::KeyboardLayout {
public:
    SimKeyboard();  // the U.S. layout alone

    std::vector<SimLayout> groups;
    size_t active = 0;

    std::optional<std::string> latinLabel(platform::Key key) override;
};

}  // namespace sim
