/*
 * Shows, in a table per organism group, the numbers a TGradDialog plots: for each step its
 * concentration, its toxic unit and, per effect class, the predicted value with its 5% and 95%
 * limits. SetDialog binds the window to a gradient dialog and rebuilds one tab per group without
 * running a sweep. Switching tabs asks the gradient dialog to fill that group's predictions, then
 * redraws the grid, which reads them back through Pred, Pred5 and Pred95. Copying goes through
 * kerno::CopyGridToClipboard, and copying every group walks the tabs and gathers the clipboard
 * text after each one.
 */
#include "domain_app/GradTableDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/QtPlatform.h"
#include "core/KerStr.h"
#include "domain/AquProfile.h"
#include "domain_app/GradDlg.h"

namespace aquarix {

using kerno::QStr;
using kerno::StdStr;

TGradTableDialog::TGradTableDialog(QWidget* parent) : TMyDialog(parent) {
    setWindowTitle("Gradient data");
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(Client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PageControl = new QTabBar(Client);
    PageControl->setExpanding(false);
    layout->addWidget(PageControl);
    Grid = new QTableWidget(Client);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setDefaultSectionSize(Grid->fontMetrics().height() + 6);
    layout->addWidget(Grid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 6, 0, 0);
    ToClipboardButton = new QPushButton("To Clipboard", Client);
    AllToClipboardButton = new QPushButton("All to Clipboard", Client);
    // With auto-default off, a copy button does not become the dialog's default button when it has
    // the focus, so Enter does not copy.
    for (auto* b : {ToClipboardButton, AllToClipboardButton}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // Nothing in this window is edited, so it offers no Cancel.
    CancelBtn->hide();
    connect(ToClipboardButton, &QPushButton::clicked, this, [this] { CopyTab(); });
    connect(AllToClipboardButton, &QPushButton::clicked, this, [this] { AllToClipboard(); });
    connect(PageControl, &QTabBar::currentChanged, this, [this](int i) { TabChanged(i); });
    resize(960, 420);
}

void TGradTableDialog::SetDialog(TGradDialog* aGradDialog) {
    GradDialog = aGradDialog;
    {
        // Blocked so that removing and adding tabs does not emit currentChanged; that would run
        // TabChanged, and with it a prediction sweep, for each tab that becomes current. The grid
        // shows what the gradient dialog last filled instead.
        const QSignalBlocker block(PageControl);
        while (PageControl->count() > 0) PageControl->removeTab(0);
        for (int g = 0; g < GradDialog->NGroups(); ++g) PageControl->addTab(GradDialog->GroupName(g));
        PageControl->setCurrentIndex(GradDialog->ActiveGroup());
    }
    FillGrid();
}

void TGradTableDialog::TabChanged(int index) {
    // Index -1 arrives when the last tab is removed. The sweep must run before the grid is filled,
    // because the grid reads the predictions of the group last filled.
    if (!GradDialog || index < 0) return;
    GradDialog->FillPred(index);
    FillGrid();
}

void TGradTableDialog::FillGrid() {
    if (!GradDialog) return;
    const int n = GradDialog->nConc();
    const int classes = GradDialog->NClasses();
    Grid->clear();
    Grid->setRowCount(n);
    // Two fixed columns, then three per class. With 5 classes that makes 17 columns: class c sits
    // at 2 + 3c (prediction), 3 + 3c (CL5%) and 4 + 3c (CL95%), so class 4 fills columns 14 to 16.
    Grid->setColumnCount(3 * classes + 2);
    QStringList headers = {"Conc. (" + QStr(ConcentrationUnit()) + ")", "Tox.Unit"};
    for (int c = 0; c < classes; ++c) {
        const QString label = ClassLabel(c, classes);
        headers << label << "CL5% " + label << "CL95% " + label;
    }
    Grid->setHorizontalHeaderLabels(headers);
    // The concentration and toxic-unit columns get the button colour, which sets the step values
    // apart from the predictions.
    const QColor fixed = palette().color(QPalette::Button);
    auto put = [&](int row, int column, double value) {
        auto* item = new QTableWidgetItem(QStr(kerno::FormatGeneral(5, value)));
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (column < 2) item->setBackground(fixed);
        Grid->setItem(row, column, item);
    };
    for (int i = 0; i < n; ++i) {
        put(i, 0, GradDialog->ConcMug(i));
        put(i, 1, GradDialog->TU(i));
        for (int c = 0; c < classes; ++c) {
            put(i, 2 + 3 * c, GradDialog->Pred(i, c));
            put(i, 3 + 3 * c, GradDialog->Pred5(i, c));
            put(i, 4 + 3 * c, GradDialog->Pred95(i, c));
        }
    }
    Grid->resizeColumnsToContents();
}

void TGradTableDialog::CopyTab() {
    const int i = PageControl->currentIndex();
    kerno::CopyGridToClipboard(Grid, "Effect on " + (i >= 0 ? PageControl->tabText(i) : QString()));
}

bool TGradTableDialog::AllToClipboard() {
    if (!GradDialog) return false;
    const int active = PageControl->currentIndex();
    const int count = PageControl->count();
    kerno::TBusyCursor busy;
    QProgressDialog progress("Copying the tables of every group...", "Stop", 0, count, this);
    progress.setWindowTitle("Gradient data");
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(400);
    // The grids go through the clipboard the way CopyGridToClipboard puts them there.
    QString collected;
    bool complete = true;
    // The loop stops before the next tab once the progress dialog is cancelled. The check comes
    // after processEvents, so a click on Stop is seen at once.
    for (int t = 0; t < count && complete; ++t) {
        PageControl->setCurrentIndex(t);
        if (t == active) TabChanged(t);  // no change signal for the tab already shown
        CopyTab();
        // CopyTab leaves the tab's table on the clipboard as text. It is read back and collected,
        // each table followed by an empty line.
        collected += QGuiApplication::clipboard()->text() + "\n\n";
        progress.setValue(t + 1);
        QApplication::processEvents();
        complete = !progress.wasCanceled();
    }
    if (complete) QGuiApplication::clipboard()->setText(collected);
    // Back to the tab shown before. TabChanged refills that group's predictions, so the gradient
    // dialog's last-filled group is again the one on screen.
    PageControl->setCurrentIndex(active);
    TabChanged(active);
    return complete;
}

}  // namespace aquarix
