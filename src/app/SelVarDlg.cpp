/*
 * Provides a wizard page where the user picks conditional and response variables and builds
 * selection conditions for the model. A single ListsPanel holds the group list, the search box and
 * the available-variables list, and it moves into whichever tab is shown. Moves, drops and
 * condition edits set the model's changed-selection flag, and FormHide rebuilds the model from the
 * lists only on Next. FConditions and SelectionList hold the same conditions in the same order, so
 * a row index addresses both.
 */
#include "app/SelVarDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <set>

#include "app/FilterDlg.h"
#include "app/OperDlg.h"
#include "app/QtPlatform.h"
#include "cbr/KerModelBase.h"
#include "core/KerStr.h"

namespace kerno {

namespace {
const QString AllVariables = "All variables";

// Drag and drop moves items between these lists; the available list is sorted, while the chosen
// lists keep the order the user gave them.
QListWidget* NewList(QWidget* parent, bool sorted) {
    auto* list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setDragDropMode(QAbstractItemView::DragDrop);
    list->setDefaultDropAction(Qt::MoveAction);
    list->setSortingEnabled(sorted);
    return list;
}
}  // namespace

QListWidgetItem* TSelVarDialog::NewItem(TVariable* v) {
    // The displayed text is the variable's name, which VariableOf later uses to look it up, and
    // the full name goes in the tooltip.
    auto* item = new QListWidgetItem(QStr(v->Name()));
    item->setToolTip(QStr(v->FullName()));
    return item;
}

// By name: an item dragged to another list arrives as a copy of its texts.
TVariable* TSelVarDialog::VariableOf(const QListWidgetItem* item) const {
    // A null item gives nullptr without any lookup.
    return item ? FDatabase.GetVariable(StdStr(item->text())) : nullptr;
}

TSelVarDialog::TSelVarDialog(TKernoModelBase& db, bool MustBeFilled, QWidget* parent)
    : TMyWhizard(parent), FDatabase(db), FMustBeFilled(MustBeFilled) {
    setWindowTitle("Select variables");
    auto* layout = new QVBoxLayout(Client);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(Client);
    layout->addWidget(PageControl1);

    // The panel has no parent yet; it is placed into one of the tab layouts later.
    ListsPanel = new QWidget;
    auto* lists = ListsLayout = new QVBoxLayout(ListsPanel);
    lists->setContentsMargins(0, 0, 0, 0);
    GroupLabel = new QLabel("Select group(s):", ListsPanel);
    VarGroupList = new QListWidget(ListsPanel);
    VarGroupList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    VarGroupList->setSortingEnabled(true);
    VarGroupList->setMaximumHeight(110);
    VarGroupList->setContextMenuPolicy(Qt::CustomContextMenu);
    GroupMenu = new QMenu(this);
    GroupMenu->addAction("Rename group", this, [this] { RenameGroups(); });
    GroupMenu->addAction("Make group of selected", this, [this] { MakeGroupOfSelected(); });
    lists->addWidget(GroupLabel);
    lists->addWidget(VarGroupList);
    lists->addWidget(new QLabel("Variables", ListsPanel));
    SelectFilterEdit = new QLineEdit(ListsPanel);
    SelectFilterEdit->setPlaceholderText("Search");
    lists->addWidget(SelectFilterEdit);
    VarsList = NewList(ListsPanel, true);
    lists->addWidget(VarsList, 1);

    auto* varsTab = new QWidget;
    auto* varsLayout = new QHBoxLayout(varsTab);
    auto* moves = new QVBoxLayout;
    CondButton = new QPushButton("Conditional >", varsTab);
    RespButton = new QPushButton("Response >", varsTab);
    ResetButton = new QPushButton("Reset", varsTab);
    ConditionalList = NewList(varsTab, false);
    ResponseList = NewList(varsTab, false);
    auto* chosen = new QGridLayout;
    chosen->addWidget(CondButton, 0, 0);
    chosen->addWidget(ConditionalList, 0, 1);
    chosen->addWidget(RespButton, 1, 0);
    chosen->addWidget(ResponseList, 1, 1);
    chosen->addWidget(ResetButton, 2, 0);
    chosen->setColumnStretch(1, 1);
    moves->addLayout(chosen);
    varsLayout->addWidget(ListsPanel, 1);
    varsLayout->addLayout(moves, 1);
    PageControl1->addTab(varsTab, "Variables");

    auto* filterTab = new QWidget;
    auto* filterLayout = new QHBoxLayout(filterTab);
    auto* conditions = new QVBoxLayout;
    SelectButton = new QPushButton("Select ->", filterTab);
    SelectionList = new QListWidget(filterTab);
    SelectionList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ComplexButton = new QPushButton("Add complex condition", filterTab);
    conditions->addWidget(SelectButton, 0, Qt::AlignLeft);
    conditions->addWidget(SelectionList, 1);
    conditions->addWidget(ComplexButton, 0, Qt::AlignLeft);
    filterLayout->addLayout(conditions, 1);
    PageControl1->addTab(filterTab, "Filter");

    SkipBtn = new QPushButton("Skip", this);
    ButtonRow->insertWidget(1, SkipBtn);
    SkipBtn->hide();
    connect(SkipBtn, &QPushButton::clicked, this, [this] {
        WhizResult = wrSkip;
        accept();
    });
    // None of these buttons becomes the default button when focused, so Enter does not move
    // variables or open condition dialogs.
    for (QPushButton* b : {CondButton, RespButton, ResetButton, SelectButton, ComplexButton, SkipBtn})
        b->setAutoDefault(false);
    // The original captions are kept so that the buttons can be restored after they show "<" or
    // "Delete".
    selTxt = SelectButton->text();
    condTxt = CondButton->text();
    respTxt = RespButton->text();
    // Double-clicking an available variable sends it here until a response move or drop changes
    // LastList.
    LastList = ConditionalList;

    // Inserting the panel into the shown tab's layout reparents it, so the one set of lists
    // appears on both tabs.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this, varsLayout, filterLayout](int tab) {
        (tab == 0 ? varsLayout : filterLayout)->insertWidget(0, ListsPanel, 1);
        ResetList(false);
    });
    connect(VarGroupList, &QListWidget::itemSelectionChanged, this, [this] { ResetList(false); });
    connect(VarGroupList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { GroupMenu->popup(VarGroupList->viewport()->mapToGlobal(p)); });
    connect(SelectFilterEdit, &QLineEdit::textEdited, this, [this](const QString& t) { SearchList(VarsList, t); });
    connect(CondButton, &QPushButton::clicked, this, [this] { CondButtonClick(); });
    connect(RespButton, &QPushButton::clicked, this, [this] { RespButtonClick(); });
    connect(ResetButton, &QPushButton::clicked, this, [this] {
        SelectFilterEdit->clear();
        ResetList(true);
    });
    connect(SelectButton, &QPushButton::clicked, this, [this] { SelectButtonClick(); });
    connect(ComplexButton, &QPushButton::clicked, this, [this] { ComplexButtonClick(); });
    // A click in a chosen list turns its button round.
    connect(ConditionalList, &QListWidget::itemClicked, this, [this] { CondButton->setText("<"); });
    connect(ResponseList, &QListWidget::itemClicked, this, [this] { RespButton->setText("<"); });
    connect(VarsList, &QListWidget::itemClicked, this, [this] {
        CondButton->setText(condTxt);
        RespButton->setText(respTxt);
    });
    connect(SelectionList, &QListWidget::itemClicked, this, [this] { SelectButton->setText("Delete"); });
    // On the Filter tab a double click starts a condition on the variable; on the Variables tab it
    // moves the variable to the last chosen list.
    connect(VarsList, &QListWidget::itemDoubleClicked, this, [this] {
        if (PageControl1->currentIndex() == 1)
            SelectButtonClick();
        else
            MoveSelected(VarsList, LastList);
    });
    connect(ConditionalList, &QListWidget::itemDoubleClicked, this, [this] { MoveSelected(ConditionalList, VarsList); });
    connect(ResponseList, &QListWidget::itemDoubleClicked, this, [this] { MoveSelected(ResponseList, VarsList); });
    connect(SelectionList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { EditCondition(SelectionList->row(item)); });
    // This fires for drops as well as for button moves, so a drop into a chosen list also updates
    // LastList and marks the selection changed.
    for (QListWidget* l : {VarsList, ConditionalList, ResponseList})
        connect(l->model(), &QAbstractItemModel::rowsInserted, this, [this, l] {
            if (l != VarsList) LastList = l;
            ListChanged();
        });
    resize(720, 460);
    // Runs after the connections are made, so items added by Init reach the rowsInserted handlers.
    Init();
}

