/*
 * Turns a TPredictionReport into an HTML or PDF report file. ReportHtml builds one HTML text in
 * numbered sections. For HTML output, figures are inline SVG under a browser style sheet. For PDF,
 * the same HTML uses a reduced style sheet and "figure:N" image names; a QTextDocument lays it out
 * on a 72 dpi QPdfWriter, and TFigureHandler replays each figure's recorded QPicture. The effects
 * figure is drawn from the prediction's groups and cropped to its drawn height, while gradient
 * figures come from a hidden gradient window. WriteReportOffscreen lets the same path run with no
 * window, creating an offscreen application when none exists.
 */
#include "domain_app/ReportWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <QTabBar>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/KerFile.h"
#include "core/KerStr.h"
#include "domain/AquBase.h"
#include "domain_app/EffFigure.h"
#include "domain_app/GradDlg.h"

namespace aquarix {

namespace {

// Q converts UTF-8 std::string text; H also escapes it for HTML and is used for every value taken
// from data.
QString Q(const std::string& s) { return QString::fromStdString(s); }
QString H(const std::string& s) { return Q(s).toHtmlEscaped(); }

// Numbers as the rest of the program writes them, "." whatever the locale;
// a dash where there is none.
QString Num(double v, int precision) {
    if (kerno::IsMissingFloat(v)) return "-";
    return Q(kerno::FormatGeneral(precision, v));
}
// A fixed number of decimals, with the same dash for a missing value.
QString Fixed(double v, int decimals) {
    if (kerno::IsMissingFloat(v)) return "-";
    return Q(kerno::FormatFixed(0, decimals, v));
}

// One font both sizes and paints the effects figure, so measurement and drawing agree.
QFont FigureFont() {
    QFont f("DejaVu Sans");
    f.setPixelSize(12);
    // Ligatures would make "effect" unsearchable in the PDF's text.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

TEffectsFigureData FigureData(const TPredictionReport& r) {
    TEffectsFigureData d;
    // Any class count other than 3 is drawn as 5. Colours are filled for all five slots either
    // way, each from ColorOfClass with the count in use.
    d.NClasses = r.NClasses == 3 ? 3 : 5;
    for (int c = 0; c < 5; ++c) {
        const TClassColor col = ColorOfClass(c, d.NClasses);
        d.ClassColors[static_cast<size_t>(c)] = QColor(col.Red, col.Green, col.Blue);
    }
    for (const TGradientGroup& g : r.Prediction.Groups) {
        TPieGroup pie;
        pie.Caption = QString::fromStdString(GroupDisplayName(g.Variable, g.FullName));
        pie.NCases = g.NCases;
        // All five slots are copied whatever the class count. Pred5 and Pred95 become each slice's
        // low and high limits.
        for (size_t c = 0; c < 5; ++c) {
            pie.Values[c] = g.Pred[c];
            pie.Low[c] = g.Pred5[c];
            pie.High[c] = g.Pred95[c];
        }
        // EnoughCases becomes true as soon as any group has a case. With none, the figure is sized
        // for zero groups.
        d.EnoughCases = d.EnoughCases || g.NCases > 0;
        d.Groups.push_back(pie);
    }
    return d;
}

// Draws the figure twice: first onto a white image to find where the drawing ends, then into the
// figure's QPicture at the cropped size.
TReportFigure EffectsFigure(const TPredictionReport& r) {
    const TEffectsFigureData data = FigureData(r);
    const QFont font = FigureFont();
    // The page's figure leaves room below its pies; the report keeps what
    // is drawn, with a small margin all round.
    const int margin = 4;
    // The page's figure size for this many groups, plus the margin on every side.
    const QSize full = EffectsFigureSize(font, data.EnoughCases ? static_cast<int>(data.Groups.size()) : 0) +
                       QSize(2 * margin, 2 * margin);
    auto paint = [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(margin, margin);
        PaintEffectsFigure(p, font, data);
    };
    // Drawn on white, so any non-white pixel counts as drawing.
    QImage probe(full, QImage::Format_RGB32);
    probe.fill(Qt::white);
    {
        QPainter p(&probe);
        paint(p);
    }
    int bottom = 0;
    // Scans rows from the bottom up and stops at the first row holding a non-white pixel; bottom
    // is one past that row. For example, a height of 300 with the last drawn row at 250 gives
    // bottom 251 and a figure 255 high. A blank image leaves bottom at 0.
    for (int y = probe.height() - 1; y >= 0 && bottom == 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(probe.constScanLine(y));
        for (int x = 0; x < probe.width(); ++x)
            if (line[x] != qRgb(255, 255, 255)) {
                bottom = y + 1;
                break;
            }
    }
    TReportFigure f;
    f.Caption = "Predicted effect classes per organism group";
    // The height never exceeds the full size; only empty space below the drawing is dropped.
    f.Size = QSize(full.width(), std::min(full.height(), bottom + margin));
    QPainter p(&f.Picture);
    paint(p);
    p.end();
    return f;
}

// Replays the figure's picture into an in-memory SVG at 96 dpi, with the figure's pixel size as
// both size and view box and its caption as title.
QString SvgOf(const TReportFigure& f) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(f.Size);
    svg.setViewBox(QRect(QPoint(0, 0), f.Size));
    svg.setResolution(96);
    svg.setTitle(f.Caption);
    svg.setDescription(f.Caption);
    {
        QPainter p(&svg);
        p.drawPicture(0, 0, f.Picture);
    }
    QString text = QString::fromUtf8(buffer.data());
    // Inline in the page: no XML declaration or document type of its own.
    const auto start = text.indexOf("<svg");
    // Only text before the first "<svg" is removed. If the tag comes first, or is absent, nothing
    // changes.
    if (start > 0) text.remove(0, start);
    // Scales with the page, the drawing keeps its proportions.
    text.replace(QRegularExpression(R"(<svg width="[^"]*" height="[^"]*")"),
                 QString(R"(<svg style="max-width:100%;height:auto" width="%1" height="%2")")
                     .arg(f.Size.width())
                     .arg(f.Size.height()));
    return text;
}

// A two-column name and value table with both parts escaped; an empty list gives an empty table.
QString ItemsTable(const std::vector<TReportItem>& items) {
    QString h = "<table class=\"items\" cellspacing=\"0\" cellpadding=\"3\">";
    for (const auto& i : items) h += "<tr><th align=\"left\">" + H(i.Name) + "</th><td>" + H(i.Value) + "</td></tr>";
    return h + "</table>";
}

QString GroupCaptionOf(const TGradientGroup& g) {
    return QString::fromStdString(GroupDisplayName(g.Variable, g.FullName));
}

// With `oneLineRows` (the PDF) the limits get a table of their own: the PDF's
// rich text would split a two-line row across pages.
QString ProbabilityTable(const TReportModel& m, int nClasses, bool oneLineRows) {
    // Builds one probability table with a group column, an optional n column and one column per
    // class, each cell filled by cell. Class columns share the remaining width by integer
    // division: with n and 5 classes each gets 66/5 = 13%, without n and 3 classes each gets 72/3
    // = 24%.
    auto table = [&](const QString& what, const std::function<QString(const TGradientGroup&, size_t)>& cell,
                     bool withN) {
        QString h = "<table class=\"grid\" width=\"100%\" cellspacing=\"0\" cellpadding=\"3\"><thead><tr>"
                    "<th align=\"left\" width=\"28%\">" + what + "</th>";
        if (withN) h += "<th width=\"6%\">n</th>";
        const QString width = QString::number((withN ? 66 : 72) / nClasses) + "%";
        for (int c = 1; c <= nClasses; ++c) h += "<th width=\"" + width + "\">Class " + QString::number(c) + "</th>";
        h += "</tr></thead>";
        for (const auto& g : m.Groups) {
            h += "<tr><td>" + GroupCaptionOf(g).toHtmlEscaped() + "</td>";
            if (withN) h += "<td align=\"right\">" + QString::number(g.NCases) + "</td>";
            for (size_t c = 0; c < static_cast<size_t>(nClasses); ++c)
                h += "<td align=\"right\">" + cell(g, c) + "</td>";
            h += "</tr>";
        }
        return h + "</table>";
    };
    // The limits text for one cell, or "-" when the prediction itself is missing.
    auto limits = [](const TGradientGroup& g, size_t c) {
        return kerno::IsMissingFloat(g.Pred[c]) ? QString("-")
                                                : Fixed(g.Pred5[c], 3) + " &ndash; " + Fixed(g.Pred95[c], 3);
    };
    QString h;
    if (oneLineRows) {
        h = table("Effect on", [](const TGradientGroup& g, size_t c) { return Fixed(g.Pred[c], 3); }, true);
        if (m.Limits) h += "<br>" + table("Bootstrap limits, effect on", limits, false);
    } else {
        // For HTML, each probability carries its limits on a second line in the same cell.
        h = table("Effect on", [&](const TGradientGroup& g, size_t c) {
            QString cell = Fixed(g.Pred[c], 3);
            if (m.Limits && !kerno::IsMissingFloat(g.Pred[c]))
                cell += "<br><span class=\"cl\">" + limits(g, c) + "</span>";
            return cell;
        }, true);
    }
    // The note describes what the table shows, then numbers the class labels from 1, separated by
    // semicolons.
    h += "<p class=\"note\">Probability of each effect class";
    if (!m.Limits)
        h += " (no bootstrap, so no confidence limits)";
    else
        h += oneLineRows ? ", then its bootstrap confidence limits" : ", with its bootstrap confidence limits below it";
    h += "; n is the number of analogous cases the prediction rests on. Classes: ";
    const auto labels = EffectClassLabels(nClasses);
    for (size_t c = 0; c < labels.size(); ++c)
        h += (c ? "; " : "") + QString::number(c + 1) + " = " + H(labels[c]);
    return h + ".</p>";
}

QString FitText(const TReportModel& m) {
    // A missing fit value means cross-validation did not run for this model.
    if (kerno::IsMissingFloat(m.Gof)) return "<p>Goodness of fit: not computed (no cross-validation).</p>";
    return ItemsTable({{"Measure", m.GofMethod + ", in leave-one-out cross-validation"}}) +
           "<table class=\"items\" cellspacing=\"0\" cellpadding=\"3\"><tr><th align=\"left\">Value</th><td><b>" +
           Num(m.Gof, 4) + "</b></td></tr></table>";
}

QString CasesTable(const TReportModel& m) {
    if (m.Cases.empty()) return "<p>No analogous case lies within the critical dissimilarity.</p>";
    // The PDF's rich text sizes the text of a cell, not of its table.
    auto cell = [](const QString& text, bool right = false) {
        return QString("<td") + (right ? " align=\"right\"" : "") + "><span class=\"small\">" + text + "</span></td>";
    };
    // A header cell. An empty width string leaves the column unsized, so the Reference column
    // takes the rest.
    auto head = [](const QString& text, const char* width, bool left = false) {
        return QString("<th") + (left ? " align=\"left\"" : "") + (width[0] ? QString(" width=\"%1\"").arg(width) : "") +
               "><span class=\"small\">" + text + "</span></th>";
    };
    QString h = "<table class=\"grid\" width=\"100%\" cellspacing=\"0\" cellpadding=\"2\"><tr>" +
                head("#", "4%") + head("Dissim.", "8%") + head("Substance", "15%", true) +
                head("Conc. (" + H(ConcentrationUnit()) + ")", "8%") + head("Toxic units<br>Peak / TWA7 / TWA21", "16%") +
                head("Test system", "16%", true) + head("Reference", "", true) +
                head("Observed classes", "14%", true) + "</tr>";
    for (const auto& c : m.Cases) {
        QString observed;
        // One observed class per group, separated by spaces; a zero or negative class shows as
        // "-".
        for (int o : c.Observed) observed += (observed.isEmpty() ? "" : " ") + (o > 0 ? QString::number(o) : "-");
        h += "<tr>" + cell(QString::number(c.Order), true) + cell(Num(c.Dissimilarity, 3), true) +
             cell(H(c.Name) + "<br><span class=\"cl\">" + H(c.CAS) + "</span>") + cell(Num(c.Conc, 4), true) +
             cell(Num(c.Peak, 3) + " / " + Num(c.TWA7, 3) + " / " + Num(c.TWA21, 3), true) +
             cell(H(c.Hydrology) + "<br>" + H(c.Exposure)) + cell(H(c.Reference)) + cell(observed) + "</tr>";
    }
    h += "</table><p class=\"note\">Observed classes in the order of the groups above:";
    for (size_t g = 0; g < m.Groups.size(); ++g)
        h += (g ? ", " : " ") + GroupCaptionOf(m.Groups[g]).toHtmlEscaped();
    return h + "; - where not recorded.</p>";
}

// The substance table, with a toxic-units column only for a mixture. Concentration is already text
// and is shown as given, or as "-" when empty.
QString SubstanceTable(const TPredictionReport& r) {
    QString h = "<table class=\"grid\" width=\"100%\" cellspacing=\"0\" cellpadding=\"3\"><thead><tr>"
                "<th align=\"left\" width=\"14%\">CAS</th><th align=\"left\" width=\"17%\">Substance</th>"
                "<th align=\"left\" width=\"13%\">Type</th><th align=\"left\">Mode of action</th>"
                "<th width=\"10%\">HC50 (" + H(ConcentrationUnit()) + ")</th><th width=\"9%\">DT50 (d)</th>"
                "<th width=\"10%\">Conc. (" + H(ConcentrationUnit()) + ")</th>";
    if (r.Mixture) h += "<th width=\"9%\">Toxic units</th>";
    h += "</tr></thead>";
    // A number is never broken over lines.
    const QString number = "</td><td align=\"right\" style=\"white-space:nowrap\">";
    for (const auto& s : r.Substances) {
        h += "<tr><td>" + H(s.CAS) + "</td><td>" + H(s.Name) + "</td><td>" + H(s.Type) + "</td><td>" +
             H(s.ModeOfAction) + number + Num(s.HC50, 5) + number + Num(s.DT50, 5) + number +
             (s.Concentration.empty() ? "-" : H(s.Concentration)) + "</td>";
        if (r.Mixture) h += "<td align=\"right\" style=\"white-space:nowrap\">" + Num(s.ToxicUnits, 4) + "</td>";
        h += "</tr>";
    }
    return h + "</table>";
}

// The style sheet of the HTML file, read by a browser.
const char* Style() {
    return "body{font-family:'DejaVu Sans',Arial,sans-serif;font-size:10pt;max-width:60em;margin:1.5em auto;"
           "color:#111}"
           "h1{font-size:16pt;margin-bottom:0.2em}h2{font-size:12pt;margin-top:1.2em;border-bottom:1px solid #888}"
           "h3{font-size:10.5pt}table{border-collapse:collapse;margin:0.3em 0}"
           "table.grid th,table.grid td{border:1px solid #999;padding:2px 4px;vertical-align:top}"
           "table.grid th{background:#e8e8e8}table.items th{text-align:left;padding-right:1em;vertical-align:top}"
           ".small{font-size:8pt}.cl{color:#555;font-size:8pt}.note{color:#333;font-size:8.5pt}"
           ".warning{border:2px solid #b00;background:#fee;padding:0.4em;color:#700}"
           ".figure{margin:0.5em 0}code{font-size:8.5pt;word-break:break-all}";
}

// The rich text of the PDF knows fewer styles than a browser.
const char* DocumentStyle() {
    // The PDF's sheet uses smaller fonts and a plain bold warning in place of the bordered box.
    return "h1{font-size:16pt}h2{font-size:12pt;margin-top:12px}h3{font-size:10.5pt}"
           "table.grid{border-width:1px;border-style:solid;border-color:#999;font-size:8pt}"
           "th{background-color:#e8e8e8}"
           ".small{font-size:7pt}.cl{color:#555;font-size:7pt}.note{color:#333;font-size:7.5pt}"
           ".warning{color:#900;font-weight:bold}code{font-size:8pt}";
}

}  // namespace

// With inlineSvg, figures become inline SVG under the browser style. Without it, each figure
// becomes an image named "figure:N", with N counting figures in the order they are written. That
// order, with the effects figure only when the prediction has groups and then the gradient
// figures, matches the list PdfOf gives its handler.
QString ReportHtml(const TPredictionReport& r, const std::vector<TReportFigure>& gradient, bool inlineSvg) {
    int figureIndex = 0;
    auto figure = [&](const TReportFigure& f) {
        const QString body = inlineSvg ? SvgOf(f) : "<img src=\"figure:" + QString::number(figureIndex) + "\">";
        ++figureIndex;
        return "<div class=\"figure\"><p>" + body + "</p></div>";
    };
    QString h = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + H(r.Title) +
                "</title><style>" + (inlineSvg ? Style() : DocumentStyle()) + "</style></head><body>\n";
    h += "<h1>" + H(r.Title) + "</h1>";
    h += "<p>Made on " + H(r.Date) + " by " + H(r.Version) + ".</p>";
    h += "<p>Made by: <code>" + H(r.MadeBy) + "</code></p>\n";

    h += "<h2>1. Case base</h2>";
    // The file name and case count, followed by the file's checksum.
    h += ItemsTable({{"File", r.CaseBase.FileName}, {"Cases", std::to_string(r.CaseBase.NCases)}});
    // Monospaced, the checksum fits a line and reads as sha256sum prints it.
    h += "<p>SHA-256 of the file: <code>" + H(r.CaseBase.Sha256) + "</code></p>";
    // A case base marked synthetic gets the warning in both forms.
    if (r.CaseBase.Synthetic)
        h += "<p class=\"warning\">Warning: this case base says that its data are synthetic: its experiments were "
             "generated to demonstrate and test the program and are not published observations. Predictions made "
             "with it must not be used for real risk assessments.</p>";

    h += "\n<h2>2. " + QString(r.Mixture ? "Mixture" : "Substance") + " and exposure</h2>";
    if (r.Mixture) h += "<p>Type of the mixture: " + H(r.SubstanceType) + "</p>";
    h += SubstanceTable(r);
    h += ItemsTable(r.Exposure);

    h += "\n<h2>3. Model settings</h2>";
    h += ItemsTable(r.Settings);

    // The figure with its tables, and the cases, each start a page: split
    // from their heads they are hard to read.
    const QString newPage = " style=\"page-break-before:always\"";
    h += "\n<h2" + newPage + ">4. Predicted effects</h2>";
    h += "<p><b>" + H(r.Prediction.Title) + "</b></p>";
    if (!r.Prediction.Groups.empty()) h += figure(EffectsFigure(r));
    h += ProbabilityTable(r.Prediction, r.NClasses, !inlineSvg);

    h += "\n<h2>5. Goodness of fit</h2>";
    h += FitText(r.Prediction);

    h += "\n<h2" + newPage + ">6. Analogous cases</h2>";
    // A mixture whose combined prediction has no cases of its own points to the sub-models instead
    // of showing an empty table.
    if (r.Mixture && r.Prediction.Cases.empty())
        h += "<p>The combined prediction has no cases of its own: see each sub-model's cases below.</p>";
    else
        h += CasesTable(r.Prediction);

    // Later sections are numbered from 7 on, counting only those present. A mixture with gradients
    // gets 7 sub-models, 8 gradient plots and 9 warnings; a single substance without gradients
    // gets 7 warnings.
    int section = 7;
    if (r.Mixture) {
        h += "\n<h2>" + QString::number(section++) + ". Sub-models</h2>";
        h += "<p>Substances sharing a mode of action add up their toxic units in one sub-model each; the "
             "sub-models' probabilities are combined so that probability only moves towards worse classes.</p>";
        for (const auto& m : r.SubModels) {
            h += "<h3>Sub-model " + H(m.Title) + "</h3>";
            if (!m.ModeOfAction.empty())
                h += "<p>Mode of action: " + H(m.ModeOfAction) + "; toxic units: " + Num(m.ToxicUnits, 4) + "</p>";
            h += ProbabilityTable(m, r.NClasses, !inlineSvg);
            h += FitText(m);
            h += CasesTable(m);
        }
    }
    if (!gradient.empty()) {
        h += "\n<h2>" + QString::number(section++) + ". Gradient plots</h2>";
        h += "<p class=\"note\">The predicted effect classes over a doubling series of toxic units, all else "
             "kept.</p>";
        // Each chart names its group in its title; a heading of its own could
        // end a page apart from its chart.
        for (const auto& f : gradient) h += figure(f);
    }
    // The warnings section is always written, with a sentence when there are none.
    h += "\n<h2>" + QString::number(section) + ". Warnings</h2>";
    if (r.Warnings.empty())
        h += "<p>The prediction gave no warning.</p>";
    else {
        h += "<ul>";
        for (const auto& w : r.Warnings) h += "<li class=\"warning\">" + H(w) + "</li>";
        h += "</ul>";
    }
    return h + "\n</body></html>\n";
}

namespace {

// The PDF's figures are its images "figure:N", drawn by the handler below in
// place of the text layout's own image drawing.
constexpr const char* FigurePrefix = "figure:";

// Draws a figure's picture in the PDF's text flow, vector on vector.
class TFigureHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    // Keeps pointers rather than copies, so the figures must outlive the handler, as they do in
    // PdfOf. width is the text width in points.
    TFigureHandler(const std::vector<const TReportFigure*>& figures, double width)
        : figures_(figures), width_(width) {}

