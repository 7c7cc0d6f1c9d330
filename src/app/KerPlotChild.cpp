/*
 * Shows model plots in their own windows and names the case under a click. A left click asks the
 * plot's FindCaseAt for a case near the pixel and keeps its point and label in Fpnt and label_.
 * Painting draws that label beside the point, and a double click looks up the kept point again to
 * open a TCaseInfoDlg listing the record's present values. MissingPoint in Fpnt means no label is
 * shown. The three Show functions build relation, prediction or cross-validation plots, wrap each
 * in a window under the owner and return the windows for the main window to adopt.
 */
#include "app/KerPlotChild.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/WAPDlg.h"
#include "cbr/KerModel.h"
#include "core/KerBase.h"
#include "core/KerTable.h"
#include "platform/Platform.h"
#include "plot/QtCanvas.h"

namespace kerno {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

TKernoPlotChild* Show(QWidget* owner, std::unique_ptr<TKernoPlot> plot) {
    // The caption is read before the plot is moved into the child; after the move `plot` is empty.
    const QString caption = Q(plot->Caption);
    auto* child = new TKernoPlotChild(std::move(plot), owner);
    // The constructor set the plain caption; this replaces it with the numbered one.
    child->SetNumberedCaption(caption);
    child->show();
    return child;
}

}  // namespace

// The grid starts with no rows and three columns. The tool window frees itself when closed.
TCaseInfoDlg::TCaseInfoDlg(QWidget* parent) : QDialog(parent), grid_(new QTableWidget(0, 3, this)) {
    setWindowFlags(Qt::Tool | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    grid_->setHorizontalHeaderLabels({"Variable", "Full name", "Value"});
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);
    resize(420, 300);
}

void TCaseInfoDlg::SetCase(TModelHost& host, std::int32_t ID) {
    // Old rows are removed first, so a second call replaces the case instead of adding to it.
    grid_->setRowCount(0);
    TKernoTable* table = host.CaseTable();
    // The host must also be a TKerno to list its variables; otherwise the grid stays empty.
    auto* db = dynamic_cast<TKerno*>(&host);
    if (!table || !db) return;
    for (TVariable* v : db->OrderedVariables()) {
        TValue* value = nullptr;
        // Variables with no value, a null value or a missing value get no row, so rows follow
        // OrderedVariables with gaps.
        if (!table->GetValue(ID, v, value) || !value || value->Missing()) continue;
        const int row = grid_->rowCount();
        grid_->insertRow(row);
        grid_->setItem(row, 0, new QTableWidgetItem(Q(v->Name())));
        grid_->setItem(row, 1, new QTableWidgetItem(Q(v->FullName())));
        grid_->setItem(row, 2, new QTableWidgetItem(Q(value->AsString())));
    }
    grid_->resizeColumnsToContents();
}

bool TCaseInfoDlg::event(QEvent* e) {
    // Losing activation closes the window, and with WA_DeleteOnClose it is then freed.
    if (e->type() == QEvent::WindowDeactivate) close();
    return QDialog::event(e);
}

TKernoPlotChild::TKernoPlotChild(std::unique_ptr<TKernoPlot> aPlot, QWidget* parent)
    : TPlotChild(std::move(aPlot), parent) {
    setWindowTitle(Q(KernoPlot()->Caption));
}

void TKernoPlotChild::FullPaint1(TCanvas* PaintDC) {
    TPlotChild::FullPaint1(PaintDC);
    // With no case labelled, only the plot is drawn.
    if (IsMissingPoint(Fpnt) || label_.empty()) return;
    // Plain text in the small font, kept inside the window.
    TMyFont* font = Font();
    font->SelectSmallFont(PaintDC);
    const TPoint extent = PaintDC->TextExtent(label_);
    // A point past 60% of the width gets its label on the left. For example, at width 500 the
    // limit is 300: X = 350 puts the text's right end 4 pixels left of the point, and X = 100
    // starts it at 104. The text sits above the point.
    const bool right = Fpnt.X > static_cast<int>(std::lround(0.6 * width()));
    const int x = right ? Fpnt.X - extent.X - 4 : Fpnt.X + 4;
    PaintDC->SetTextColor(clBlack);
    PaintDC->TextOut(x, Fpnt.Y - extent.Y, label_);
    font->Deselect();
}

void TKernoPlotChild::SetProperties() {
    TPlot* plot = Plot();
    // With no series, or a first series that is not a scatter series, the generic properties
    // dialog opens instead.
    if (plot->Series.empty() || !dynamic_cast<TScatterSeries*>(plot->Series[0].get()))
        return TPlotChild::SetProperties();
    TWAPPropertiesDlg dlg(this);
    dlg.SetPlot(plot);
    if (dlg.exec() == QDialog::Accepted) {
        dlg.UpdatePlot();
        Told([&] { plot->OnPropChanged(); });
    }
    update();
}

