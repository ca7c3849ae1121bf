#include "platform/linux/atspi/AtspiFocusReader.h"

#include <atspi/atspi.h>

#include <algorithm>

#include "platform/linux/atspi/AtspiCalls.h"

namespace linuxlayer {

namespace {

// Every request to another program waits at most this long, like the messaging timeout of 1 s.
constexpr int kRequestTimeoutMs = 1000;
// A search for the focused element visits at most this many nodes: enough for a dialog or an
// editor window, and bounded for a program with a huge tree.
constexpr int kSearchBudget = 500;
constexpr int kMaxDepth = 64;

class AtspiElement final : public platform::AccessibleElement {
public:
    explicit AtspiElement(AtspiAccessible* accessible)
        : accessible_(static_cast<AtspiAccessible*>(g_object_ref(accessible))) {}
    ~AtspiElement() override { g_object_unref(accessible_); }
    AtspiElement(const AtspiElement&) = delete;
    AtspiElement& operator=(const AtspiElement&) = delete;
    AtspiAccessible* get() const { return accessible_; }

private:
    AtspiAccessible* accessible_;
};

const AtspiElement* atspiOf(const platform::Element& element) {
    return dynamic_cast<const AtspiElement*>(element.get());
}
const WindowStandIn* standInOf(const platform::Element& element) {
    return dynamic_cast<const WindowStandIn*>(element.get());
}

platform::Element wrap(AtspiAccessible* accessible) { return std::make_shared<const AtspiElement>(accessible); }

std::optional<std::int64_t> pidOfAccessible(AtspiAccessible* accessible) {
    const auto pid = attempt([&](GError** e) { return atspi_accessible_get_process_id(accessible, e); });
    if (!pid || *pid == 0) return std::nullopt;
    return static_cast<std::int64_t>(*pid);
}

// The window an accessible lies in: its ancestor right below the application. New reference or
// null.
AtspiAccessible* windowAncestor(AtspiAccessible* accessible) {
    GObjectRef<AtspiAccessible> node(static_cast<AtspiAccessible*>(g_object_ref(accessible)));
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        GObjectRef<AtspiAccessible> parent(
            attempt([&](GError** e) { return atspi_accessible_get_parent(node.object, e); }).value_or(nullptr));
        if (!parent) return nullptr;
        const auto role = attempt([&](GError** e) { return atspi_accessible_get_role(parent.object, e); });
        if (!role) return nullptr;
        if (*role == ATSPI_ROLE_APPLICATION) return static_cast<AtspiAccessible*>(g_object_ref(node.object));
        std::swap(node.object, parent.object);
    }
    return nullptr;
}

// A rectangle as the program reported it, in its own units; takes the rectangle over.
std::optional<platform::Rect> reported(AtspiRect* rect) {
    if (!rect) return std::nullopt;
    const platform::Rect result{double(rect->x), double(rect->y), double(rect->width), double(rect->height)};
    g_free(rect);
    return result;
}

std::optional<platform::Rect> screenExtents(AtspiAccessible* accessible) {
    GObjectRef<AtspiComponent> component(atspi_accessible_get_component_iface(accessible));
    if (!component) return std::nullopt;
    return reported(attempt([&](GError** e) {
                        return atspi_component_get_extents(component.object, ATSPI_COORD_TYPE_SCREEN, e);
                    }).value_or(nullptr));
}

// Depth first, within a budget; the children of an element that manages its descendants (a
// large table or list) are made on demand and are skipped.
AtspiAccessible* findFocused(AtspiAccessible* node, int depth, int& budget) {
    if (--budget < 0 || depth > kMaxDepth) return nullptr;
    GObjectRef<AtspiStateSet> states(atspi_accessible_get_state_set(node));
    if (!states) return nullptr;
    if (atspi_state_set_contains(states.object, ATSPI_STATE_FOCUSED))
        return static_cast<AtspiAccessible*>(g_object_ref(node));
    if (atspi_state_set_contains(states.object, ATSPI_STATE_MANAGES_DESCENDANTS)) return nullptr;
    const auto count = attempt([&](GError** e) { return atspi_accessible_get_child_count(node, e); }).value_or(0);
    for (int i = 0; i < count; ++i) {
        GObjectRef<AtspiAccessible> child(
            attempt([&](GError** e) { return atspi_accessible_get_child_at_index(node, i, e); }).value_or(nullptr));
        if (!child) continue;
        if (auto* found = findFocused(child.object, depth + 1, budget)) return found;
    }
    return nullptr;
}

// The active windows of the applications on the bus whose process is `pid`, in turn, until `visit`
// says stop.
template <typename Visit>
void forEachActiveWindowOf(std::int64_t pid, Visit visit) {
    forEachApplication([&](AtspiAccessible* app) {
        if (pidOfAccessible(app) != pid) return false;
        GObjectRef<AtspiAccessible> window(activeWindowOf(app));
        return window && visit(window.object);
    });
}

}  // namespace