    // The layout reserves the figure's pixel size times its scale; an unknown name reserves
    // nothing.
    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override {
        const TReportFigure* f = At(format);
        if (!f) return {};
        return QSizeF(f->Size) * Scale(*f);
    }
    // Draws from the top-left corner of the reserved rectangle and restores the painter
    // afterwards.
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) override {
        const TReportFigure* f = At(format);
        if (!f) return;
        // A picture replays scaled by the ratio of the two devices'
        // resolutions; the figure's own scale is meant on top of none.
        const double replay = double(painter->device()->logicalDpiX()) / f->Picture.logicalDpiX();
        // Dividing by replay cancels the device ratio. If the device had twice the picture's dpi,
        // replay would be 2 and the painter scale halved, leaving Scale as the net factor.
        const double scale = Scale(*f) / replay;
        painter->save();
        painter->translate(rect.topLeft());
        painter->scale(scale, scale);
        painter->drawPicture(0, 0, f->Picture);
        painter->restore();
    }

private:
    // Finds the figure for an image named "figure:N". Any other name, or an N outside the list,
    // gives null.
    const TReportFigure* At(const QTextFormat& format) const {
        const QString name = format.toImageFormat().name();
        if (!name.startsWith(FigurePrefix)) return nullptr;
        const int i = name.mid(static_cast<int>(std::strlen(FigurePrefix))).toInt();
        return i >= 0 && i < static_cast<int>(figures_.size()) ? figures_[static_cast<size_t>(i)] : nullptr;
    }
    // A figure fills at most the text's width.
    double Scale(const TReportFigure& f) const {
        // For example, a 760-pixel chart is 570 points at natural size. With a text width of 500
        // points, it is scaled by 500/760, about 0.66, instead.
        const double natural = 0.75;  // 96 dpi pixels to points
        return f.Size.width() * natural > width_ ? width_ / f.Size.width() : natural;
    }
    std::vector<const TReportFigure*> figures_;
    double width_;
};

