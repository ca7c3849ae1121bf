#pragma once
// Why a dictated text was not pasted, as the parent's `inserted` says it. Every reason the helper
// can give is one of these: the reference's table and the event's schema are checked against them.
#include <string_view>

enum class NotPastedReason {
    autoPasteOff,
    noFocusSnapshot,
    appGone,
    focusElsewhere,
    notReceived,
    clipboardUnavailable,
    count,  // not a reason: the number of them, so that each can be visited
};

// The words the parent receives, in Russian like every text meant for the user.
constexpr std::string_view reasonText(NotPastedReason reason) {
    switch (reason) {
        case NotPastedReason::autoPasteOff: return "автовставка выключена";
        case NotPastedReason::noFocusSnapshot: return "нет снимка фокуса";
        case NotPastedReason::appGone: return "приложение закрыто";
        case NotPastedReason::focusElsewhere: return "фокус в другом приложении";
        case NotPastedReason::notReceived: return "приложение не приняло текст";
        case NotPastedReason::clipboardUnavailable: return "буфер обмена недоступен";
        case NotPastedReason::count: break;
    }
    return {};
}
