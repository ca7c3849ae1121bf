/*
 * Looks a command up by name, calls the workspace or the focus reader for it, and shapes the
 * result as a JSON object. Private helpers turn the platform structs into JSON, with null standing
 * for an empty optional. One piece of state lasts between commands, the saved element: "focus"
 * replaces it, and "same_as_saved", "refocus" and "saved_role" read it, so they tell something
 * useful only after a "focus" that found an element.
 */
#pragma once
// The workspace and focus commands of the test drivers, on whichever ports the driver was given:
// the program in front, its end, bringing it back, the screens, the pointer, and the focused
// element (kept for the later questions about it: the same still, its role, the focus back).
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/FocusReader.h"
#include "platform/Workspace.h"

class WorkspaceCommands {
public:
    WorkspaceCommands(platform::Workspace& workspace, platform::FocusReader& focusReader)
        : workspace_(workspace), reader_(focusReader) {}

    // The answer, or nothing when `name` is no workspace or focus command.
    std::optional<nlohmann::json> run(const std::string& name, const nlohmann::json& command) {
        using nlohmann::json;
        if (name == "frontmost") return application(workspace_.frontmostApplication());
        if (name == "terminated") return json{{"terminated", workspace_.isTerminated(fromJson(command))}};
        if (name == "activate") {
            workspace_.activate(fromJson(command));
            return json{{"ok", true}};
        }
        if (name == "screens") {
            json list = json::array();
            for (const auto& s : workspace_.screens()) list.push_back(screen(s));
            const auto main = workspace_.mainScreen();
            // Without a main screen "main" is null, while the list is still sent.
            return json{{"screens", list}, {"main", main ? screen(*main) : json(nullptr)}};
        }
        if (name == "mouse") {
            const auto p = workspace_.mouseLocation();
            return json{{"x", p.x}, {"y", p.y}};
        }
        if (name == "temp_dir") return json{{"dir", workspace_.temporaryDirectory()}};
        if (name == "focus") return focus();
        if (name == "focused_window") {
            // A command without a pid asks for pid 0; a pid of a type that does not convert makes
            // value() throw.
            const auto window = reader_.focusedWindow(command.value("pid", std::int64_t{0}));
            return json{{"frame", window ? rect(reader_.frame(*window)) : json(nullptr)}};
        }
        if (name == "same_as_saved") {
            const auto now = reader_.focusedElement();
            // False when nothing is focused now or nothing was saved, so two absences do not count
            // as the same element.
            return json{{"same", now && saved_element_ && reader_.same(*now, *saved_element_)}};
        }
        if (name == "refocus") {
            if (saved_element_) reader_.focus(*saved_element_);
            // "ok" says only that there was a saved element to focus, not that the focus moved.
            return json{{"ok", saved_element_.has_value()}};
        }
        if (name == "saved_role") {
            const auto role = saved_element_ ? reader_.role(*saved_element_) : std::nullopt;
            return json{{"role", role ? json(*role) : json(nullptr)}};
        }
        // Kept apart from a JSON null, so a caller can tell a foreign command from an answered
        // one.
        return std::nullopt;
    }

private:
    static nlohmann::json rect(const std::optional<platform::Rect>& r) {
        if (!r) return nullptr;
        return {{"x", r->x}, {"y", r->y}, {"width", r->width}, {"height", r->height}};
    }

    static nlohmann::json screen(const platform::Screen& s) {
        return {{"name", s.name}, {"frame", rect(s.frame)}, {"visible", rect(s.visibleFrame)}};
    }

    nlohmann::json focus() {
        using nlohmann::json;
        // Overwritten even when nothing is focused: an empty result forgets the element of an
        // earlier "focus".
        saved_element_ = reader_.focusedElement();
        if (!saved_element_) return {{"element", nullptr}};
        const auto window = reader_.windowOf(*saved_element_);
        const auto role = reader_.role(*saved_element_);
        // Role, frame, caret and window can each be null on their own; only "element" itself being
        // null means no focus.
        return {{"element",
                 {{"role", role ? json(*role) : json(nullptr)},
                  {"frame", rect(reader_.frame(*saved_element_))},
                  {"caret", rect(reader_.selectionBounds(*saved_element_))},
                  {"window_frame", window ? rect(reader_.frame(*window)) : json(nullptr)}}}};
    }

    static nlohmann::json application(const std::optional<platform::Application>& app) {
        using nlohmann::json;
        if (!app) return {{"app", nullptr}};
        return {{"app",
                 {{"pid", app->pid},
                  {"instance", app->instance},
                  {"name", app->name ? json(*app->name) : json(nullptr)},
                  {"bundle_id", app->appID ? json(*app->appID) : json(nullptr)}}}};
    }

    // Fills just the pid and the instance; the other fields keep their defaults. Missing keys
    // become 0 and an empty string.
    static platform::Application fromJson(const nlohmann::json& command) {
        platform::Application app;
        app.pid = command.value("pid", std::int64_t{0});
        app.instance = command.value("instance", "");
        return app;
    }

    // Both ports are references, so they must outlive this object.
    platform::Workspace& workspace_;
    platform::FocusReader& reader_;
    std::optional<platform::Element> saved_element_;
};
