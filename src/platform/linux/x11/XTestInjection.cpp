#include "platform/linux/x11/XTestInjection.h"

#include "platform/linux/NoDisplayNotice.h"
#include "platform/linux/x11/XcbConnection.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace linuxlayer {

platform::InjectionRefusal XTestInjection::refusal() {
    if (!x_.usable()) return platform::InjectionRefusal::noDisplay;
    const xcb_query_extension_reply_t* reply = xcb_get_extension_data(x_.connection(), &xcb_test_id);
    return reply != nullptr && reply->present != 0 ? platform::InjectionRefusal::none
                                                   : platform::InjectionRefusal::noSyntheticInput;
}

platform::RefusalNotice XTestInjection::notice(platform::InjectionRefusal refusal) const {
    return refusal == platform::InjectionRefusal::noSyntheticInput ? kNoXTestNotice : kNoDisplayNotice;
}

}  // namespace linuxlayer
