#pragma once
// Services this desktop cannot offer (yet): present, answering as absent.
#include "platform/Clipboard.h"
#include "platform/FocusReader.h"
#include "platform/KeySynth.h"
#include "platform/StatusItem.h"
#include "platform/Workspace.h"
#include "platform/linux/TemporaryDirectory.h"

namespace linuxlayer {

class NoStatusItem final : public platform::StatusItem {
public:
    void install() override {}
    void setIcon(platform::StatusIcon, const std::string&) override {}
    void setTooltip(const std::string&) override {}
    void setMenu(std::vector<platform::StatusMenuItem>) override {}
};

// An empty clipboard that keeps nothing.
class NoClipboard final : public platform::Clipboard {
public:
    void writeText(const std::string&) override {}
    std::int64_t changeCount() override { return 0; }
    std::vector<std::vector<std::string>> itemTypes() override { return {}; }
    std::optional<platform::ClipboardData> data(std::size_t, const std::string&) override { return std::nullopt; }
    void write(const std::vector<platform::ClipboardItem>&) override {}
};

class NoKeySynth final : public platform::KeySynth {
public:
    void sendPaste() override {}
};

// No program is known to be in front and there are no screens; temporary files still have
// their place.
class NoWorkspace final : public platform::Workspace {
public:
    std::optional<platform::Application> frontmostApplication() override { return std::nullopt; }
    bool isTerminated(const platform::Application&) override { return true; }
    void activate(const platform::Application&) override {}
    std::vector<platform::Screen> screens() override { return {}; }
    std::optional<platform::Screen> mainScreen() override { return std::nullopt; }
    platform::Point mouseLocation() override { return {}; }
    std::string temporaryDirectory() override { return userTemporaryDirectory(); }
};

class NoFocusReader final : public platform::FocusReader {
public:
    void exposeAccessibility(std::int64_t) override {}
    std::optional<platform::Element> focusedElement() override { return std::nullopt; }
    std::optional<platform::Element> focusedWindow(std::int64_t) override { return std::nullopt; }
    std::optional<platform::Element> windowOf(const platform::Element&) override { return std::nullopt; }
    std::optional<platform::Rect> selectionBounds(const platform::Element&) override { return std::nullopt; }
    std::optional<platform::Rect> frame(const platform::Element&) override { return std::nullopt; }
    std::optional<std::string> role(const platform::Element&) override { return std::nullopt; }
    void focus(const platform::Element&) override {}
    bool same(const platform::Element& a, const platform::Element& b) override { return a == b; }
};

}  // namespace linuxlayer
