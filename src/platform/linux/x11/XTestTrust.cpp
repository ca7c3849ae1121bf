/*
 * Reports whether typing is possible by checking the connection first and XTest second, so a
 * missing display is told apart from a server without the extension.
 */
#include "platform/linux/x11/XTestTrust.h"

#include "platform/linux/atspi/AccessibilityBus.h"
#include "platform/linux/x11/XcbConnection.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace linuxlayer {

platform::TrustRefusal XTestTrust::refusal() {
    if (!x_.usable()) return platform::TrustRefusal::noDisplay;
    // The answer belongs to xcb and must not be freed here.
    const xcb_query_extension_reply_t* reply = xcb_get_extension_data(x_.connection(), &xcb_test_id);
    return reply != nullptr && reply->present != 0 ? platform::TrustRefusal::none
                                                   : platform::TrustRefusal::noSyntheticInput;
}

void XTestTrust::prompt() { switchOnAccessibilityBus(); }

}  // namespace linuxlayer
