// The plot window: an MDI child that shows a plot (plot/Plotform.h), paints
// it through the shared memory picture, rescales it, hands its mouse to the
// zoom and rotation tools, opens its "Graph properties", keeps its separate
// legend window, and copies or saves it as a picture or its data as a table.
#pragma once
#include <QElapsedTimer>
#include <QPointer>
#include <memory>

#include "app/CurTools.h"
#include "app/MyChld.h"
#include "plot/Plotform.h"

class QAction;

namespace kerno {

class TPlotChild;

// The legend of a plot in a window of its own.
class TLegendWin : public TMyChild {
    Q_OBJECT
public:
    explicit TLegendWin(TPlotChild* aPlot);
    ~TLegendWin() override;
    bool start = true;  // until it has sized itself
    TPlotChild* PlotWindow() const { return plot_; }
    // Takes the size of the plot's legend.
    void FitToLegend();
    void FullPaint1(TCanvas* PaintDC) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QPointer<TPlotChild> plot_;
};

class TPlotChild : public TMyChild, public TPlotHost {
    Q_OBJECT
public:
    // A plain plot when none is given.
    explicit TPlotChild(std::unique_ptr<TPlot> aPlot = nullptr, QWidget* parent = nullptr);
    ~TPlotChild() override;
    // A plot window captioned "title: 1".
    static TPlotChild* CreatePlot(QWidget* aOwner, const QString& aTitle, std::uint16_t aSamplerCollectionID,
                                  std::unique_ptr<TPlot> aPlot = nullptr);

    TPlot* Plot() const { return plot_.get(); }
    QAction* RescaleItem = nullptr;
    QAction* RotateItem = nullptr;
    QAction* CopyItem = nullptr;
    QAction* ZoomItem = nullptr;
    QAction* SaveAsItem = nullptr;
    QAction* SaveDataItem = nullptr;  // "Save data as...": SaveAscii

    // TMyChild
    void FullPaint1(TCanvas* PaintDC) override;
    void FormRescale() override;
    void Reset() override;
    void GetMinWindowSize(int& MinWidth, int& MinHeight, int& XUnits, int& YUnits) override;
    void SaveAscii() override;
    void SetProperties() override;
    void Rescale() override { FormRescale(); }
    void FontChanged() override;

    // TPlotHost
    void Invalidate() override { update(); }
    bool LegendWindowOpen() const override { return !legend_.isNull(); }
    void OpenLegendWindow() override;
    void FreeLegendWindow() override;
    bool EscapeRequested() override;
    TLegendWin* LegendWin() const { return legend_.data(); }

    // The tool that has the mouse, or none; a new tool frees the old one.
    TCurTool* CurTool() const { return tool_.get(); }
    void SetCurTool(std::unique_ptr<TCurTool> tool);
    void SetZoomMode();
    void SetRotateMode();
    // A quick repaint while rotating: only the frame when the plot is slow.
    void FastPaint();

    // Writes the picture: SVG, PNG (at dotsPerInch) or PDF by the name's
    // extension, through the safe save. Raises EKernoError when it fails.
    void SavePicture(const QString& fileName, int dotsPerInch = 96);
    // Asks for a file name (and a resolution for PNG) and saves.
    void SaveAsClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FinishTool();
    std::unique_ptr<TPlot> plot_;
    std::unique_ptr<TCurTool> tool_;
    QPointer<TLegendWin> legend_;
    QElapsedTimer sinceEscapeLook_;
    bool frameOnly_ = false;
};

}  // namespace kerno