// Writes the whole PDF into memory and returns its bytes.
QByteArray PdfOf(const TPredictionReport& r, const std::vector<TReportFigure>& gradient, TReportPaper paper) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setTitle(Q(r.Title));
    pdf.setCreator(Q(r.Version));
    pdf.setPageLayout(QPageLayout(QPageSize(paper == TReportPaper::Letter ? QPageSize::Letter : QPageSize::A4),
                                  QPageLayout::Portrait, QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    // At 72 dpi, one device unit is one point, the unit of the paint rectangle taken below.
    pdf.setResolution(72);

    // The effects figure lives in this frame and the gradient ones in the caller's vector. The
    // handler points at both, and both outlive the document and the painting below.
    const TReportFigure effects = EffectsFigure(r);
    std::vector<const TReportFigure*> figures;
    if (!r.Prediction.Groups.empty()) figures.push_back(&effects);
    for (const auto& f : gradient) figures.push_back(&f);

    QTextDocument doc;
    QFont font("DejaVu Sans");
    font.setPointSizeF(9);
    font.setStyleStrategy(QFont::PreferNoShaping);
    doc.setDefaultFont(font);
    // Measured on the writer itself, a point of text is a point of paper.
    doc.documentLayout()->setPaintDevice(&pdf);
    // The printable area in points. Document pages take this size, so each text page becomes one
    // PDF page.
    const QRectF paint = pdf.pageLayout().paintRect(QPageLayout::Point);
    doc.setPageSize(paint.size());
    // Figures get 8 points less than the full text width.
    TFigureHandler handler(figures, paint.width() - 8);
    // Replaces the layout's own image handling before the HTML is set, so "figure:N" images are
    // sized and drawn by the handler.
    doc.documentLayout()->registerHandler(QTextFormat::ImageObject, &handler);
    doc.setHtml(ReportHtml(r, gradient, false));

    // Laid out page by page at the writer's 72 dpi, so points are points.
    QPainter painter(&pdf);
    // pageCount lays the document out. Each page is drawn by shifting the painter up by page times
    // the page height and clipping to that slice.
    const int pages = doc.pageCount();
    for (int page = 0; page < pages; ++page) {
        if (page > 0) pdf.newPage();
        painter.save();
        const QRectF view(0, page * paint.height(), paint.width(), paint.height());
        painter.translate(0, -view.top());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        context.palette.setColor(QPalette::Text, Qt::black);
        painter.setClipRect(view);
        doc.documentLayout()->draw(&painter, context);
        painter.restore();
        // Drawn after restore, so the page clip no longer applies. The footer sits 4 points below
        // the printable area, in the bottom margin, as "title - page 2 of 5".
        QFont footer("DejaVu Sans", 7);
        footer.setStyleStrategy(QFont::PreferNoShaping);
        painter.setFont(footer);
        painter.drawText(QRectF(0, paint.height() + 4, paint.width(), 14), Qt::AlignRight,
                         QString("%1 - page %2 of %3").arg(Q(r.Title)).arg(page + 1).arg(pages));
    }
    painter.end();
    return bytes;
}

}  // namespace

