/*
 * Windows for a plot and its legend. TPlotChild owns the TPlot, registers itself as its host, and
 * paints it whole or, during a fast repaint of a slow plot, only its frame. Mouse events go to the
 * current zoom or rotation tool when there is one, else to the base window. TLegendWin reaches the
 * plot through a guarded pointer, and it measures and paints the plot's legend by setting
 * LegendRect for a moment and restoring it, so the plot's own layout is untouched. Pictures and
 * the plot's data text are saved through Told.
 */
#include "app/PlotChild.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "app/GPropDlg.h"
#include "app/QtPlatform.h"
#include "core/KerFile.h"
#include "core/KerTypes.h"
#include "platform/Platform.h"
#include "plot/EscapeKey.h"
#include <QKeyEvent>
#include "plot/PlotPicture.h"
#include "plot/QtCanvas.h"

namespace kerno {

TLegendWin::TLegendWin(TPlotChild* aPlot) : plot_(aPlot) {
    QString caption = "Legend of " + aPlot->windowTitle();
    if (caption.size() < 60) caption += " ";
    setWindowTitle(caption);
}

void TLegendWin::FitToLegend() {
    if (!plot_) return;
    // A one-pixel scratch image only supplies a painter for measuring the legend; nothing drawn on
    // it is kept.
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter p(&probe);
    TQtCanvas canvas(p);
    TPlot* plot = plot_->Plot();
    const TRect saved = plot->LegendRect;
    plot->SetLegendRect(&canvas);
    // At least 60 by 16 pixels, plus 4 for a 2-pixel margin on each side: a legend measured as 100
    // by 10 gives a window of 104 by 20.
    resize(std::max(plot->LegendRect.Width(), 60) + 4, std::max(plot->LegendRect.Height(), 16) + 4);
    // The plot's own legend place is restored, so measuring here leaves the plot window's layout
    // as it was.
    plot->LegendRect = saved;
    start = false;
}

TLegendWin::~TLegendWin() {
    // Tells the plot that the legend window closed; skipped once the plot window is destroyed,
    // which the guarded pointer shows as null.
    if (plot_ && plot_->Plot()) plot_->Plot()->SetLegend(true, ltWindowClosed);
}

void TLegendWin::FullPaint1(TCanvas* PaintDC) {
    if (!plot_) return;
    TPlot* plot = plot_->Plot();
    const TRect saved = plot->LegendRect;
    plot->SetLegendRect(PaintDC);
    // Measured as in FitToLegend, then moved to the 2-pixel margin at the window's top left,
    // keeping its size.
    plot->LegendRect = {2, 2, 2 + plot->LegendRect.Width(), 2 + plot->LegendRect.Height()};
    plot->PaintLegend(PaintDC);
    plot->LegendRect = saved;
}

void TLegendWin::contextMenuEvent(QContextMenuEvent* event) {
    // The legend shares its plot's pop-up menu, so the commands it offers act on the plot window.
    if (plot_) plot_->ChildPopupMenu->exec(event->globalPos());
}

TPlotChild::TPlotChild(std::unique_ptr<TPlot> aPlot, QWidget* parent)
    : TMyChild(parent), plot_(aPlot ? std::move(aPlot) : std::make_unique<TPlot>()) {
    setWindowTitle("Plot");
    // Host lets the plot call back into this window; the destructor clears it.
    plot_->Host = this;
    plot_->SetFont(Font());
    RescaleItem = new QAction("Rescale", this);
    RotateItem = new QAction("Rotate", this);
    CopyItem = new QAction("Copy", this);
    ZoomItem = new QAction("Zoom", this);
    SaveAsItem = new QAction("Save as...", this);
    SaveDataItem = new QAction("Save data as...", this);
    // The plot commands go before Properties1 in the inherited pop-up, with a separator between
    // them and Properties1.
    ChildPopupMenu->insertActions(Properties1, {RescaleItem, RotateItem, CopyItem, ZoomItem, SaveAsItem, SaveDataItem});
    ChildPopupMenu->insertSeparator(Properties1);
    connect(RescaleItem, &QAction::triggered, this, [this] { FormRescale(); });
    connect(RotateItem, &QAction::triggered, this, [this] { SetRotateMode(); });
    connect(CopyItem, &QAction::triggered, this, [this] { Told([this] { GraphCopy(); }); });
    connect(ZoomItem, &QAction::triggered, this, [this] { SetZoomMode(); });
    connect(SaveAsItem, &QAction::triggered, this, [this] { SaveAsClick(); });
    connect(SaveDataItem, &QAction::triggered, this, [this] { SaveAscii(); });
}

TPlotChild::~TPlotChild() {
    // The tool, made with a pointer to this window, is freed while the window is still whole.
    tool_.reset();
    // Legend windows go while the plot they show is still there, also one
    // that was already asked to go.
    delete legend_.data();
    // Legend windows made top-level with this window as parent are children, so findChildren
    // reaches them even when legend_ no longer does.
    for (TLegendWin* w : findChildren<TLegendWin*>()) delete w;
    // Cleared last, after the legends' destructors have told the plot of their closing.
    plot_->Host = nullptr;
}

void TPlotChild::FontChanged() {
    TMyChild::FontChanged();
    plot_->SetFont(Font());
    // A new font changes text sizes, so the plot's layout is rebuilt.
    plot_->InvalidateLayout();
}

TPlotChild* TPlotChild::CreatePlot(QWidget* aOwner, const QString& aTitle, std::uint16_t aSamplerCollectionID,
                                   std::unique_ptr<TPlot> aPlot) {
    auto* child = new TPlotChild(std::move(aPlot), aOwner);
    child->SamplerCollectionID = aSamplerCollectionID;
    child->SetNumberedCaption(aTitle);
    return child;
}

void TPlotChild::FullPaint1(TCanvas* PaintDC) {
    if (frameOnly_)
        plot_->PaintBox(PaintDC);
    else
        plot_->Paint(PaintDC);
}

void TPlotChild::paintEvent(QPaintEvent*) {
    // Restarts the clock EscapeRequested waits on, so the first key look comes 100 ms into the
    // paint.
    sinceEscapeLook_.start();
    try {
        FormPaint();
    } catch (const std::exception& e) {
        // The frame-only flag is cleared on failure too, so the next paint draws the whole plot.
        frameOnly_ = false;
        // The message is shown after the paint event returns, from a copy of the text, since the
        // exception is gone by then.
        QTimer::singleShot(0, this, [msg = std::string(e.what())] { Platform().ShowMessage(msg); });
        return;
    }
    frameOnly_ = false;
    // Points fell outside while the plot follows its data: rescale soon.
    if (plot_->NeedsRescale()) QTimer::singleShot(0, this, [this] { update(); });
}

void TPlotChild::resizeEvent(QResizeEvent* event) {
    // A new size keeps the ranges (a zoom stays); only the layout follows.
    QWidget::resizeEvent(event);
    plot_->SetClientRect({0, 0, width(), height()});
}

void TPlotChild::showEvent(QShowEvent* event) {
    TMyChild::showEvent(event);
    // The client rect is also set on show, so it matches the window even if no resize follows.
    plot_->SetClientRect({0, 0, width(), height()});
}

void TPlotChild::FormRescale() {
    plot_->RequestRescale();
    update();
}

void TPlotChild::Reset() {
    plot_->Reset();
    update();
}

void TPlotChild::GetMinWindowSize(int& MinWidth, int& MinHeight, int& XUnits, int& YUnits) {
    // At least 200 by 160 pixels, sized in steps of one pixel each way.
    MinWidth = 200;
    MinHeight = 160;
    XUnits = 1;
    YUnits = 1;
}

void TPlotChild::SaveAscii() {
    // The program's own file dialog, as the main window's, on every desktop.
    const QString name = QFileDialog::getSaveFileName(this, "Save data", QString(), "Text files (*.txt);;All files (*)",
                                                      nullptr, QFileDialog::DontUseNativeDialog);
    if (name.isEmpty()) return;
    Told([&] { SaveTextSafely(StdStr(name), plot_->SaveAscii()); });
}

void TPlotChild::SetProperties() {
    TGraphPropertiesDlg dlg(this);
    dlg.SetPlot(plot_.get());
    // Only an accepted dialog changes the plot; the window is repainted either way.
    if (dlg.exec() == QDialog::Accepted) {
        dlg.UpdatePlot();
        plot_->OnPropChanged();
    }
    update();
}

void TPlotChild::OpenLegendWindow() {
    if (legend_) {
        legend_->raise();
        legend_->activateWindow();
        return;
    }
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    legend_ = new TLegendWin(this);
    // Sized once the plot knows it has a legend window: one column.
    legend_->FitToLegend();
    // Inside an MDI area the legend gets its own subwindow; otherwise it becomes a top-level
    // window owned by this plot window, which the destructor then finds as a child.
    if (area) {
        area->addSubWindow(legend_)->show();
    } else {
        legend_->setParent(this, Qt::Window);
        legend_->show();
    }
}

void TPlotChild::FreeLegendWindow() {
    if (!legend_) return;
    // Cleared first, so LegendWindowOpen is false at once and a repeated call returns early.
    TLegendWin* w = legend_.data();
    legend_.clear();
    // Later: the request may come from the legend window's own menu.
    w->hide();
    // The MDI frame around the legend is scheduled for deletion as well.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        sub->deleteLater();
    w->deleteLater();
}

bool TPlotChild::EscapeRequested() {
    // Looking at the keys costs a trip through the event queue: ten times a
    // second is quick enough for the user and cheap for the paint.
    if (!sinceEscapeLook_.isValid() || sinceEscapeLook_.elapsed() < 100) return false;
    sinceEscapeLook_.restart();
    return EscapePressed();
}

void TPlotChild::SetCurTool(std::unique_ptr<TCurTool> tool) {
    tool_ = std::move(tool);
    // The keys go to the plot whose tool was chosen (from its pop-up or the
    // main window's tool button), so that Escape leaves the tool.
    if (tool_) {
        // A window that takes no focus is given click focus so that it can receive the keys.
        if (focusPolicy() == Qt::NoFocus) setFocusPolicy(Qt::ClickFocus);
        setFocus(Qt::OtherFocusReason);
    }
}

void TPlotChild::SetZoomMode() { SetCurTool(std::make_unique<TZoomCur>(this)); }

void TPlotChild::SetRotateMode() { SetCurTool(std::make_unique<TRotationCur>(this)); }

void TPlotChild::FastPaint() {
    if (isMinimized()) return;
    // A plot marked slow gets only its frame; repaint paints at once, unlike update.
    if (plot_->SlowPlot()) {
        frameOnly_ = true;
        repaint();
        return;
    }
    QElapsedTimer timer;
    timer.start();
    repaint();
    // A full repaint taking over 700 ms marks the plot slow, so later fast repaints draw only the
    // frame.
    if (timer.elapsed() > 700) plot_->SetSlowPlot(true);
}

void TPlotChild::FinishTool() {
    // The tool stays until it reports itself finished, which is checked after each mouse release.
    if (tool_ && tool_->Finished()) tool_.reset();
}

void TPlotChild::keyPressEvent(QKeyEvent* event) {
    // Escape leaves the zoom or rotation tool, as the pointer shows.
    if (tool_ && event->key() == Qt::Key_Escape) {
        tool_.reset();
        update();
        event->accept();
        return;
    }
    TMyChild::keyPressEvent(event);
}

void TPlotChild::mousePressEvent(QMouseEvent* event) {
    // Without a tool the base window handles the mouse.
    if (!tool_) return TMyChild::mousePressEvent(event);
    tool_->MouseDown(event);
}

void TPlotChild::mouseMoveEvent(QMouseEvent* event) {
    if (!tool_) return TMyChild::mouseMoveEvent(event);
    tool_->MouseMove(event);
}

void TPlotChild::mouseReleaseEvent(QMouseEvent* event) {
    if (!tool_) return TMyChild::mouseReleaseEvent(event);
    tool_->MouseUp(event);
    FinishTool();
}

void TPlotChild::SavePicture(const QString& fileName, int dotsPerInch) {
    // Paints the same content as the window, with the window's normal font selected around it.
    const auto paint = [this](QPainter& p) {
        TQtCanvas canvas(p);
        TMyFont* font = Font();
        font->SelectNormalFont(&canvas);
        FullPaint1(&canvas);
        font->Deselect();
    };
    SavePictureFile(fileName, size(), windowTitle(), paint, dotsPerInch);
}

void TPlotChild::SaveAsClick() {
    QString filter;
    QString name = QFileDialog::getSaveFileName(this, "Save as", windowTitle(),
                                                "SVG picture (*.svg);;PNG picture (*.png);;PDF document (*.pdf)",
                                                &filter);
    if (name.isEmpty()) return;
    // A name without an extension takes one from the chosen filter: PNG, PDF, else SVG.
    if (QFileInfo(name).suffix().isEmpty())
        name += filter.startsWith("PNG") ? ".png" : filter.startsWith("PDF") ? ".pdf" : ".svg";
    // SVG and PDF use 96 dpi; only PNG asks, offering 300 within 72 to 2400, and cancelling that
    // box saves nothing.
    int dpi = 96;
    if (QFileInfo(name).suffix().toLower() == "png") {
        bool ok = false;
        dpi = QInputDialog::getInt(this, "Save as", "Resolution (dots per inch):", 300, 72, 2400, 1, &ok);
        if (!ok) return;
    }
    Told([&] { SavePicture(name, dpi); });
}

}  // namespace kerno
