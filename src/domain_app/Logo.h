// The program's logo, drawn rather than loaded so that it scales cleanly.
#pragma once
#include <QRect>
#include <QString>

class QPainter;

namespace aquarix {

void PaintLogo(QPainter& painter, const QRect& area);
// "Version: " and the program's four version numbers.
QString VersionText();

}  // namespace aquarix
