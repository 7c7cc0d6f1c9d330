/*
 * Paints the program's logo into a given rectangle with QPainter alone: a vertical gradient
 * background, three translucent waves, a five-slice pie and the name. Every size is a fraction of
 * the rectangle, so the drawing scales with it. The painter's state is saved and restored around
 * the drawing, so the caller gets it back unchanged.
 */
#include "domain_app/Logo.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>


namespace aquarix {

QString VersionText() { return QString("Version: ") + AQUARIX_VERSION; }

void PaintLogo(QPainter& p, const QRect& area) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(area.topLeft(), area.bottomLeft());
    sky.setColorAt(0, QColor(225, 240, 250));
    sky.setColorAt(1, QColor(20, 90, 150));
    p.fillRect(area, sky);

    const double w = area.width(), h = area.height();
    // Three waves across the lower half.
    for (int k = 0; k < 3; ++k) {
        QPainterPath wave;
        // Each wave sits 12% of the height below the last, at 55%, 67% and 79%. Each is sampled at
        // 41 points, with an amplitude of 3.5% of the height and its phase shifted by k.
        const double base = area.top() + h * (0.55 + 0.12 * k);
        wave.moveTo(area.left(), base);
        for (int x = 0; x <= 40; ++x) {
            const double fx = area.left() + w * x / 40.0;
            wave.lineTo(fx, base + h * 0.035 * std::sin(x * 0.55 + k));
        }
        wave.lineTo(area.right(), area.bottom());
        wave.lineTo(area.left(), area.bottom());
        wave.closeSubpath();
        // An alpha of 170 lets the waves behind show through.
        p.fillPath(wave, QColor(30 + 20 * k, 110 - 15 * k, 170 - 20 * k, 170));
    }
    // A pie of effect classes, as the predictions show them.
    const double r = std::min(w, h) * (w > 2.2 * h ? 0.22 : 0.25);
    // A box more than 2.2 times as wide as high puts the pie at the left with the name beside it.
    // For a 500 by 200 box the radius is 0.22 × 200 = 44.
    const bool wide = w > 2.2 * h;
    const QRectF pie = wide ? QRectF(area.left() + w * 0.08, area.top() + h * 0.12, 2 * r, 2 * r)
                            : QRectF(area.center().x() - r, area.top() + h * 0.08, 2 * r, 2 * r);
    const QColor classes[5] = {QColor(0, 255, 0), QColor(255, 255, 0), QColor(255, 128, 0),
                               QColor(255, 0, 0), QColor(128, 0, 0)};
    const int spans[5] = {150, 80, 60, 40, 30};
    // Qt angles are counted in sixteenths of a degree, counter-clockwise from three o'clock. The
    // slices therefore start at the top, and their spans add up to 360 degrees.
    int start = 90 * 16;
    p.setPen(QPen(Qt::black, 1));
    for (int c = 0; c < 5; ++c) {
        p.setBrush(classes[c]);
        p.drawPie(pie, start, spans[c] * 16);
        start += spans[c] * 16;
    }
    // The name below the pie when the box is narrow, beside it otherwise.
    const QRectF textArea = wide ? QRectF(pie.right() + w * 0.04, area.top(), area.right() - pie.right() - w * 0.06,
                                            h * 0.62)
                                   : QRectF(area.left() + w * 0.05, pie.bottom(), w * 0.9, h * 0.3);
    QFont font("DejaVu Sans");
    font.setBold(true);
    // The font starts at 80% of the text box's height and shrinks one pixel at a time until the
    // name fits the width, stopping at 8 pixels.
    int px = std::max(8, static_cast<int>(textArea.height() * 0.8));
    for (;; --px) {
        font.setPixelSize(px);
        if (px <= 8 || QFontMetrics(font).horizontalAdvance("AQUARIX") <= textArea.width()) break;
    }
    p.setFont(font);
    p.setPen(QColor(10, 50, 90));
    p.drawText(textArea, Qt::AlignCenter, "AQUARIX");
    p.restore();
}

}  // namespace aquarix
