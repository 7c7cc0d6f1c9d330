// The prediction report laid out for people: a PDF (vector pages, A4 or
// Letter) and a self-contained HTML file (figures as inline SVG). Both come
// from one HTML text; the figures are the effects page's pies and the
// gradient window's charts, drawn by their own code.
#pragma once
#include <QPicture>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "domain/AquReport.h"

namespace aquarix {

class TAquarix;

// A drawing of the report with the size it was drawn at (pixels at 96 dpi).
struct TReportFigure {
    QString Caption;
    QPicture Picture;
    QSize Size;
};

// The gradient window's chart of every group of the current model, drawn
// offscreen. `progress` (steps done, steps in all; false stops) follows the
// sweep. Raises as the gradient window does for a model without toxic units,
// and EGradientStopped when stopped. The sweep leaves the model with a plain
// prediction: describe the model first.
std::vector<TReportFigure> GradientFigures(TAquarix& db, const std::function<bool(int, int)>& progress = {});

// The report as HTML: with `inlineSvg` for the file (styles and figures
// inside); otherwise the rich text the PDF is laid out from, each figure a
// marker line "[[figure:N]]".
QString ReportHtml(const TPredictionReport& r, const std::vector<TReportFigure>& gradient, bool inlineSvg);

// Writes the report in the form its name asks for; the file is replaced
// only once the whole report is written. Raises naming the file when it
// cannot be written.
void WriteReportFile(const TPredictionReport& r, const std::vector<TReportFigure>& gradient,
                     const std::string& fileName, TReportPaper paper);

// For the command line: starts the offscreen platform when no application
// runs, draws the gradient plots when asked for and writes the file.
void WriteReportOffscreen(TAquarix& db, TPredictionReport& r, const std::string& fileName, TReportPaper paper,
                          bool gradient);

}  // namespace aquarix
