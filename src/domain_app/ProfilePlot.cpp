/*
 * Draws one concentration profile in a small widget. SetProfile stores the profile with its
 * summary and schedules a repaint. paintEvent maps days and concentrations into a framed area and
 * shades the TWA21 and TWA7 windows beneath the curve. It also marks the peak in red and labels
 * the axes and the legend. Without a profile, only the empty frame is drawn.
 */
#include "domain_app/ProfilePlot.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "app/QtPlatform.h"
#include "core/KerStr.h"
#include "domain/AquProfile.h"

namespace aquarix {

namespace {

const QColor Week(230, 140, 30);   // the TWA7 window
const QColor Weeks(60, 120, 200);  // the TWA21 window

// Four significant digits, the form used for every number on the axes.
QString Number(double v) { return kerno::QStr(kerno::FormatGeneral(4, v)); }

}  // namespace

TProfilePlot::TProfilePlot(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(130);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TProfilePlot::SetProfile(const std::optional<TConcentrationProfile>& profile) {
    profile_ = profile;
    // The summary is computed once here rather than on every paint. Without a profile it is reset
    // to a default summary.
    summary_ = profile ? SummarizeProfile(*profile) : TProfileSummary{};
    update();
}

void TProfilePlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const QFontMetrics fm = p.fontMetrics();
    const int line = fm.height();
    // The left margin fits a label as wide as "0000.0" plus a gap. The top leaves a text line for
    // the legend and the bottom one for the day labels.
    const QRectF area(fm.horizontalAdvance("0000.0") + 10, line + 8, width() - fm.horizontalAdvance("0000.0") - 24,
                      height() - 2 * line - 16);
    p.setPen(palette().mid().color());
    p.drawRect(area);
    // The frame is always drawn, but nothing goes inside one narrower or lower than 10 pixels.
    if (!profile_ || area.width() < 10 || area.height() < 10) return;

    const TProfileSummary& s = summary_;
    // Five percent headroom above the peak: a peak of 2 gives a top of 2.1, so the peak sits at
    // about 95% of the height. A peak of zero or less scales to 1.
    const double top = s.Peak > 0 ? s.Peak * 1.05 : 1;
    // Day First maps to the left edge and later days move right by their share of the span.
    // Concentration 0 maps to the bottom edge and top to the upper edge.
    auto x = [&](double day) { return area.left() + (day - s.First) / s.Span() * area.width(); };
    auto y = [&](double conc) { return area.bottom() - conc / top * area.height(); };

    // The windows first, so that the profile stays on top of them.
    for (const auto& [w, colour] : {std::pair{s.TWA21, Weeks}, std::pair{s.TWA7, Week}}) {
        QColor fill = colour;
        fill.setAlpha(50);
        p.fillRect(QRectF(QPointF(x(w.Start), area.top()), QPointF(x(w.End()), area.bottom())), fill);
        p.setPen(QPen(colour, 1.5, Qt::DashLine));
        p.drawLine(QPointF(x(w.Start), y(w.Average)), QPointF(x(w.End()), y(w.Average)));
    }
    QPolygonF curve;
    curve.reserve(static_cast<qsizetype>(profile_->Days.size()));
    // Days and Conc are read at the same index, giving one point per entry.
    for (std::size_t i = 0; i < profile_->Days.size(); ++i) curve << QPointF(x(profile_->Days[i]), y(profile_->Conc[i]));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().text().color(), 1.2));
    p.drawPolyline(curve);
    p.setBrush(Qt::red);
    p.setPen(Qt::NoPen);
    // The red dot marks the peak day at the peak concentration; the same red dot is repeated in
    // the legend.
    p.drawEllipse(QPointF(x(s.PeakDay), y(s.Peak)), 3, 3);
    p.setRenderHint(QPainter::Antialiasing, false);

    p.setPen(palette().text().color());
    const int gap = 4;
    p.drawText(QRectF(0, y(s.Peak) - line / 2.0, area.left() - gap, line), Qt::AlignRight | Qt::AlignVCenter,
               Number(s.Peak));
    p.drawText(QRectF(0, area.bottom() - line / 2.0, area.left() - gap, line), Qt::AlignRight | Qt::AlignVCenter,
               "0");
    p.drawText(QRectF(0, area.center().y() - line / 2.0, area.left() - gap, line), Qt::AlignRight | Qt::AlignVCenter,
               kerno::QStr(ConcentrationUnit()));
    const QRectF below(area.left(), area.bottom() + 2, area.width(), line);
    p.drawText(below, Qt::AlignLeft | Qt::AlignTop, "day " + Number(s.First));
    p.drawText(below, Qt::AlignRight | Qt::AlignTop, "day " + Number(s.Last));
    p.drawText(below, Qt::AlignHCenter | Qt::AlignTop, "time (d)");

    // The legend above the plot.
    double left = area.left();
    for (const auto& [text, colour] : {std::pair{QString("largest 7-day average"), Week},
                                       std::pair{QString("largest 21-day average"), Weeks}}) {
        QColor fill = colour;
        fill.setAlpha(90);
        p.fillRect(QRectF(left, 4, line, line - 2), fill);
        p.drawText(QPointF(left + line + gap, 4 + fm.ascent()), text);
        // Each legend entry moves the next one right by its swatch, its text width, two gaps and
        // 12 more pixels.
        left += line + 2 * gap + fm.horizontalAdvance(text) + 12;
    }
    p.setBrush(Qt::red);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(left + line / 2.0, 4 + line / 2.0), 3, 3);
    p.setPen(palette().text().color());
    p.drawText(QPointF(left + line + gap, 4 + fm.ascent()), "peak");
}

}  // namespace aquarix