TSelVarDialog::~TSelVarDialog() = default;

TKernoModel& TSelVarDialog::Model() const { return *FDatabase.Model(); }

void TSelVarDialog::Init() {
    FillGroups();
    TKernoModel& m = Model();
    for (auto* r : m.FOriginalRespVars) ResponseList->addItem(NewItem(r->Variable()));
    for (auto* c : m.FOriginalCondVars) ConditionalList->addItem(NewItem(c->Variable()));
    // Conditions are copied, so edits in this dialog do not touch the model's own conditions until
    // FormHide.
    for (auto* s : m.FOriginalSelVars) AddCondition(TSelectionVar::CreateLike(*s));
    ResetList(false);
}

void TSelVarDialog::FillGroups() {
    // Blocked so that clearing and refilling the group list does not call ResetList for each
    // change.
    const QSignalBlocker block(VarGroupList);
    VarGroupList->clear();
    std::set<std::string> groups;
    // The set removes duplicate group names and sorts them.
    for (auto* v : FDatabase.AllVariables()) groups.insert(v->VarGroup());
    VarGroupList->addItem(AllVariables);
    for (const auto& g : groups) VarGroupList->addItem(QStr(g));
    for (auto* item : VarGroupList->findItems(AllVariables, Qt::MatchExactly)) item->setSelected(true);
    // One group besides "All variables" tells nothing.
    GroupLabel->setVisible(groups.size() > 1);
    VarGroupList->setVisible(groups.size() > 1);
}

