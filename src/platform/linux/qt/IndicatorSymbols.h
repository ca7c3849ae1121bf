#pragma once
// The indicator's symbols: the icon theme's symbolic icon of the same meaning where the theme has
// one, tinted; otherwise a drawing of our own.
#include <string>

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace linuxlayer {

void drawSymbol(QPainter& painter, const std::string& name, const QRectF& box, const QColor& tint);

}  // namespace linuxlayer
