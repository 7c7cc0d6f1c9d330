/*
 * Splits the select-variables dialog's source side in two: the base's variables list keeps the
 * ordinary numeric variables, and a second list with its own search box holds the effect variables
 * in their 3- or 5-class form, chosen by a combo. The constructor replaces the base's button and
 * double-click handlers so that a move takes from whichever source list was used last
 * (LastVarsList), while ReturnSelected handles going back. ResetList rebuilds both source lists
 * from all numeric variables that are not yet chosen, sorting them by IsEffect. ClassCountChange
 * then swaps in the effect variables of the chosen class count and refilters.
 */
#include "domain_app/AquSelVar.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/QtPlatform.h"
#include "domain/AquBase.h"

namespace aquarix {

TAquSelVarDialog::TAquSelVarDialog(TAquarix& db, bool MustBeFilled, QWidget* parent)
    : TSelVarDialog(db, MustBeFilled, parent), FAquarix(db) {
    // ListsPanel and ListsLayout come from the base, which is fully constructed before this body
    // runs.
    nClassesCombo = new QComboBox(ListsPanel);
    // Index 0 is the three-class form and index 1 the five-class form, since ClassCountChange
    // tests currentIndex() == 1 for five.
    nClassesCombo->addItems({"3 effect classes", "5 effect classes"});
    SelFilter2Edit = new QLineEdit(ListsPanel);
    SelFilter2Edit->setPlaceholderText("Search");
    RespVarsList = new QListWidget(ListsPanel);
    RespVarsList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    RespVarsList->setDragDropMode(QAbstractItemView::DragDrop);
    // Dragged items are moved rather than copied, so a variable is never in two lists at once
    // through a drag.
    RespVarsList->setDefaultDropAction(Qt::MoveAction);
    RespVarsList->setSortingEnabled(true);
    ListsLayout->addWidget(new QLabel("Effect variables", ListsPanel));
    ListsLayout->addWidget(nClassesCombo);
    ListsLayout->addWidget(SelFilter2Edit);
    ListsLayout->addWidget(RespVarsList, 1);

    // The response button takes from the list used last (the effects unless
    // the variables list was clicked or searched); "<" sends each chosen
    // variable back to the list it belongs in.
    disconnect(RespButton, &QPushButton::clicked, nullptr, nullptr);
    connect(RespButton, &QPushButton::clicked, this, [this] {
        if (RespButton->text() == "<")
            ReturnSelected(ResponseList);
        else
            MoveSelected(LastVarsList ? LastVarsList : RespVarsList, ResponseList);
    });
    // The base's handlers are removed first so that a click runs only this lambda; with no list
    // used yet, the condition comes from VarsList rather than from the effects.
    disconnect(CondButton, &QPushButton::clicked, nullptr, nullptr);
    connect(CondButton, &QPushButton::clicked, this, [this] {
        if (CondButton->text() == "<")
            ReturnSelected(ConditionalList);
        else
            MoveSelected(LastVarsList ? LastVarsList : VarsList, ConditionalList);
    });
    // ReturnSelected takes every selected item, not only the one double-clicked.
    disconnect(ResponseList, &QListWidget::itemDoubleClicked, nullptr, nullptr);
    connect(ResponseList, &QListWidget::itemDoubleClicked, this, [this] { ReturnSelected(ResponseList); });
    disconnect(ConditionalList, &QListWidget::itemDoubleClicked, nullptr, nullptr);
    connect(ConditionalList, &QListWidget::itemDoubleClicked, this, [this] { ReturnSelected(ConditionalList); });
    disconnect(VarsList, &QListWidget::itemDoubleClicked, nullptr, nullptr);
    connect(VarsList, &QListWidget::itemDoubleClicked, this, [this] {
        LastVarsList = VarsList;
        // On page 1 of PageControl1 a double-click means SelectButtonClick; on any other page it
        // moves the variable into a chosen list.
        if (PageControl1->currentIndex() == 1)
            SelectButtonClick();
        else
            MoveSelected(VarsList, ConditionalList);
    });
    // The counterpart of VarsList's double-click: by default an effect variable goes to
    // ResponseList, not ConditionalList.
    connect(RespVarsList, &QListWidget::itemDoubleClicked, this, [this] {
        LastVarsList = RespVarsList;
        if (PageControl1->currentIndex() == 1)
            SelectButtonClick();
        else
            MoveSelected(RespVarsList, ResponseList);
    });
    connect(RespVarsList, &QListWidget::itemClicked, this, [this] {
        LastVarsList = RespVarsList;
        // Clicking the effects list puts both buttons back to their condTxt and respTxt texts, so
        // their lambdas take the move branch unless those texts are "<".
        CondButton->setText(condTxt);
        RespButton->setText(respTxt);
    });
    connect(VarsList, &QListWidget::itemClicked, this, [this] { LastVarsList = VarsList; });
    // This is added beside any handler the base already has for ResetButton, so the effects search
    // is cleared as well.
    connect(ResetButton, &QPushButton::clicked, this, [this] {
        SelFilter2Edit->clear();
        RefilterLists();
    });
    connect(SelFilter2Edit, &QLineEdit::textEdited, this, [this](const QString& t) {
        LastVarsList = RespVarsList;
        SearchList(RespVarsList, t);
    });
    connect(SelectFilterEdit, &QLineEdit::textEdited, this, [this] { LastVarsList = VarsList; });
    // Changing the class count rebuilds only the effect entries of RespVarsList, not the whole
    // dialog.
    connect(nClassesCombo, &QComboBox::currentIndexChanged, this, [this] { ClassCountChange(); });
    // Every variable counts: the groups play no part on this page.
    GroupLabel->hide();
    VarGroupList->hide();
    // false keeps the chosen lists and skips FindVars; this only fills the source lists.
    ResetList(false);
}

void TAquSelVarDialog::ResetList(bool all) {
    if (!RespVarsList) {  // still being built: the base's list will do
        TSelVarDialog::ResetList(all);
        return;
    }
    SkipBtn->hide();
    // A full reset empties both chosen lists and searches for variables again. If FindVars throws,
    // the message is shown and the lists are rebuilt from whatever AllVariables then holds.
    if (all) {
        ConditionalList->clear();
        ResponseList->clear();
        Model().SetChangedselection(true);
        try {
            FAquarix.FindVars();
        } catch (const std::exception& e) {
            kerno::Platform().ShowMessage(e.what());
        }
    }
    // The chosen set is taken before clearing, so a variable already in the response or
    // conditional list is not offered twice.
    const std::set<kerno::TVariable*> chosen = ChosenVariables();
    // This blocks signals from VarsList's model only, during its clear and refill; RespVarsList
    // still signals.
    const QSignalBlocker block(VarsList->model());
    RespVarsList->clear();
    VarsList->clear();
    for (auto* v : FAquarix.AllVariables()) {
        if (!v->IsNumber() || chosen.count(v)) continue;
        (FAquarix.IsEffect(v) ? RespVarsList : VarsList)->addItem(NewItem(v));
    }
    // This must follow the refill: it replaces the class-form effect entries and reapplies both
    // filters.
    ClassCountChange();
}

void TAquSelVarDialog::ReturnSelected(QListWidget* from) {
    const auto items = from->selectedItems();
    if (items.isEmpty()) return;
    // takeItem removes the item and hands it over, so it is deleted here. Rows are looked up
    // afresh for each item because they shift after every removal.
    for (QListWidgetItem* item : items) delete from->takeItem(from->row(item));
    // Rebuilding from all variables minus the chosen ones puts each removed variable back into the
    // list that IsEffect gives it.
    ResetList(false);
    ListChanged();
}

void TAquSelVarDialog::RefilterLists() {
    TSelVarDialog::RefilterLists();
    // RespVarsList is still null while the base constructor runs and calls this method.
    if (RespVarsList) FilterList(RespVarsList, SelFilter2Edit->text());
}

// Gathers both the long (five-class) and short (three-class) effect variables for the insect,
// herbicide and fungicide groups, so the entries of either form can be found and removed.
void TAquSelVarDialog::ClassCountChange() {
    std::vector<kerno::TVariable*> five, three;
    for (auto* v : FAquarix.VarInsectEff()) five.push_back(v);
    for (auto* v : FAquarix.VarHerbEff()) five.push_back(v);
    for (auto* v : FAquarix.VarFungEff()) five.push_back(v);
    for (auto* v : FAquarix.VarInsectEffShort()) three.push_back(v);
    for (auto* v : FAquarix.VarHerbEffShort()) three.push_back(v);
    for (auto* v : FAquarix.VarFungEffShort()) three.push_back(v);
    // The loop goes backwards so that takeItem does not shift rows not yet visited.
    for (int i = RespVarsList->count() - 1; i >= 0; --i) {
        kerno::TVariable* v = VariableOf(RespVarsList->item(i));
        if (std::find(five.begin(), five.end(), v) != five.end() || std::find(three.begin(), three.end(), v) != three.end())
            delete RespVarsList->takeItem(i);
    }
    const std::set<kerno::TVariable*> chosen = ChosenVariables();
    // Only the chosen form is added back: index 1 adds the five-class variables. Null entries and
    // variables already chosen are skipped.
    for (auto* v : nClassesCombo->currentIndex() == 1 ? five : three)
        if (v && !chosen.count(v)) RespVarsList->addItem(NewItem(v));
    // New items must obey the current search texts of both lists.
    RefilterLists();
}

}  // namespace aquarix