// With all set, the chosen lists are emptied and the change is recorded; otherwise only the
// available list is rebuilt.
void TSelVarDialog::ResetList(bool all) {
    if (all) {
        ConditionalList->clear();
        ResponseList->clear();
        Model().SetChangedselection(true);
    }
    const std::set<TVariable*> chosen = ChosenVariables();
    std::set<std::string> groups;
    bool every = false;
    for (auto* item : VarGroupList->selectedItems()) {
        every = every || item->text() == AllVariables;
        groups.insert(StdStr(item->text()));
    }
    // With no group selected, every group counts. Example: if only group "A" is selected, only
    // numeric, unchosen variables of group A are listed.
    if (VarGroupList->selectedItems().isEmpty()) every = true;
    // Refilling the available list is not a user change, so its rowsInserted handler must not run.
    const QSignalBlocker block(VarsList->model());
    VarsList->clear();
    for (auto* v : FDatabase.AllVariables())
        if (v->IsNumber() && !chosen.count(v) && (every || groups.count(v->VarGroup()))) VarsList->addItem(NewItem(v));
    RefilterLists();
}

std::set<TVariable*> TSelVarDialog::ChosenVariables() const {
    std::set<TVariable*> chosen;
    for (QListWidget* l : {ConditionalList, ResponseList})
        for (int i = 0; i < l->count(); ++i) chosen.insert(VariableOf(l->item(i)));
    return chosen;
}

// The match is a case-insensitive substring after trimming. Hidden items are deselected so a move
// never carries a variable the user cannot see.
void TSelVarDialog::FilterList(QListWidget* list, const QString& text) {
    const QString wanted = text.trimmed();
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        const bool shown = wanted.isEmpty() || item->text().contains(wanted, Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (!shown) item->setSelected(false);
    }
}

// Selects every visible match and scrolls to the first. Example: "ag" keeps "Age" and "Wage" and
// selects both.
void TSelVarDialog::SearchList(QListWidget* list, const QString& text) {
    list->clearSelection();
    FilterList(list, text);
    if (text.trimmed().isEmpty()) return;
    QListWidgetItem* first = nullptr;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        if (item->isHidden()) continue;
        item->setSelected(true);
        if (!first) first = item;
    }
    if (first) list->scrollToItem(first, QAbstractItemView::PositionAtTop);
}

void TSelVarDialog::RefilterLists() { FilterList(VarsList, SelectFilterEdit->text()); }

void TSelVarDialog::ListChanged() {
    Model().SetChangedselection(true);
    SkipBtn->hide();
}

