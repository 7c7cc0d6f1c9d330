#include "domain_app/EffFigure.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/KerTypes.h"

namespace aquarix {

namespace {

int SampleWidth(const QFontMetrics& fm) { return fm.horizontalAdvance("Micro-crustaceae"); }
int Column(const QFontMetrics& fm) { return SampleWidth(fm) + 30; }

}  // namespace

QString GroupCaption(const std::string& fullName) {
    QString s = QString::fromStdString(fullName);
    for (const char* prefix : {"Effects on ", "Effect on "})
        if (s.startsWith(prefix, Qt::CaseInsensitive)) {
            s = s.mid(static_cast<int>(std::strlen(prefix)));
            break;
        }
    const int comma = s.indexOf(',');
    if (comma >= 0) s = s.left(comma);
    if (!s.isEmpty()) s[0] = s[0].toUpper();
    return s;
}

QStringList BreakCaption(const QString& caption) {
    const int at = caption.indexOf(" and ");
    if (at >= 0) {
        QStringList lines{caption.left(at + 5).trimmed()};
        lines += BreakCaption(caption.mid(at + 5));
        return lines;
    }
    const int blank = caption.indexOf(' ');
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
    QStringList lines{QString::number(c) + " " + first[c - 1]};
    if (*second[c - 1]) lines << QString("  ") + second[c - 1];
    return lines;
}

QSize EffectsFigureSize(const QFont& font, int groupCount) {
    const QFontMetrics fm(font);
    // The legend's second lines are indented by two blanks; the legend is
    // widened by them so that no text crosses its border.
    const int width = 4 * SampleWidth(fm) + 120 + fm.horizontalAdvance("  recovery <8 weeks ") + 50;
    const int rows = groupCount > 0 ? (groupCount - 1) / 4 + 1 : 1;
    return {width, std::max(180 * rows + 3 * fm.height(), 14 * fm.height() + 30)};
}

QPoint PieCentre(const QFont& font, int i) {
    const QFontMetrics fm(font);
    return {60 + (i % 4) * Column(fm), 60 + (i / 4) * 190};
}

void PaintEffectsFigure(QPainter& p, const QFont& font, const TEffectsFigureData& data) {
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

    const int w = Column(fm);
    const int nClasses = data.NClasses == 3 ? 3 : 5;
    const QRect legend(QPoint(4 * w, 10), QPoint(4 * w + fm.horizontalAdvance("  recovery <8 weeks") + 50, 14 * h + 30));
    p.setBrush(Qt::NoBrush);
    p.drawRect(legend);
    p.drawText(QPoint(legend.left() + 10, legend.top() + 10 + fm.ascent()), "Legend");
    const int entriesTop = legend.top() + 20 + 2 * h;
    const int step = (legend.bottom() - 10 - entriesTop) / nClasses;
    for (int c = 1; c <= nClasses; ++c) {
        const int y = entriesTop + (c - 1) * step;
        p.setBrush(data.ClassColors[c - 1]);
        p.drawRect(legend.left() + 10, y, 20, 20);
        const QStringList lines = ClassLegend(c, nClasses);
        for (int l = 0; l < lines.size(); ++l)
            p.drawText(QPoint(legend.left() + 40, y + l * h + fm.ascent()), lines[l]);
    }

    for (int i = 0; i < static_cast<int>(data.Groups.size()) && i < 12; ++i) {
        const TPieGroup& g = data.Groups[i];
        const QPoint centre = PieCentre(font, i);
        const QRect box(centre.x() - PieRadius, centre.y() - PieRadius, 2 * PieRadius, 2 * PieRadius);
        double total = 0;
        bool anyPresent = false;
        for (int c = 0; c < nClasses; ++c)
            if (!kerno::IsMissingFloat(g.Values[c])) {
                total += g.Values[c];
                anyPresent = true;
            }
        if (!anyPresent) {
            // No class has a prediction: an empty circle says so.
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(box);
        } else if (total > 1e-100) {
            // From 12 o'clock, highest class first, counter-clockwise.
            double angle = 90.0;
            for (int c = nClasses - 1; c >= 0; --c) {
                const double v = g.Values[c];
                if (kerno::IsMissingFloat(v)) {
                    p.setBrush(Qt::NoBrush);
                    p.drawEllipse(box);
                    continue;
                }
                const double span = 360.0 * v / total;
                if (v > 1e-5) {
                    p.setBrush(data.ClassColors[c]);
                    // A whole pie has no slice edge to draw.
                    if (span >= 359.99)
                        p.drawEllipse(box);
                    else
                        p.drawPie(box, static_cast<int>(std::lround(angle * 16)), static_cast<int>(std::lround(span * 16)));
                }
                angle += span;
            }
        }
        const QStringList lines = BreakCaption(g.Caption + " (n=" + QString::number(g.NCases) + ")");
        for (int l = 0; l < lines.size(); ++l) {
            const int tw = fm.horizontalAdvance(lines[l]);
            p.drawText(QPoint(centre.x() - tw / 2, box.bottom() + 10 + l * h + fm.ascent()), lines[l]);
        }
    }
    p.restore();
}

TCellColors EffectCellColors(const QString& text, const std::array<QColor, 5>& classColors) {
    const QString t = text.trimmed();
    bool ok = false;
    const int c = t.toInt(&ok);
    if (t.isEmpty() || t == "-" || t == "0" || !ok || c < 1 || c > 5) return {Qt::white, Qt::black};
    const QColor back = classColors[c - 1];
    const bool light = back == QColor(Qt::white) || back == QColor(0, 255, 0) || back == QColor(255, 255, 0);
    return {back, light ? QColor(Qt::black) : QColor(Qt::white)};
}

}  // namespace aquarix
