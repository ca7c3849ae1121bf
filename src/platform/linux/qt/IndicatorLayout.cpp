/*
 * Turns the row of a scene into boxes in panel coordinates. Fixed items are measured first and
 * take their widths from the panel's free width; flexible ones then share what remains equally.
 * Only when the sizes are known is the capsule centred in the panel and each item moved into it,
 * so measuring never needs a final position. The result points into the scene it was given, so
 * that scene must outlive the layout and its items must stay where they are in memory.
 */
#include "platform/linux/qt/IndicatorLayout.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QFontMetricsF>
#include <QTextLayout>

namespace linuxlayer {

namespace {

using Kind = platform::IndicatorItem::Kind;

struct Layouter {
    qreal pointsPerPixel;

    // Family and style come from the application's font, only size and weight from the scene. At
    // 0.75 points a pixel, 16 pixels become 12 points. The product must be above zero, since Qt
    // refuses other point sizes.
    QFont font(qreal pixels, platform::IndicatorFontWeight weight) const {
        QFont f = QApplication::font();
        f.setPointSizeF(pixels * pointsPerPixel);
        switch (weight) {
            case platform::IndicatorFontWeight::regular: f.setWeight(QFont::Normal); break;
            case platform::IndicatorFontWeight::medium: f.setWeight(QFont::Medium); break;
            case platform::IndicatorFontWeight::semibold: f.setWeight(QFont::DemiBold); break;
        }
        return f;
    }

    // Texts and the columns that hold them share out the width the fixed elements leave.
    static bool flexible(const platform::IndicatorItem& item) {
        if (item.kind == Kind::text) return true;
        if (item.kind != Kind::column) return false;
        // One text at any depth makes the column flexible; an empty column, or one of buttons
        // alone, is fixed.
        return std::any_of(item.children.begin(), item.children.end(), [](const auto& c) { return flexible(c); });
    }