void TSelVarDialog::MoveSelected(QListWidget* from, QListWidget* to) {
    if (!from || !to || from == to) return;
    // The selection is copied before items are taken, because takeItem changes from's contents.
    const auto items = from->selectedItems();
    for (QListWidgetItem* item : items) to->addItem(from->takeItem(from->row(item)));
    if (to != VarsList) LastList = to;
    // Reapplies the search, so items moved back into the available list follow the current filter.
    RefilterLists();
    ListChanged();
}

void TSelVarDialog::CondButtonClick() {
    // The caption reads "<" after a click in the conditional list, so the same button then moves
    // items back.
    if (CondButton->text() == "<")
        MoveSelected(ConditionalList, VarsList);
    else
        MoveSelected(VarsList, ConditionalList);
}

void TSelVarDialog::RespButtonClick() {
    if (RespButton->text() == "<")
        MoveSelected(ResponseList, VarsList);
    else
        MoveSelected(VarsList, ResponseList);
}

std::unique_ptr<TSelectionVar> TSelVarDialog::AskCondition(TVariable* v, bool first) {
    if (!v) return nullptr;
    // Only the first condition overall has no operator joining it to a previous one.
    auto c = std::make_unique<TSelectionVar>(v, first ? loNothing : loAnd);
    std::unique_ptr<TOperDialog> dialog;
    if (v->IsNominal())
        dialog = std::make_unique<TClassesDialog>(v, this);
    else
        dialog = std::make_unique<TMinMaxDialog>(v, this);
    if (first) dialog->SetNoOper();
    // The dialog reopens until the entered values are accepted; a cancel returns nullptr, which
    // AddCondition ignores.
    for (;;) {
        if (dialog->exec() != QDialog::Accepted) return nullptr;
        if (dialog->UpdateSelectionVar(*c)) return c;
    }
}

void TSelVarDialog::AddCondition(std::unique_ptr<TSelectionVar> c) {
    if (!c) return;
    SelectionList->addItem(QStr(c->Condition()));
    // Keeps FConditions in step with the rows of SelectionList.
    FConditions.push_back(std::move(c));
}

void TSelVarDialog::RefreshConditionTexts() {
    for (size_t i = 0; i < FConditions.size(); ++i)
        SelectionList->item(static_cast<int>(i))->setText(QStr(FConditions[i]->Condition()));
}

void TSelVarDialog::SelectButtonClick() {
    if (SelectButton->text() == "Delete") {
        DeleteConditions();
        SelectButton->setText(selTxt);
        return;
    }
    // FConditions.empty() is checked again for each variable, so only the first condition ever
    // added is made without an operator.
    for (QListWidgetItem* item : ConditionSource()->selectedItems())
        AddCondition(AskCondition(VariableOf(item), FConditions.empty()));
    Model().SetChangedselection(true);
}

void TSelVarDialog::DeleteConditions() {
    // Walking backwards keeps the remaining row numbers valid as rows are removed.
    for (int row = SelectionList->count() - 1; row >= 0; --row)
        if (SelectionList->item(row)->isSelected()) {
            delete SelectionList->takeItem(row);
            FConditions.erase(FConditions.begin() + row);
        }
    // The new first condition has nothing before it to join with.
    if (!FConditions.empty()) FConditions.front()->FOper = loNothing;
    RefreshConditionTexts();
    Model().SetChangedselection(true);
}

void TSelVarDialog::ComplexButtonClick() {
    TFilterDialog dialog(FDatabase, this);
    dialog.EquationEdit->clear();
    if (dialog.exec() != QDialog::Accepted) return;
    QString text = dialog.EquationEdit->text().trimmed();
    if (text.isEmpty()) return;
    // Example: "a>1" becomes "(a>1)", while text that already begins with '(' is kept as typed.
    if (!text.startsWith('(')) text = "(" + text + ")";
    auto c = TSelectionVar::CreateLike();
    c->FCondition = StdStr(text);
    if (FConditions.empty()) c->FOper = loNothing;
    AddCondition(std::move(c));
    Model().SetChangedselection(true);
}