bool TKernoPlotChild::LabelCaseAt(QPoint at) {
    // X and Y go in as the click. Fpnt takes their values after FindCaseAt, so the label sits
    // wherever that call leaves them.
    int X = at.x(), Y = at.y(), row = -1;
    std::string text;
    bool found = false;
    Told([&] { found = KernoPlot()->FindCaseAt(X, Y, text, row); });
    if (found) {
        Fpnt = {X, Y};
        label_ = text;
    } else {
        // A click away from every case clears the label, and the repaint removes it.
        Fpnt = MissingPoint;
        label_.clear();
    }
    update();
    return found;
}

TCaseInfoDlg* TKernoPlotChild::OpenCaseWindow(QPoint at) {
    // The lookup uses the labelled point, not `at`; `at` only places the window.
    if (IsMissingPoint(Fpnt)) return nullptr;
    int X = Fpnt.X, Y = Fpnt.Y, row = -1;
    std::string text;
    bool found = false;
    Told([&] { found = KernoPlot()->FindCaseAt(X, Y, text, row); });
    // A negative row has no record to show, so no window opens.
    if (!found || row < 0) return nullptr;
    auto* dlg = new TCaseInfoDlg(this);
    dlg->setWindowTitle(Q(text));
    dlg->SetCase(KernoPlot()->ModelHost(), row);
    QPoint pos = mapToGlobal(at);
    if (const QScreen* screen = this->screen()) {
        const QRect avail = screen->availableGeometry();
        // The window is pulled back inside the screen's free area. For example, with a right edge
        // of 1919 and width 420, x is at most 1499.
        pos.setX(std::min(pos.x(), avail.right() - dlg->width()));
        pos.setY(std::min(pos.y(), avail.bottom() - dlg->height()));
    }
    dlg->move(pos);
    dlg->show();
    return dlg;
}

void TKernoPlotChild::mousePressEvent(QMouseEvent* event) {
    // With a tool active, or for any button other than the left one, the base plot window handles
    // the press.
    if (CurTool() || event->button() != Qt::LeftButton) return TPlotChild::mousePressEvent(event);
    LabelCaseAt(event->position().toPoint());
}

void TKernoPlotChild::mouseDoubleClickEvent(QMouseEvent* event) {
    if (CurTool()) return TPlotChild::mouseDoubleClickEvent(event);
    OpenCaseWindow(event->position().toPoint());
}

std::vector<TKernoPlotChild*> ShowRelationPlots(QWidget* owner, TModelHost& host, const std::vector<TVariable*>& xs,
                                                const std::vector<TVariable*>& ys, const std::vector<TVariable*>& zs,
                                                const std::string& filter, bool showLines) {
    std::vector<TKernoPlotChild*> made;
    // The wait cursor is set before the plots are made and restored afterwards.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Told([&] {
        for (TVariable* x : xs)
            for (TVariable* y : ys) {
                // With no Z, one plot is made per X and Y pair. For example, 2 X and 3 Y give 6
                // plots, and adding 2 Z gives 12.
                if (zs.empty()) {
                    made.push_back(Show(owner, MakeRelationPlot(host, x, y, nullptr, filter, showLines)));
                    continue;
                }
                for (TVariable* z : zs)
                    made.push_back(Show(owner, MakeRelationPlot(host, x, y, z, filter, showLines)));
            }
    });
    QApplication::restoreOverrideCursor();
    return made;
}

std::vector<TKernoPlotChild*> ShowPredictionPlots(QWidget* owner, TModelHost& host) {
    std::vector<TKernoPlotChild*> made;
    Told([&] {
        TKernoModel* model = host.CurrentModel();
        if (!model) return;
        // Wap runs before the plots, which then show one window per response variable.
        model->Wap();
        for (int r = 0; r < model->ResponseVars.Count(); ++r)
            made.push_back(Show(owner, MakePredictionPlot(host, r)));
    });
    return made;
}

std::vector<TKernoPlotChild*> ShowCrossValidationPlots(QWidget* owner, TModelHost& host) {
    std::vector<TKernoPlotChild*> made;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Told([&] {
        TKernoModel* model = host.CurrentModel();
        if (!model) return;
        // Cross-validation runs first, under the wait cursor, and then makes one plot per
        // response.
        model->CrossValidation();
        for (int r = 0; r < model->ResponseVars.Count(); ++r)
            made.push_back(Show(owner, MakeCrossValPlot(host, r)));
    });
    QApplication::restoreOverrideCursor();
    return made;
}

}  // namespace kerno
