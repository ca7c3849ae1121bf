#include "IndicatorModel.h"

void IndicatorModel::setState(IndicatorState state) {
    state_ = std::move(state);
    changed();
}

void IndicatorModel::setLevel(float level) {
    level_ = level;
    changed();
}

void IndicatorModel::setShowText(bool showText) {
    showText_ = showText;
    changed();
}

void IndicatorModel::setScale(double scale) {
    scale_ = scale;
    changed();
}

void IndicatorModel::setHotkeyTitle(std::string title) {
    hotkeyTitle_ = std::move(title);
    changed();
}

void IndicatorModel::setShowHotkeyHint(bool show) {
    showHotkeyHint_ = show;
    changed();
}

void IndicatorModel::setPasteShortcut(std::string shortcut) {
    pasteShortcut_ = std::move(shortcut);
    changed();
}

void IndicatorModel::setAccessRefusal(std::string why) {
    accessRefusal_ = std::move(why);
    changed();
}

// Ids count up from 1 and are not handed out twice, so unobserve with an old id removes nothing.
IndicatorModel::ObserverId IndicatorModel::observe(std::function<void()> observer) {
    observers_.emplace_back(nextObserver_, std::move(observer));
    return nextObserver_++;
}

void IndicatorModel::unobserve(ObserverId id) {
    std::erase_if(observers_, [id](const auto& entry) { return entry.first == id; });
}

void IndicatorModel::changed() {
    // A copy: an observer may observe or unobserve while being told.
    const auto observers = observers_;
    // An observer removed during this round is still called, because the copy holds it; one added
    // waits for the next change.
    for (const auto& [id, observer] : observers) observer();
}