void TSelVarDialog::EditCondition(int row) {
    if (row < 0 || row >= static_cast<int>(FConditions.size())) return;
    TSelectionVar& c = *FConditions[static_cast<size_t>(row)];
    // A condition without a variable is a complex one, edited as its equation text.
    if (!c.Variable()) {
        TFilterDialog dialog(FDatabase, this);
        dialog.EquationEdit->setText(QStr(c.FCondition));
        if (dialog.exec() == QDialog::Accepted) c.FCondition = StdStr(dialog.EquationEdit->text().trimmed());
    } else {
        std::unique_ptr<TOperDialog> dialog;
        if (c.IsNominal() || c.Variable()->IsNominal())
            dialog = std::make_unique<TClassesDialog>(c.Variable(), this);
        else
            dialog = std::make_unique<TMinMaxDialog>(c.Variable(), this);
        dialog->SetSelectVar(c);
        // The first row never shows an operator, as in AskCondition.
        if (row == 0) dialog->SetNoOper();
        while (dialog->exec() == QDialog::Accepted)
            if (dialog->UpdateSelectionVar(c)) break;
    }
    RefreshConditionTexts();
    Model().SetChangedselection(true);
}

void TSelVarDialog::RenameGroups() {
    for (QListWidgetItem* item : VarGroupList->selectedItems()) {
        const std::string old = StdStr(item->text());
        // "All variables" is not a real group and cannot be renamed; a cancelled, empty or
        // unchanged name is also skipped.
        if (item->text() == AllVariables) continue;
        auto name = Platform().InputBox("Variable group", "Change " + old + " into: ", old);
        if (!name || name->empty() || *name == old) continue;
        // Every variable in the old group moves to the new name, so two groups can be merged by
        // renaming one to the other.
        for (auto* v : FDatabase.AllVariables())
            if (v->VarGroup() == old) v->SetVarGroup(*name);
    }
    FillGroups();
    ResetList(false);
}

void TSelVarDialog::MakeGroupOfSelected() {
    auto name = Platform().InputBox("Variable group", "Name of group of selected variables: ", "");
    // The name "All variables" is refused because it would look like the pseudo-group.
    if (!name || name->empty() || QStr(*name) == AllVariables) return;
    for (QListWidgetItem* item : VarsList->selectedItems())
        if (TVariable* v = VariableOf(item)) v->SetVarGroup(*name);
    FillGroups();
    VarGroupList->clearSelection();
    // Selects the new group, so the available list shows just its members.
    for (auto* item : VarGroupList->findItems(QStr(*name), Qt::MatchExactly)) item->setSelected(true);
    ResetList(false);
}

void TSelVarDialog::FormShow() {
    // Skip is offered only when a prediction exists and the selection has not changed since it was
    // made.
    SkipBtn->setVisible(Model().HasPrediction() && !Model().Changedselection());
}

void TSelVarDialog::FormHide() {
    // Cancel drops the prediction flag, so the model no longer counts as having a prediction.
    if (WhizResult == wrCancel) {
        Model().FHasPrediction = false;
        return;
    }
    if (WhizResult != wrNext) return;
    if (FMustBeFilled && !ListsFilled("Please select at least one conditional variable",
                                      "Please select at least one response variable"))
        return;
    TKernoModel& m = Model();
    // The model is left as it is when nothing changed or no conditional variable is chosen.
    if (!m.Changedselection() || ConditionalList->count() == 0) return;
    // The model is emptied before the lists are written back, so variables left out of the lists
    // are removed.
    m.ResetModel();
    for (int i = 0; i < ConditionalList->count(); ++i)
        m.AddConditionalVar(std::make_unique<TConditionalVar>(VariableOf(ConditionalList->item(i))));
    for (int i = 0; i < ResponseList->count(); ++i)
        m.AddResponseVar(std::make_unique<TResponseVar>(VariableOf(ResponseList->item(i))));
    for (const auto& c : FConditions) m.AddSelectionVar(TSelectionVar::CreateLike(*c));
    m.SetChangedselection(true);
}

bool TSelVarDialog::ListsFilled(const char* noFirst, const char* noSecond) {
    // The conditional list is checked first, so its message wins when both lists are empty.
    const char* missing = ConditionalList->count() == 0 ? noFirst : ResponseList->count() == 0 ? noSecond : nullptr;
    if (!missing) return true;
    Platform().ShowMessage(missing);
    PageControl1->setCurrentIndex(0);
    // Switches to the Variables tab and sets wrNone instead of wrNext after telling the user what
    // is missing.
    WhizResult = wrNone;
    return false;
}

}  // namespace kerno
