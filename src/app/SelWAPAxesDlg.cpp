/*
 * Sets up the axis-choosing form of the variable selection dialog: the inherited conditional and
 * response lists serve as the X and Y axes, and a Z button and list are added to the grid on the
 * first tab. The Z axis works like the other two: its button moves the selection into ZList, or
 * back to VarsList once a click in ZList has turned its caption to "<". ResetList keeps names
 * already on the Z axis out of VarsList. When the dialog closes by Next, FormHide checks that X
 * and Y hold a variable and passes all three lists, the joined filter and the line option to
 * ShowRelationPlots, keeping the returned plots in Plots.
 */
#include "app/SelWAPAxesDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include "app/KerPlotChild.h"
#include "app/QtPlatform.h"
#include "cbr/KerModelBase.h"
#include "platform/Platform.h"

namespace kerno {

TSelWAPAxesDialog::TSelWAPAxesDialog(TKernoModelBase& db, QWidget* plotOwner, QWidget* parent)
    : TSelVarDialog(db, false, parent), FPlotOwner(plotOwner) {
    setWindowTitle("Select axes for relation plot");
    CondButton->setText("X Axis >");
    RespButton->setText("Y-Axis >");
    // The captions are read back after renaming, so condTxt and respTxt hold the axis captions,
    // not the base dialog's.
    condTxt = CondButton->text();
    respTxt = RespButton->text();
    QWidget* varsTab = PageControl1->widget(0);
    ZButton = new QPushButton("Z-Axis >", varsTab);
    ZButton->setAutoDefault(false);
    // Kept so that a click in VarsList can restore this caption after a click in ZList changed it
    // to "<".
    zTxt = ZButton->text();
    ZList = new QListWidget(varsTab);
    ZList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Without a grid layout on the first tab, ZButton and ZList are still created but placed in no
    // layout.
    if (auto* chosen = varsTab->findChild<QGridLayout*>()) {
        // ResetButton moves from its row down to row 3, which frees row 2 for the Z button and its
        // list.
        chosen->removeWidget(ResetButton);
        chosen->addWidget(ZButton, 2, 0);
        chosen->addWidget(ZList, 2, 1);
        chosen->addWidget(ResetButton, 3, 0);
    }
    ShowLinesCheck = new QCheckBox("Show lines", this);
    ShowLinesCheck->setChecked(true);
    ButtonRow->insertWidget(0, ShowLinesCheck);
    OKBtn->setText("Ok");
    PrevBtn->hide();
    SkipBtn->hide();
    connect(ZButton, &QPushButton::clicked, this, [this] { ZButtonClick(); });
    // The "<" caption is what ZButtonClick reads as a request to move the chosen Z names back.
    connect(ZList, &QListWidget::itemClicked, this, [this] { ZButton->setText("<"); });
    connect(VarsList, &QListWidget::itemClicked, this, [this] { ZButton->setText(zTxt); });
    connect(ZList, &QListWidget::itemDoubleClicked, this, [this] { MoveSelected(ZList, VarsList); });
}

void TSelWAPAxesDialog::ZButtonClick() {
    if (ZButton->text() == "<")
        MoveSelected(ZList, VarsList);
    else
        MoveSelected(VarsList, ZList);
}

void TSelWAPAxesDialog::ResetList(bool all) {
    // The ZList checks let this run before the constructor has created the Z list.
    if (all && ZList) ZList->clear();
    TSelVarDialog::ResetList(all);
    // A variable on the Z axis is no longer offered.
    if (!ZList) return;
    // Every exact match of a Z name is deleted from VarsList; deleting a QListWidgetItem also
    // takes it out of its list.
    for (int i = 0; i < ZList->count(); ++i)
        for (QListWidgetItem* item : VarsList->findItems(ZList->item(i)->text(), Qt::MatchExactly))
            delete item;
}

std::string TSelWAPAxesDialog::Filter() const {
    std::string filter;
    for (int i = 0; i < SelectionList->count(); ++i) filter += StdStr(SelectionList->item(i)->text());
    return filter;
}

// Items for which VariableOf gives null are left out, so the result can be shorter than the list.
std::vector<TVariable*> TSelWAPAxesDialog::VariablesOf(const QListWidget* list) const {
    std::vector<TVariable*> vars;
    for (int i = 0; i < list->count(); ++i)
        if (TVariable* v = VariableOf(list->item(i))) vars.push_back(v);
    return vars;
}

void TSelWAPAxesDialog::FormHide() {
    // Only a close by Next makes plots; when ListsFilled finds X or Y empty it has already kept
    // the dialog open.
    if (WhizResult != wrNext) return;
    if (!ListsFilled("Please select at least one variable for the X axis",
                     "Please select at least one variable for the Y axis"))
        return;
    Plots = ShowRelationPlots(FPlotOwner, FDatabase, VariablesOf(ConditionalList), VariablesOf(ResponseList),
                              VariablesOf(ZList), Filter(), ShowLinesCheck->isChecked());
}

}  // namespace kerno