AtspiFocusReader::AtspiFocusReader(FocusWindows& windows) : windows_(windows) {
    available_ = atspiConnected();
    if (!available_) return;
    atspi_set_timeout(kRequestTimeoutMs, kRequestTimeoutMs);
    listener_ = atspi_event_listener_new(&AtspiFocusReader::onFocusEvent, this, nullptr);
    attempt([&](GError** e) { return atspi_event_listener_register(listener_, "object:state-changed:focused", e); });
}

AtspiFocusReader::~AtspiFocusReader() {
    if (!listener_) return;
    attempt([&](GError** e) { return atspi_event_listener_deregister(listener_, "object:state-changed:focused", e); });
    g_object_unref(listener_);
}

void AtspiFocusReader::onFocusEvent(AtspiEvent* event, void* data) {
    auto& self = *static_cast<AtspiFocusReader*>(data);
    if (event->source) {
        if (event->detail1 != 0) {
            self.tracked_ = wrap(event->source);
        } else if (self.tracked_ && self.same(self.tracked_, wrap(event->source))) {
            self.tracked_.reset();
        }
    }
    g_boxed_free(atspi_event_get_type(), event);
}

// On AT-SPI a program exposes its tree as soon as the session's accessibility is on (which the
// parent's request_accessibility switches on); there is no switch per program.
void AtspiFocusReader::exposeAccessibility(std::int64_t) {}

std::optional<platform::Element> AtspiFocusReader::searchFocused(std::int64_t pid) {
    std::optional<platform::Element> result;
    forEachActiveWindowOf(pid, [&](AtspiAccessible* window) {
        int budget = kSearchBudget;
        GObjectRef<AtspiAccessible> focused(findFocused(window, 0, budget));
        if (focused) result = wrap(focused.object);
        return focused.object != nullptr;
    });
    return result;
}

std::optional<platform::Element> AtspiFocusReader::focusedElement() {
    const auto pid = windows_.focusedPid();
    if (available_) {
        // The latest focus event counts while its program still has the keyboard focus. A local
        // copy, since the bus call below may deliver a newer event meanwhile.
        const auto tracked = tracked_;
        if (tracked && (!pid || pidOfAccessible(atspiOf(tracked)->get()) == pid)) return tracked;
        // Focus that moved before we listened, or whose event was lost: look for it.
        if (pid) {
            if (auto found = searchFocused(*pid)) {
                tracked_ = *found;
                return found;
            }
        }
    }
    return windows_.focusedStandIn();
}

std::optional<platform::Element> AtspiFocusReader::focusedWindow(std::int64_t pid) {
    std::optional<platform::Element> result;
    if (available_) {
        forEachActiveWindowOf(pid, [&](AtspiAccessible* window) {
            result = wrap(window);
            return true;
        });
    }
    if (result) return result;
    return windows_.activeStandIn(pid);
}

std::optional<platform::Element> AtspiFocusReader::windowOf(const platform::Element& element) {
    if (const auto* window = standInOf(element)) {
        if (!window->exists()) return std::nullopt;
        return element;
    }
    const auto* atspi = atspiOf(element);
    if (!atspi) return std::nullopt;
    GObjectRef<AtspiAccessible> window(windowAncestor(atspi->get()));
    if (!window) return std::nullopt;
    return wrap(window.object);
}

std::optional<platform::Rect> AtspiFocusReader::screenRect(AtspiAccessible* accessible,
                                                           std::optional<platform::Rect> rect) {
    if (!rect) return std::nullopt;
    const auto pid = pidOfAccessible(accessible);
    GObjectRef<AtspiAccessible> window(windowAncestor(accessible));
    return windows_.toDesktop(*rect, pid, window ? screenExtents(window.object) : std::nullopt);
}

std::optional<platform::Rect> AtspiFocusReader::selectionBounds(const platform::Element& element) {
    const auto* atspi = atspiOf(element);
    if (!atspi) return std::nullopt;
    GObjectRef<AtspiText> text(atspi_accessible_get_text_iface(atspi->get()));
    if (!text) return std::nullopt;
    // A selection's bounds where there is one, else the caret's: the character extents at the
    // caret offset (zero wide at the end of the text).
    const auto selections = attempt([&](GError** e) { return atspi_text_get_n_selections(text.object, e); });
    if (selections && *selections > 0) {
        if (auto* range =
                attempt([&](GError** e) { return atspi_text_get_selection(text.object, 0, e); }).value_or(nullptr)) {
            const auto start = range->start_offset, end = range->end_offset;
            g_free(range);
            if (start != end) {
                return screenRect(atspi->get(), reported(attempt([&](GError** e) {
                                                             return atspi_text_get_range_extents(
                                                                 text.object, start, end, ATSPI_COORD_TYPE_SCREEN, e);
                                                         }).value_or(nullptr)));
            }
        }
    }
    const auto caret = attempt([&](GError** e) { return atspi_text_get_caret_offset(text.object, e); });
    if (!caret || *caret < 0) return std::nullopt;
    return screenRect(atspi->get(), reported(attempt([&](GError** e) {
                                                 return atspi_text_get_character_extents(text.object, *caret,
                                                                                         ATSPI_COORD_TYPE_SCREEN, e);
                                             }).value_or(nullptr)));
}

