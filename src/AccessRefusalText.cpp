/*
 * Turns the reason key presses are refused into a sentence for the user and into the kind of step
 * that could lift it. The two switches are independent, so a new refusal needs a case in both;
 * without one it gets the general sentence and Remedy::nothing.
 */
#include "AccessRefusalText.h"

// Returns string literals, so the pointer is never null and the caller must not free it.
const char* accessRefusalText(platform::TrustRefusal refusal) {
    switch (refusal) {
        case platform::TrustRefusal::noSyntheticInput:
            return "Дисплей не принимает нажатий от программ: нет XTEST. Как его включить — покажу.";
        case platform::TrustRefusal::noVirtualKeyboard:
            return "Композитор не даёт программам нажимать клавиши: нет виртуальной клавиатуры.";
        case platform::TrustRefusal::noRemoteDesktop:
            return "GNOME не дал сеанс удалённого управления: нажать клавиши за вас не получится.";
        case platform::TrustRefusal::consentNeeded:
            return "Разрешите помощнику управлять вводом: GNOME спросит об этом один раз.";
        case platform::TrustRefusal::notGranted:
            return "KWin разрешит нажатия после установки ярлыка помощника и нового входа в сеанс.";
        case platform::TrustRefusal::noDisplay:
            return "Нет связи с дисплеем, поэтому нажать клавиши за вас не получится.";
        case platform::TrustRefusal::none: break;
    }
    // Allowed again by the time this is drawn: the paste by hand below is what is left to say.
    return "Система не дала нажать клавиши за вас. Покажу, что можно сделать.";
}

platform::Remedy accessRefusalRemedy(platform::TrustRefusal refusal) {
    switch (refusal) {
        case platform::TrustRefusal::none: return platform::Remedy::none;
        case platform::TrustRefusal::noSyntheticInput: return platform::Remedy::setting;
        case platform::TrustRefusal::notGranted: return platform::Remedy::login;
        case platform::TrustRefusal::consentNeeded: return platform::Remedy::consent;
        case platform::TrustRefusal::noDisplay:
        case platform::TrustRefusal::noVirtualKeyboard:
        case platform::TrustRefusal::noRemoteDesktop: break;
    }
    // Differs from Remedy::none, which goes with no refusal at all: here access is refused and
    // there is no step to offer, as with noDisplay.
    return platform::Remedy::nothing;
}
