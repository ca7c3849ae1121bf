#include "IndicatorView.h"

#include <algorithm>
#include <string>

namespace IndicatorView {

namespace {

using platform::IndicatorAlignment;
using platform::IndicatorButton;
using platform::IndicatorButtonStyle;
using platform::IndicatorFontWeight;
using platform::IndicatorItem;
using platform::IndicatorTint;
using Kind = IndicatorItem::Kind;

IndicatorItem text(std::string content, double size, IndicatorFontWeight weight = IndicatorFontWeight::medium,
                   IndicatorTint tint = IndicatorTint::primary, int maxLines = 0, double maxWidth = 0) {
    // Designated initializers must follow the order in which IndicatorItem declares its fields; a
    // field left out keeps its default.
    return {.kind = Kind::text,
            .text = std::move(content),
            .fontSize = size,
            .weight = weight,
            .tint = tint,
            .maxLines = maxLines,
            .maxWidth = maxWidth};
}

// The symbol's name travels in the text field and its size in fontSize, so a reader of the item
// has to look at kind first.
IndicatorItem symbol(std::string name, IndicatorTint tint, double size) {
    return {.kind = Kind::symbol, .text = std::move(name), .fontSize = size, .tint = tint};
}

IndicatorItem button(std::string title, IndicatorButtonStyle style, IndicatorButton action) {
    return {.kind = Kind::button, .text = std::move(title), .buttonStyle = style, .button = action};
}

IndicatorItem column(IndicatorAlignment alignment, double spacing, std::vector<IndicatorItem> children,
                     double maxWidth = 0) {
    return {.kind = Kind::column,
            .maxWidth = maxWidth,
            .spacing = spacing,
            .alignment = alignment,
            .children = std::move(children)};
}

// Scaled fonts, paddings and row spacing; the dot, the bars and the spacings inside the columns
// keep their sizes.
std::vector<IndicatorItem> items(const IndicatorModel& model) {
    const double s = model.scale();
    const bool caption = model.showText();
    auto withCaption = [&](IndicatorItem lead, const char* title) {
        std::vector<IndicatorItem> row{std::move(lead)};
        if (caption) row.push_back(text(title, 13 * s));
        return row;
    };
    // The caption, and under it the key that does what comes next when hints are on.
    auto captionWithHint = [&](const char* title, std::string hint) {
        IndicatorItem titleText = text(title, 13 * s);
        if (!model.showHotkeyHint()) return titleText;
        return column(IndicatorAlignment::leading, 1,
                      {std::move(titleText),
                       text(std::move(hint), 10 * s, IndicatorFontWeight::regular, IndicatorTint::secondary, 1)});
    };
    switch (model.state().kind()) {
        case IndicatorState::Kind::hidden: return {};
        case IndicatorState::Kind::listening: {
            std::vector<IndicatorItem> row{
                {.kind = Kind::recordingDot, .diameter = 9},
                {.kind = Kind::waveBars,
                 .barHeights = barHeights(model.level()),
                 .barWidth = 3,
                 .barSpacing = 2.5,
                 .barCornerRadius = 1.5},
            };
            if (caption) row.push_back(captionWithHint("Слушаю", model.hotkeyTitle() + " — закончить"));
            return row;
        }
        case IndicatorState::Kind::transcribing:
            return withCaption({.kind = Kind::spinner, .spinnerScale = s}, "Распознаю");
        case IndicatorState::Kind::postprocessing:
            return withCaption({.kind = Kind::spinner, .spinnerScale = s}, "Исправляю текст");
        case IndicatorState::Kind::success:
            return withCaption(symbol("checkmark.circle.fill", IndicatorTint::green, 16 * s), "Вставлено");
        case IndicatorState::Kind::successCopied: {
            // The text was not pasted: the user pastes it by hand, so they are told how.
            std::vector<IndicatorItem> row{symbol("doc.on.clipboard.fill", IndicatorTint::blue, 15 * s)};
            if (caption) row.push_back(captionWithHint("Скопировано", model.pasteShortcut() + " — вставить"));
            return row;
        }
        case IndicatorState::Kind::notice:
            return {symbol("info.circle", IndicatorTint::secondary, 15 * s), text(model.state().text(), 12 * s)};
        case IndicatorState::Kind::error:
            return {symbol("exclamationmark.triangle.fill", IndicatorTint::yellow, 15 * s),
                    text(model.state().text(), 12 * s, IndicatorFontWeight::medium, IndicatorTint::primary, 3, 290 * s),
                    button("Понятно", IndicatorButtonStyle::bordered, IndicatorButton::dismiss)};
        case IndicatorState::Kind::accessNeeded:
            return {
                symbol("hand.raised.fill", IndicatorTint::orange, 17 * s),
                column(
                    IndicatorAlignment::leading, 3,
                    {text("Не могу вставить текст сам", 13 * s, IndicatorFontWeight::semibold),
                     text(model.accessRefusal(), 10.5 * s, IndicatorFontWeight::regular, IndicatorTint::secondary, 2),
                     text("Текст уже скопирован: нажмите " + model.pasteShortcut() + ", чтобы вставить вручную.",
                          10.5 * s, IndicatorFontWeight::regular, IndicatorTint::secondary, 2)},
                    300 * s),
                column(IndicatorAlignment::center, 4,
                       {button("Как разрешить", IndicatorButtonStyle::prominent, IndicatorButton::openAccessHelp),
                        button("Позже", IndicatorButtonStyle::bordered, IndicatorButton::dismiss)}),
            };
    }
    return {};
}

}  // namespace

platform::IndicatorScene scene(const IndicatorModel& model) {
    const double s = model.scale();
    platform::IndicatorScene result;
    result.row = items(model);
    result.rowSpacing = 8 * s;
    result.paddingHorizontal = 14 * s;
    result.paddingVertical = 9 * s;
    return result;
}

// Each bar is 5 plus up to 16 times its weight. At level 0.05 the loudness is 0.7, so the outer
// bars are 10.6 high and the middle one 16.2; at full loudness they are 13 and 21. Only the upper
// end is capped, so the level is expected not to be negative.
std::vector<double> barHeights(float level, int barCount) {
    std::vector<double> heights;
    const double loudness = std::min(level * 14.0f, 1.0f);
    // The clamp keeps the index within the five weights: a count of 7 gives five bars, a negative
    // one gives none.
    for (int i = 0; i < std::clamp(barCount, 0, 5); ++i) heights.push_back(loudness * 16 * barWeights[i] + 5);
    return heights;
}

}  // namespace IndicatorView