std::optional<platform::Rect> AtspiFocusReader::frame(const platform::Element& element) {
    if (const auto* window = standInOf(element)) return window->frame();
    const auto* atspi = atspiOf(element);
    if (!atspi) return std::nullopt;
    return screenRect(atspi->get(), screenExtents(atspi->get()));
}

std::optional<std::string> AtspiFocusReader::role(const platform::Element& element) {
    if (const auto* window = standInOf(element)) {
        if (!window->exists()) return std::nullopt;
        return "window";
    }
    const auto* atspi = atspiOf(element);
    if (!atspi) return std::nullopt;
    // The role is cached; asking the program anew tells whether the element still exists.
    atspi_accessible_clear_cache(atspi->get());
    auto* name = attempt([&](GError** e) { return atspi_accessible_get_role_name(atspi->get(), e); }).value_or(nullptr);
    if (!name) return std::nullopt;
    std::string result = name;
    g_free(name);
    return result;
}

platform::TextEntry AtspiFocusReader::textEntry(const platform::Element& element) {
    const auto* atspi = atspiOf(element);
    if (!atspi) return platform::TextEntry::unknown;
    atspi_accessible_clear_cache(atspi->get());  // a field may have turned read-only since
    const auto role = attempt([&](GError** e) { return atspi_accessible_get_role(atspi->get(), e); });
    // A window or the program itself as the focus: it exposes nothing of what lies inside.
    if (!role || *role == ATSPI_ROLE_APPLICATION || *role == ATSPI_ROLE_FRAME || *role == ATSPI_ROLE_WINDOW ||
        *role == ATSPI_ROLE_DIALOG)
        return platform::TextEntry::unknown;
    if (*role == ATSPI_ROLE_TERMINAL) return platform::TextEntry::terminal;
    GObjectRef<AtspiStateSet> states(atspi_accessible_get_state_set(atspi->get()));
    if (!states || atspi_state_set_contains(states.object, ATSPI_STATE_DEFUNCT)) return platform::TextEntry::unknown;
    return atspi_state_set_contains(states.object, ATSPI_STATE_EDITABLE) ? platform::TextEntry::takesText
                                                                         : platform::TextEntry::takesNoText;
}

std::optional<platform::ElementText> AtspiFocusReader::text(const platform::Element& element,
                                                            std::int64_t charactersBeforeCaret) {
    const auto* atspi = atspiOf(element);
    if (!atspi) return std::nullopt;
    GObjectRef<AtspiText> text(atspi_accessible_get_text_iface(atspi->get()));
    if (!text) return std::nullopt;
    const auto count = attempt([&](GError** e) { return atspi_text_get_character_count(text.object, e); });
    if (!count) return std::nullopt;
    platform::ElementText result;
    result.characterCount = *count;
    result.caret = attempt([&](GError** e) { return atspi_text_get_caret_offset(text.object, e); }).value_or(-1);
    if (result.caret > 0 && charactersBeforeCaret > 0) {
        const auto start = static_cast<gint>(std::max<std::int64_t>(0, result.caret - charactersBeforeCaret));
        const auto caret = static_cast<gint>(result.caret);
        if (auto* chars = attempt([&](GError** e) {
                              return atspi_text_get_text(text.object, start, caret, e);
                          }).value_or(nullptr)) {
            result.beforeCaret = chars;
            g_free(chars);
        }
    }
    return result;
}

void AtspiFocusReader::focus(const platform::Element& element) {
    if (const auto* window = standInOf(element)) {
        window->focus();
        return;
    }
    const auto* atspi = atspiOf(element);
    if (!atspi) return;
    GObjectRef<AtspiComponent> component(atspi_accessible_get_component_iface(atspi->get()));
    if (component) attempt([&](GError** e) { return atspi_component_grab_focus(component.object, e); });
}

bool AtspiFocusReader::same(const platform::Element& a, const platform::Element& b) {
    if (a == b) return true;
    const auto *windowA = standInOf(a), *windowB = standInOf(b);
    if (windowA || windowB) return windowA && windowB && windowA->same(*windowB);
    const auto *atspiA = atspiOf(a), *atspiB = atspiOf(b);
    if (!atspiA || !atspiB) return false;
    // An accessible is named by its program's bus name and its object path.
    const auto* objectA = ATSPI_OBJECT(atspiA->get());
    const auto* objectB = ATSPI_OBJECT(atspiB->get());
    return objectA->app && objectB->app && g_strcmp0(objectA->app->bus_name, objectB->app->bus_name) == 0 &&
           g_strcmp0(objectA->path, objectB->path) == 0;
}

}  // namespace linuxlayer
