/*
 * Lays out and paints the effects figure with a QPainter from TEffectsFigureData and a font. Every
 * position derives from font metrics: a column is the width of the sample text plus 30, pies sit
 * in four columns and rows 190 apart, and the legend box lies right of the fourth column.
 * PieSlices turns a group's probabilities into angles; both PaintEffectsFigure and the hit test
 * SliceAt use it with PieCentre, so tooltips match the drawn slices. Helpers build captions,
 * legend lines, tooltip text and table cell colours.
 */
#include "domain_app/EffFigure.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/KerStr.h"
#include "core/KerTypes.h"
#include "domain/AquGroups.h"

namespace aquarix {

namespace {

int SampleWidth(const QFontMetrics& fm) { return fm.horizontalAdvance("Micro-crustaceae"); }
int Column(const QFontMetrics& fm) { return SampleWidth(fm) + 30; }

// The legend box right of the pies. Its entries are spread evenly, yet at
// least half a line apart, so that two-line entries never touch; the box
// grows to hold them.
struct TLegendLayout {
    QRect Box;
    int EntriesTop, Step;
};

// With a 16-pixel line: entriesTop is 10+20+32 = 62 and bottom 254. For five classes (254-10-62)/5
// = 36 is below the two-line minimum of 40, so step is 40 and bottom grows to 62+200+10 = 272.
TLegendLayout LegendLayout(const QFontMetrics& fm, int nClasses) {
    const int h = fm.height();
    const int w = Column(fm);
    const int top = 10;
    const int entriesTop = top + 20 + 2 * h;
    int bottom = 14 * h + 30;
    const int linesPerEntry = nClasses == 3 ? 1 : 2;
    const int step = std::max((bottom - 10 - entriesTop) / nClasses, linesPerEntry * h + h / 2);
    bottom = std::max(bottom, entriesTop + nClasses * step + 10);
    return {QRect(QPoint(4 * w, top), QPoint(4 * w + fm.horizontalAdvance("  recovery <8 weeks") + 50, bottom)),
            entriesTop, step};
}

}  // namespace

TPieGroup::TPieGroup() {
    // Every class starts missing, so a class the model does not fill reads as having no
    // prediction.
    Values.fill(kerno::MissingFloat());
    Low.fill(kerno::MissingFloat());
    High.fill(kerno::MissingFloat());
}

QString ShownUnits(const QString& text) { return QString::fromStdString(ReadableFullName(text.toStdString())); }

QStringList BreakCaption(const QString& caption) {
    // The " and " stays on the first line: "Algae and macrophytes" gives "Algae and" and
    // "macrophytes", and the rest is broken again recursively.
    const int at = caption.indexOf(" and ");
    if (at >= 0) {
        QStringList lines{caption.left(at + 5).trimmed()};
        lines += BreakCaption(caption.mid(at + 5));
        return lines;
    }
    const int blank = caption.indexOf(' ');
    // "Fish larvae" has its blank at 4 and stays whole; a blank at 5 or later splits once.
    if (blank >= 5) return {caption.left(blank), caption.mid(blank + 1)};
    return {caption};
}

QStringList ClassLegend(int c, int nClasses) {
    if (nClasses == 3) {
        static const char* three[3] = {"no effect", "slight effect", "clear effect"};
        return {QString::number(c) + " " + three[c - 1]};
    }
    static const char* first[5] = {"no effect", "slight effect", "clear effect,", "clear effect,", "clear effect,"};
    static const char* second[5] = {"", "", "recovery <8 weeks", "recovery unknown", "recovery >8 weeks"};
    // c is 1-based: class 3 of 5 gives "3 clear effect," and "  recovery <8 weeks". Empty second
    // texts give one line.
    QStringList lines{QString::number(c) + " " + first[c - 1]};
    if (*second[c - 1]) lines << QString("  ") + second[c - 1];
    return lines;
}

QStringList PieCaption(const TPieGroup& g) {
    // Two lines: on one it would run into the next pie's.
    return BreakCaption(g.Caption) << "n = " + QString::number(g.NCases) << "analogous cases";
}

std::vector<TPieSlice> PieSlices(const TPieGroup& g, int nClasses) {
    std::vector<TPieSlice> slices;
    double total = 0;
    for (int c = 0; c < nClasses; ++c)
        if (!kerno::IsMissingFloat(g.Values[c])) total += g.Values[c];
    // A total of zero, or one that fails the comparison such as NaN, gives no slices.
    if (!(total > 1e-100)) return slices;
    double angle = 90.0;
    // Slices start at 90 degrees (12 o'clock) and go counter-clockwise from the highest class.
    // Values 0.2, 0.3 and 0.5 of three classes give class 2 from 90 with span 180, class 1 from
    // 270 with span 108, and class 0 from 378 with span 72.
    for (int c = nClasses - 1; c >= 0; --c) {
        const double v = g.Values[c];
        if (kerno::IsMissingFloat(v)) continue;
        const double span = 360.0 * v / total;
        // A tiny slice is not drawn, yet its span still advances the angle so that the others keep
        // their places.
        if (v > 1e-5) slices.push_back({c, angle, span});
        angle += span;
    }
    return slices;
}

int SliceAt(const QFont& font, const TEffectsFigureData& data, QPoint point, int& group) {
    group = -1;
    if (!data.EnoughCases) return -1;
    const int nClasses = data.NClasses == 3 ? 3 : 5;
    // Only the first 12 groups are tested, as only they are painted.
    for (int i = 0; i < static_cast<int>(data.Groups.size()) && i < 12; ++i) {
        const QPoint d = point - PieCentre(font, i);
        if (d.x() * d.x() + d.y() * d.y() > PieRadius * PieRadius) continue;
        // Screen y grows downwards; the slices turn counter-clockwise.
        const double angle = std::atan2(-d.y(), d.x()) * 180 / std::numbers::pi;
        for (const TPieSlice& s : PieSlices(data.Groups[i], nClasses)) {
            // atan2 gives -180 to 180; adding 720 before fmod keeps the offset from the slice's
            // start between 0 and 360. The point at 6 o'clock (-90) against a start of 270 gives
            // 360, hence 0: inside.
            const double into = std::fmod(angle - s.Start + 720.0, 360.0);
            if (into < s.Span || s.Span >= 359.99) {
                group = i;
                return s.Class;
            }
        }
        // The first pie whose circle holds the point decides; no other pie is tried.
        return -1;
    }
    return -1;
}

QString SliceToolTip(const TEffectsFigureData& data, int group, int cls) {
    if (group < 0 || group >= static_cast<int>(data.Groups.size()) || cls < 0 || cls > 4) return {};
    const TPieGroup& g = data.Groups[group];
    const int nClasses = data.NClasses == 3 ? 3 : 5;
    auto number = [](double v) { return QString::fromStdString(kerno::FormatGeneral(3, v)); };
    // cls is 0-based while ClassLegend takes 1-based classes; simplified() collapses the second
    // line's indent after the join.
    QString text = g.Caption + ": class " + ClassLegend(cls + 1, nClasses).join(" ").simplified() +
                   "\nProbability " + number(g.Values[cls]);
    if (kerno::IsMissingFloat(g.Low[cls]) || kerno::IsMissingFloat(g.High[cls]))
        text += " (confidence limits: press \"Confidence limits\")";
    else
        text += ", 5% to 95% confidence limits " + number(g.Low[cls]) + " to " + number(g.High[cls]);
    return text;
}

QSize EffectsFigureSize(const QFont& font, int groupCount) {
    const QFontMetrics fm(font);
    // The legend's second lines are indented by two blanks; the legend is
    // widened by them so that no text crosses its border.
    const int width = 4 * SampleWidth(fm) + 120 + fm.horizontalAdvance("  recovery <8 weeks ") + 50;
    // Four pies per row: 1 to 4 groups give one row and 9 groups give three.
    const int rows = groupCount > 0 ? (groupCount - 1) / 4 + 1 : 1;
    // The legend is measured for five classes whatever the data, so the height does not depend on
    // the class count.
    return {width, std::max(180 * rows + 3 * fm.height(), LegendLayout(fm, 5).Box.bottom() + 10)};
}

QPoint PieCentre(const QFont& font, int i) {
    const QFontMetrics fm(font);
    // Pie 5 is in column 1 of row 1: (60 + Column, 250).
    return {60 + (i % 4) * Column(fm), 60 + (i / 4) * 190};
}

void PaintEffectsFigure(QPainter& p, const QFont& font, const TEffectsFigureData& data) {
    // save and restore bracket both exits, so the caller's painter state is left unchanged.
    p.save();
    p.setFont(font);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm(font);
    const int h = fm.height();
    p.setPen(Qt::black);
    if (!data.EnoughCases) {
        p.drawText(QPoint(10, 10 + fm.ascent()), "Not enough analogous cases");
        p.restore();
        return;
    }

    const int nClasses = data.NClasses == 3 ? 3 : 5;
    const TLegendLayout layout = LegendLayout(fm, nClasses);
    const QRect& legend = layout.Box;
    p.setBrush(Qt::NoBrush);
    p.drawRect(legend);
    p.drawText(QPoint(legend.left() + 10, legend.top() + 10 + fm.ascent()), "Legend");
    for (int c = 1; c <= nClasses; ++c) {
        const int y = layout.EntriesTop + (c - 1) * layout.Step;
        p.setBrush(data.ClassColors[c - 1]);
        p.drawRect(legend.left() + 10, y, 20, 20);
        const QStringList lines = ClassLegend(c, nClasses);
        for (int l = 0; l < lines.size(); ++l)
            p.drawText(QPoint(legend.left() + 40, y + l * h + fm.ascent()), lines[l]);
    }

    // At most 12 pies are drawn: three rows of four.
    for (int i = 0; i < static_cast<int>(data.Groups.size()) && i < 12; ++i) {
        const TPieGroup& g = data.Groups[i];
        const QPoint centre = PieCentre(font, i);
        const QRect box(centre.x() - PieRadius, centre.y() - PieRadius, 2 * PieRadius, 2 * PieRadius);
        int present = 0;
        double total = 0;
        for (int c = 0; c < nClasses; ++c)
            if (!kerno::IsMissingFloat(g.Values[c])) {
                ++present;
                total += g.Values[c];
            }
        // A class without a prediction: an empty circle says so.
        if (present == 0 || (present < nClasses && total > 1e-100)) {
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(box);
        }
        for (const TPieSlice& s : PieSlices(g, nClasses)) {
            p.setBrush(data.ClassColors[s.Class]);
            // A whole pie has no slice edge to draw.
            if (s.Span >= 359.99)
                p.drawEllipse(box);
            else
                p.drawPie(box, static_cast<int>(std::lround(s.Start * 16)), static_cast<int>(std::lround(s.Span * 16)));
        }
        const QStringList lines = PieCaption(g);
        for (int l = 0; l < lines.size(); ++l) {
            const int tw = fm.horizontalAdvance(lines[l]);
            // Each caption line is centred under the pie, starting 10 pixels below its box.
            p.drawText(QPoint(centre.x() - tw / 2, box.bottom() + 10 + l * h + fm.ascent()), lines[l]);
        }
    }
    p.restore();
}

TCellColors EffectCellColors(const QString& text, const std::array<QColor, 5>& classColors) {
    const QString t = text.trimmed();
    bool ok = false;
    const int c = t.toInt(&ok);
    // Anything that is not a whole number from 1 to 5, such as empty text, "-" or "0", gets a
    // white cell with black text.
    if (t.isEmpty() || t == "-" || t == "0" || !ok || c < 1 || c > 5) return {Qt::white, Qt::black};
    const QColor back = classColors[c - 1];
    // White, pure green and yellow backgrounds get black text; every other class colour gets white
    // text.
    const bool light = back == QColor(Qt::white) || back == QColor(0, 255, 0) || back == QColor(255, 255, 0);
    return {back, light ? QColor(Qt::black) : QColor(Qt::white)};
}

}  // namespace aquarix
