#pragma once
#include "platform/InputInjection.h"

namespace linuxlayer {

class XcbConnection;

// On X11 the helper can type into other programs exactly when the display offers XTest.
// The display cannot lose XTest while it runs, so asking is cheap: xcb keeps the server's answer.
class XTestInjection final : public platform::InputInjection {
public:
    explicit XTestInjection(XcbConnection& x) : x_(x) {}
    platform::InjectionRefusal refusal() override;
    platform::RefusalNotice notice(platform::InjectionRefusal refusal) const override;

    static constexpr platform::RefusalNotice kNoXTestNotice{
        "Дисплей не принимает нажатий от программ: нет XTEST. Как его включить — покажу.", platform::Remedy::setting};

private:
    XcbConnection& x_;
};

}  // namespace linuxlayer