void WriteReportFile(const TPredictionReport& r, const std::vector<TReportFigure>& gradient,
                     const std::string& fileName, TReportPaper paper) {
    // The form is judged from the file name alone; the HTML path ignores paper.
    if (ReportFormOf(fileName) == TReportForm::Html) {
        kerno::SaveTextSafely(fileName, ReportHtml(r, gradient, true).toStdString());
        return;
    }
    const QByteArray bytes = PdfOf(r, gradient, paper);
    // The bytes are passed with their explicit size, so a zero byte inside them does not cut the
    // view short.
    kerno::SaveTextSafely(fileName, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

// Builds one figure per organism group from a gradient window that never appears on screen. Each
// group's tab is made current and events are processed so its chart updates. The chart is then
// painted into a picture the size of its viewport.
std::vector<TReportFigure> GradientFigures(TAquarix& db, const std::function<bool(int, int)>& progress) {
    TGradDialog dlg(db);
    dlg.setAttribute(Qt::WA_DontShowOnScreen);
    dlg.show();
    // Every figure is recorded from a window of this one size.
    dlg.resize(760, 480);
    // The chart takes its new size, and later its new titles, from posted
    // events.
    QApplication::processEvents();
    bool stopped = false;
    // The window swept when it opened; a sweep that was stopped then starts
    // again here and is stopped at once.
    dlg.ProgressHook = [&](int done, int all) {
        // Without a callback the sweep always continues. A callback returning false stops it and
        // sets stopped.
        if (!progress || progress(done, all)) return true;
        stopped = true;
        return false;
    };
    // A failed FillPred(0), or a stop seen by the hook, ends the report with EGradientStopped
    // before any figure is made.
    if (!dlg.FillPred(0) || stopped) throw EGradientStopped();
    std::vector<TReportFigure> figures;
    for (int g = 0; g < dlg.NGroups(); ++g) {
        dlg.PageControl->setCurrentIndex(g);
        QApplication::processEvents();
        TReportFigure f;
        f.Caption = dlg.GroupName(g);
        f.Size = dlg.ChartView->viewport()->size();
        QPainter p(&f.Picture);
        dlg.PaintChart(p, f.Size);
        p.end();
        figures.push_back(std::move(f));
    }
    dlg.hide();
    return figures;
}

void WriteReportOffscreen(TAquarix& db, TPredictionReport& r, const std::string& fileName, TReportPaper paper,
                          bool gradient) {
    std::unique_ptr<QApplication> app;
    // An existing application is reused. Otherwise one is made for this call and destroyed when
    // app goes out of scope.
    if (!QApplication::instance()) {
        // No display is needed: fonts and drawing come from the offscreen
        // platform. Its remarks (no runtime folder, ...) are no concern of
        // the command line, which says one line when something fails.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            // Only critical and fatal messages are printed, one line each, to stderr; all others
            // are dropped.
            if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
        });
        // Static, because QApplication keeps a reference to argc and to argv, which must outlive
        // it.
        static int argc = 1;
        static char name[] = "aquarix";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
    }
    // Called for its judgement of the name alone, with the result dropped, so any exception it
    // throws comes before the gradient sweep.
    ReportFormOf(fileName);
    std::vector<TReportFigure> figures;
    // No progress callback is passed, so the sweep is never stopped from here.
    if (gradient) figures = GradientFigures(db);
    WriteReportFile(r, figures, fileName, paper);
}

}  // namespace aquarix

#include "ReportWriter.moc"
