// The window of a model plot (plot/KerPlot.h): the plot window with its
// pop-up (Rescale, Rotate, Copy, Zoom, Properties), that names the case
// under a click and opens a window with all of its values on a double
// click; and the commands that make the model plots, for the main window
// and the model window to call.
#pragma once
#include <QDialog>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "app/PlotChild.h"
#include "plot/KerPlot.h"

class QTableWidget;

namespace kerno {

class TModelHost;

// A modeless window with every value of one record: "Variable", "Full
// name", "Value". It closes itself when it loses the focus.
class TCaseInfoDlg : public QDialog {
    Q_OBJECT
public:
    explicit TCaseInfoDlg(QWidget* parent);
    void SetCase(TModelHost& host, std::int32_t ID);
    QTableWidget* Grid() const { return grid_; }

protected:
    bool event(QEvent* e) override;

private:
    QTableWidget* grid_;
};

class TKernoPlotChild : public TPlotChild {
    Q_OBJECT
public:
    explicit TKernoPlotChild(std::unique_ptr<TKernoPlot> aPlot, QWidget* parent = nullptr);
    TKernoPlot* KernoPlot() const { return static_cast<TKernoPlot*>(Plot()); }

    void UpdateData() override { KernoPlot()->UpdateData(); }
    // A relation plot opens "WAP Graph Properties", the others the graph properties.
    void SetProperties() override;
    void FullPaint1(TCanvas* PaintDC) override;
    // The label of the last click, empty when none.
    const std::string& Label() const { return label_; }
    TPoint LabelPoint() const { return Fpnt; }
    // Labels the case at the pixel as a click does; false when none is near.
    bool LabelCaseAt(QPoint at);
    // Opens the case window of the labelled case as a double click does;
    // null for none or the predicted case.
    TCaseInfoDlg* OpenCaseWindow(QPoint at);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TPoint Fpnt = MissingPoint;
    std::string label_;
};

// The commands. Each makes its windows as children of owner (the main
// window's workspace) and returns them; a failure is told and makes none.
// "&Relations Plot..": one plot per combination of X, Y and (when any) Z.
std::vector<TKernoPlotChild*> ShowRelationPlots(QWidget* owner, TModelHost& host, const std::vector<TVariable*>& xs,
                                                const std::vector<TVariable*>& ys, const std::vector<TVariable*>& zs,
                                                const std::string& filter, bool showLines);
// Prediction plots: one per response of the current model, after predicting.
std::vector<TKernoPlotChild*> ShowPredictionPlots(QWidget* owner, TModelHost& host);
// Cross-validation plots: one per response, after cross-validating.
std::vector<TKernoPlotChild*> ShowCrossValidationPlots(QWidget* owner, TModelHost& host);

}  // namespace kerno
