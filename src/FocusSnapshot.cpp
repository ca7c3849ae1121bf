#include "FocusSnapshot.h"

#include <chrono>
#include <cmath>

using namespace std::chrono_literals;

std::string_view FocusSnapshot::name(ValidationResult result) {
    switch (result) {
        case ValidationResult::ok: return "ok";
        case ValidationResult::appGone: return "appGone";
        case ValidationResult::cannotConfirm: return "cannotConfirm";
    }
    return "";
}

FocusSnapshot FocusSnapshot::capture(platform::Desktop& desktop) {
    platform::FocusReader& reader = desktop.focusReader;
    FocusSnapshot s;
    s.app = desktop.workspace.frontmostApplication();
    s.appName = s.app && s.app->name ? *s.app->name : unknownAppName;
    s.appID = s.app && s.app->appID ? *s.app->appID : "";

    if (desktop.injection.allowed()) {
        const bool appHasProcess = s.app && s.app->pid >= 1;
        if (appHasProcess) reader.exposeAccessibility(s.app->pid);
        if (auto focused = reader.focusedElement()) {
            s.element = *focused;
            s.window = reader.windowOf(*focused);
            s.caretRect = checked::caretRect(reader, *focused);
            s.elementFrame = checked::frame(reader, *focused);
        } else if (appHasProcess) {
            if (auto window = reader.focusedWindow(s.app->pid)) {
                s.window = *window;
                s.elementFrame = checked::frame(reader, *window);
            }
        }
    }
    s.mouseLocation = desktop.workspace.mouseLocation();
    return s;
}

std::optional<platform::Screen> FocusSnapshot::screen(platform::Desktop& desktop) const {
    const auto screens = desktop.workspace.screens();
    std::optional<platform::Rect> anchor = elementFrame ? elementFrame : caretRect;
    if (!anchor && window) anchor = checked::frame(desktop.focusReader, *window);
    // The centre decides for a frame across two screens: with x 1800 and width 400 it is at 2000,
    // on the second of two 1920-wide screens.
    if (anchor) {
        for (const auto& s : screens) {
            if (s.frame.contains(anchor->center())) return s;
        }
    }
    for (const auto& s : screens) {
        if (s.frame.contains(mouseLocation)) return s;
    }
    return std::nullopt;
}

async::Task<FocusSnapshot::ValidationResult> FocusSnapshot::validateForInsertion(platform::Desktop& desktop) const {
    platform::Workspace& workspace = desktop.workspace;
    if (!app || workspace.isTerminated(*app)) co_return ValidationResult::appGone;

    const auto inFront = [&] {
        auto front = workspace.frontmostApplication();
        return front && front->pid == app->pid;
    };
    if (!inFront()) {
        workspace.activate(*app);
        for (int attempt = 0; attempt < 20; ++attempt) {
            co_await async::sleepFor(desktop.loop, 50ms);
            if (inFront()) break;
        }
    }
    if (!inFront()) co_return ValidationResult::cannotConfirm;
    if (!desktop.injection.allowed()) co_return ValidationResult::cannotConfirm;

    platform::FocusReader& reader = desktop.focusReader;
    const auto current = reader.focusedElement();
    if (!current) co_return ValidationResult::cannotConfirm;
    if (!element || reader.same(*current, *element)) co_return ValidationResult::ok;

    // Another element of the same application has the focus: one attempt to give it back.
    if (reader.role(*element)) {
        reader.focus(*element);
        co_await async::sleepFor(desktop.loop, 150ms);
    }
    co_return ValidationResult::ok;
}

namespace checked {

std::optional<platform::Rect> caretRect(platform::FocusReader& reader, const platform::Element& element) {
    auto bounds = reader.selectionBounds(element);
    // An infinite origin would pass the distance test below.
    if (!bounds || !std::isfinite(bounds->x) || !std::isfinite(bounds->y)) return std::nullopt;
    // One coordinate away from zero is enough: (0, 30) is kept, (0, 0.005) is dropped.
    if (std::abs(bounds->x) > 0.01 || std::abs(bounds->y) > 0.01) return bounds;
    return std::nullopt;
}

std::optional<platform::Rect> frame(platform::FocusReader& reader, const platform::Element& element) {
    auto f = reader.frame(element);
    if (f && f->width > 0 && f->height > 0) return f;
    return std::nullopt;
}

}  // namespace checked