    LaidOutItem text(const platform::IndicatorItem& item, qreal available) const {
        LaidOutItem out{&item, {}, font(item.fontSize, item.weight), {}, 0, {}};
        // A maxWidth of 0 sets no limit of its own; 200 with 150 available gives 150. The floor of
        // 1 covers space that has run out or gone negative.
        const qreal width = std::max<qreal>(1, item.maxWidth > 0 ? std::min(item.maxWidth, available) : available);
        const QFontMetricsF metrics(out.font);
        out.lineHeight = metrics.height();
        // Line feeds in a message break its lines, as the layout knows them.
        const QString content = QString::fromStdString(item.text).replace(QLatin1Char('\n'), QChar::LineSeparator);
        // Lines report their positions as indexes into `content`, so the slices below must come
        // from it and not from the UTF-8 in item.text.
        QTextLayout layout(content, out.font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal widest = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Setting the width decides how much text the line takes, so it must precede
            // textLength() and the next createLine().
            line.setLineWidth(width);
            // A maxLines of 0 means no limit. With 2, the second line is the last: one is stored
            // by then, and 1 + 1 == 2.
            const bool last = item.maxLines > 0 && out.lines.size() + 1 == item.maxLines;
            QString shown = content.mid(line.textStart(), line.textLength());
            // A text that ends exactly on its last allowed line is shown whole. simplified() turns
            // line breaks in the remainder into spaces, so it reads on as one line.
            if (last && line.textStart() + line.textLength() < content.size()) {
                // The rest does not fit: the last line takes all of it, cut with an ellipsis.
                shown = metrics.elidedText(content.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            }
            // A wrapped line keeps the space it broke at; a leading space is the text's own.
            while (!shown.isEmpty() && shown.back().isSpace()) shown.chop(1);
            // Measured after trimming, so neither the space at a break nor a line separator widens
            // the box.
            widest = std::max(widest, metrics.horizontalAdvance(shown));
            out.lines << shown;
            if (last) break;
        }
        layout.endLayout();
        // The box shrinks to the widest line, rounded up: 80.3 becomes 81.
        out.frame = QRectF(0, 0, std::ceil(std::min(widest, width)), out.lineHeight * out.lines.size());
        return out;
    }

    LaidOutItem column(const platform::IndicatorItem& item, qreal available) const {
        LaidOutItem out{&item, {}, {}, {}, 0, {}};
        const qreal width = item.maxWidth > 0 ? std::min(item.maxWidth, available) : available;
        qreal y = 0;
        qreal widest = 0;
        for (const auto& child : item.children) {
            auto laid = layout(child, width);
            laid.frame.moveTop(y);
            y += laid.frame.height() + item.spacing;
            widest = std::max(widest, laid.frame.width());
            out.children.push_back(std::move(laid));
        }
        // Takes back the gap added after the last child: heights 20 and 14 with spacing 4 bring y
        // to 24, then 42, and it ends at 38.
        if (!out.children.empty()) y -= item.spacing;
        // A second pass, because centring needs the widest child: in a width of 100, a child of 60
        // starts at 20.
        for (auto& child : out.children) {
            const qreal left =
                item.alignment == platform::IndicatorAlignment::center ? (widest - child.frame.width()) / 2 : 0;
            move(child, left, 0);
        }
        out.frame = QRectF(0, 0, widest, y);
        return out;
    }

    // The available width plays no part: a title is neither wrapped nor cut, and its font size is
    // the fixed one of the controls.
    LaidOutItem button(const platform::IndicatorItem& item) const {
        LaidOutItem out{&item, {}, font(controls::buttonFontSize, platform::IndicatorFontWeight::regular), {}, 0, {}};
        out.lines << QString::fromStdString(item.text);
        const qreal width = QFontMetricsF(out.font).horizontalAdvance(out.lines.front()) + 2 * controls::buttonPadding;
        out.frame = QRectF(0, 0, std::ceil(width), controls::buttonHeight);
        return out;
    }

    static qreal barsWidth(const platform::IndicatorItem& item) {
        const auto count = static_cast<qreal>(item.barHeights.size());
        // Five bars of 3 with gaps of 2 take 15 + 8 = 23. Without the max, no bars would give a
        // negative width.
        return count * item.barWidth + std::max<qreal>(0, count - 1) * item.barSpacing;
    }

    LaidOutItem layout(const platform::IndicatorItem& item, qreal available) const {
        switch (item.kind) {
            case Kind::text: return text(item, available);
            case Kind::column: return column(item, available);
            case Kind::button: return button(item);
            case Kind::recordingDot: return {&item, QRectF(0, 0, item.diameter, item.diameter), {}, {}, 0, {}};
            case Kind::waveBars: {
                // max_element on an empty range returns its end, which must not be dereferenced.
                const qreal tallest =
                    item.barHeights.empty() ? 0 : *std::max_element(item.barHeights.begin(), item.barHeights.end());
                return {&item, QRectF(0, 0, barsWidth(item), tallest), {}, {}, 0, {}};
            }
            case Kind::spinner:
                return {&item, QRectF(0, 0, controls::spinnerSide, controls::spinnerSide), {}, {}, 0, {}};
            case Kind::symbol: {
                const qreal side = symbolSide(item.fontSize);
                return {&item, QRectF(0, 0, side, side), {}, {}, 0, {}};
            }
        }
        return {&item, {}, {}, {}, 0, {}};
    }

    // Children's frames are not relative to their parent's, so a shift has to reach every
    // descendant.
    static void move(LaidOutItem& laid, qreal dx, qreal dy) {
        laid.frame.translate(dx, dy);
        for (auto& child : laid.children) move(child, dx, dy);
    }
};

}  // namespace

qreal symbolSide(qreal fontSize) { return std::ceil(fontSize * 1.2); }

SceneLayout layoutScene(const platform::IndicatorScene& scene, QSizeF panel, qreal pointsPerPixel) {
    SceneLayout out;
    // IndicatorPainter::paint draws nothing for an empty capsule.
    if (scene.row.empty()) return out;
    const Layouter layouter{pointsPerPixel};
    const auto count = static_cast<qreal>(scene.row.size());
    // A panel of 400 with padding 16 and three items spaced by 8 leaves 400 - 32 - 16 = 352.
    qreal free = panel.width() - 2 * scene.paddingHorizontal - (count - 1) * scene.rowSpacing;
    int flexibleCount = 0;
    std::vector<LaidOutItem> row(scene.row.size());
    for (std::size_t i = 0; i < scene.row.size(); ++i) {
        if (Layouter::flexible(scene.row[i])) {
            ++flexibleCount;
            continue;
        }
        row[i] = layouter.layout(scene.row[i], free);
        free -= row[i].frame.width();
    }
    // The division is reached only with at least one flexible item. Width that one leaves unused
    // is not passed to the others; the capsule gets narrower instead.
    for (std::size_t i = 0; i < scene.row.size(); ++i)
        if (Layouter::flexible(scene.row[i]))
            row[i] = layouter.layout(scene.row[i], std::max<qreal>(1, free / flexibleCount));

    qreal width = (count - 1) * scene.rowSpacing;
    qreal height = 0;
    for (const auto& laid : row) {
        width += laid.frame.width();
        height = std::max(height, laid.frame.height());
    }
    // Nothing limits the capsule to the panel: when larger, it starts at a negative coordinate and
    // sticks out on both sides.
    const QSizeF capsule(width + 2 * scene.paddingHorizontal, height + 2 * scene.paddingVertical);
    // On whole pixels, so that a window shape cut to the capsule matches its drawing.
    out.capsule = QRectF(
        QPointF(std::round((panel.width() - capsule.width()) / 2), std::round((panel.height() - capsule.height()) / 2)),
        QSizeF(std::round(capsule.width()), std::round(capsule.height())));
    qreal x = out.capsule.left() + scene.paddingHorizontal;
    const qreal middle = out.capsule.center().y();
    for (auto& laid : row) {
        // Items are centred on the capsule's middle: with it at 30, an item 16 high starts at 22.
        Layouter::move(laid, x, middle - laid.frame.height() / 2);
        x += laid.frame.width() + scene.rowSpacing;
    }
    out.row = std::move(row);
    return out;
}

}  // namespace linuxlayer
