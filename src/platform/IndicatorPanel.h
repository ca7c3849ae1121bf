#pragma once
// The indicator's floating panel: borderless, never focused, above ordinary windows, on every
// workspace, placed in desktop coordinates (Geometry.h). It draws what IndicatorScene describes.
#include <functional>
#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace platform {

enum class IndicatorTint { primary, secondary, accent, red, green, blue, yellow, orange };
enum class IndicatorFontWeight { regular, medium, semibold };
enum class IndicatorButtonStyle { bordered, prominent };
enum class IndicatorButton { dismiss, openAccessHelp };
enum class IndicatorAlignment { leading, center };

// One element of the capsule's row. Lengths are points, already multiplied by the scale where
// they scale; a renderer uses them as they are.
struct IndicatorItem {
    enum class Kind {
        recordingDot,  // red dot of `diameter`, throbbing between full and 35% opacity, 0.7 s each way;
                       // the throb starts again at full opacity whenever a dot appears in a row that had none
        waveBars,      // bars of `barWidth`, `barSpacing` apart, corner `barCornerRadius`, accent colour,
                       // vertically centred, heights animated ease-out over 0.08 s to `barHeights`
        spinner,       // indeterminate circular progress, small control size, drawn at `spinnerScale`
                       // about its centre (laid out at its unscaled size)
        symbol,        // the named system symbol `text` at `fontSize`, in `tint`
        text,          // `text` at `fontSize`/`weight`/`tint`; cut at the end with "…" past `maxLines`
        button,        // `text` as title, small control size, `buttonStyle`; a press reports `button`
        column,        // `children` stacked with `spacing`, aligned by `alignment`
    };
    Kind kind = Kind::text;
    std::string text{};
    double fontSize = 0;
    IndicatorFontWeight weight = IndicatorFontWeight::regular;
    IndicatorTint tint = IndicatorTint::primary;
    int maxLines = 0;     // 0: no limit
    double maxWidth = 0;  // text and column: the box is at most this wide, content left in it; 0: no limit
    double diameter = 0;
    std::vector<double> barHeights{};
    double barWidth = 0;
    double barSpacing = 0;
    double barCornerRadius = 0;
    double spinnerScale = 1;
    IndicatorButtonStyle buttonStyle = IndicatorButtonStyle::bordered;
    IndicatorButton button = IndicatorButton::dismiss;
    double spacing = 0;
    IndicatorAlignment alignment = IndicatorAlignment::leading;
    std::vector<IndicatorItem> children{};

    bool operator==(const IndicatorItem&) const = default;
};

// The whole content of the panel. Empty `row` (the hidden state): nothing is drawn and the panel
// is fully transparent. Otherwise one capsule centred in the panel: the row's items side by side,
// vertically centred, `rowSpacing` apart, inside the padding; translucent blurred background
// shaped as a capsule, a `borderWidth` outline in primary at `borderOpacity` inside its edge, and a
// black shadow at `shadowOpacity`, blur `shadowRadius`, `shadowOffsetDown` below.
struct IndicatorScene {
    std::vector<IndicatorItem> row;
    double rowSpacing = 0;
    double paddingHorizontal = 0;
    double paddingVertical = 0;
    double borderWidth = 0.5;
    double borderOpacity = 0.12;
    double shadowOpacity = 0.25;
    double shadowRadius = 10;
    double shadowOffsetDown = 3;

    bool operator==(const IndicatorScene&) const = default;
};

class IndicatorPanel {
public:
    virtual ~IndicatorPanel() = default;
    // The panel's frame; the first call creates the panel (not yet shown).
    virtual void setFrame(Rect frame) = 0;
    // True: mouse clicks go through to the windows below.
    virtual void setClickThrough(bool clickThrough) = 0;
    // The scene stays until the next render; a later frame change draws it centred in the new frame.
    virtual void render(const IndicatorScene& scene) = 0;
    // Shows the panel in front without activating this program or taking the focus.
    virtual void show() = 0;
    virtual void hide() = 0;
    // Button presses arrive on the main thread.
    virtual void onButton(std::function<void(IndicatorButton)> handler) = 0;
};

}  // namespace platform
