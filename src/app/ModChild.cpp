/*
 * Implements the model window: it keeps its own TKernoModel copied from the database's current
 * model, and shows its conditional variables (value, transformation, weight) and response
 * variables (transformation) in two grids. Before most actions the grids are validated, written
 * into that copy, and the copy is pushed into the database model; then the matching TModelCommands
 * callback runs. resets_ remembers the database's ModelResets count so that UpdateData can retake
 * the copy after a reset. TModelCellDelegate supplies combo-box editors for transformations and
 * categories, and writes an edited text into every selected row of its column.
 */
#include "app/ModChild.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QToolBar>

#include "app/KerPlotChild.h"
#include "app/MyDlg.h"
#include "cbr/KerModelBase.h"
#include "cbr/KerModelEdit.h"
#include "core/KerStr.h"
#include "core/KerTable.h"
#include "platform/Platform.h"

namespace kerno {

namespace {

// Q and S convert between std::string and QString; S encodes as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toUtf8().toStdString(); }

// A TModelCommands member left unset makes its action do nothing.
void Run(const std::function<void()>& command) {
    if (command) command();
}

// Trimmed text, or an empty string when the cell has no item, so cells never filled read as empty.
QString Cell(QTableWidget* grid, int row, int col) {
    const QTableWidgetItem* item = grid->item(row, col);
    return item ? item->text().trimmed() : QString();
}

// Each call replaces the cell's item; editable=false clears only the edit flag, so the cell can
// still be selected and copied.
void SetCell(QTableWidget* grid, int row, int col, const QString& text, bool editable = true) {
    auto* item = new QTableWidgetItem(text);
    if (!editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    grid->setItem(row, col, item);
}

// A null variable counts as vt_nothing, so the && stops before Categories is called on it.
bool HasCategoryEditor(const TVariable* v) {
    const TValType t = v ? v->ValueType() : vt_nothing;
    return (t == vt_string || t == vt_ordinal || t == vt_CalcString) && v->Categories();
}

}  // namespace

// TakeModel runs before anything reads FModel; FormShow at the end fills the grids from it.
TModelChild::TModelChild(TKernoModelBase& db, TModelCommands commands, QWidget* parent)
    : TMyChild(parent), db_(db), FModel(std::make_unique<TKernoModel>(db)), commands_(std::move(commands)) {
    setWindowTitle("CBR Model");
    TakeModel();
    // Only the two plot commands get defaults; every other empty command stays a no-op.
    if (!commands_.PredictionPlots)
        commands_.PredictionPlots = [this] { ShowPredictionPlots(parentWidget(), db_); };
    if (!commands_.CrossValidationPlots)
        commands_.CrossValidationPlots = [this] { ShowCrossValidationPlots(parentWidget(), db_); };

    // Builds a window-level action whose key also works while a child such as a grid editor has
    // the focus. A null slot leaves the action unconnected, so the caller wires it itself, as done
    // for Copy.
    const auto action = [this](const char* text, QKeySequence key, void (TModelChild::*slot)()) {
        auto* a = new QAction(text, this);
        if (!key.isEmpty()) a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        if (slot) connect(a, &QAction::triggered, this, [this, slot] { Told([&] { (this->*slot)(); }); });
        addAction(a);
        return a;
    };
    PredictItem = action("Predict", QKeySequence("Ctrl+P"), &TModelChild::PredictClick);
    PredPlotItem = action("Prediction Plots", QKeySequence("Ctrl+R"), &TModelChild::PredictionPlotsClick);
    // Ctrl+S, Ctrl+O, Ctrl+N, Ctrl+V and F1 belong to the main window (Save,
    // Open, New, Paste and help on the active window); two owners of a key
    // would leave it dead.
    StepPredictItem = action("Stepwise Predict", {}, &TModelChild::StepwisePredictClick);
    CrossValItem = action("Cross Validation", QKeySequence("Ctrl+Alt+V"), &TModelChild::CrossValidationClick);
    OptimizeItem = action("Optimize...", {}, &TModelChild::OptimizeClick);
    OptionsItem = action("Options...", QKeySequence("Ctrl+T"), &TModelChild::OptionsClick);
    ChangeModelItem = action("Change Model...", QKeySequence("Ctrl+M"), &TModelChild::ChangeModelClick);
    NewModelItem = action("New Model...", {}, &TModelChild::NewModelClick);
    HelpItem = action("Help", {}, &TModelChild::HelpClick);
    OpenItem = action("Open Model...", {}, &TModelChild::OpenClick);
    SaveItem = action("Save Model...", {}, &TModelChild::SaveClick);
    PlotRelationsItem = action("Plot Relations...", {}, &TModelChild::PlotRelationsClick);
    CopyItem = action("Copy", QKeySequence("Ctrl+C"), nullptr);
    PasteItem = action("Paste", {}, &TModelChild::PasteClick);
    // Copy calls CopyClick directly, not through Told as the other menu actions do.
    connect(CopyItem, &QAction::triggered, this, [this] { CopyClick(); });

    // Clearing removes the Properties entry that TMyChild put into this popup menu.
    ChildPopupMenu->clear();
    ChildPopupMenu->addActions({PredictItem, PredPlotItem, StepPredictItem, CrossValItem, OptimizeItem, OptionsItem,
                                ChangeModelItem, NewModelItem, HelpItem});
    ChildPopupMenu->addSeparator();
    ChildPopupMenu->addActions({OpenItem, SaveItem, PlotRelationsItem});
    ChildPopupMenu->addSeparator();
    ChildPopupMenu->addActions({CopyItem, PasteItem});

    toolBar_ = new QToolBar(this);
    // Toolbar buttons call the same handlers through Told, but have no shortcuts of their own.
    const auto button = [this](const char* text, const char* hint, const std::function<void()>& run) {
        QAction* a = toolBar_->addAction(text);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        connect(a, &QAction::triggered, this, [run] { Told(run); });
        return a;
    };
    button("Predict", "Predict the response", [this] { PredictClick(); });
    // The object name lets FormShow find this button and enable it only when stepwise prediction
    // is possible.
    button("Step", "Step forward prediction", [this] { StepwisePredictClick(); })->setObjectName("StepPredictButton");
    button("Pred. plots", "Prediction plots", [this] { PredictionPlotsClick(); });
    button("Cross-val.", "Perform a cross validation", [this] { CrossValidationClick(); });
    button("Optimize", "Optimize the prediction", [this] { OptimizeClick(); });
    button("Relations", "Create a plot of the relations", [this] { PlotRelationsClick(); });
    button("Options", "Options", [this] { OptionsClick(); });
    button("Variables", "Change the variables", [this] { ChangeModelClick(); });
    button("New", "Create a new model", [this] { NewModelClick(); });
    button("Open", "Open a saved CBR model", [this] { OpenClick(); });
    button("Save", "Save CBR model", [this] { SaveClick(); });
    button("Help", "Help on this window", [this] { HelpClick(); });

    // Conditional columns: 0 name (read-only), 1 value, 2 transformation, 3 weight; the Cell and
    // SetCell calls below use these indexes.
    ConditionalGrid = new QTableWidget(0, 4, this);
    ConditionalGrid->setHorizontalHeaderLabels({"Conditional variable", "Value in Case", "Transformation", "Weight"});
    ResponseGrid = new QTableWidget(0, 2, this);
    ResponseGrid->setHorizontalHeaderLabels({"Response variable", "Transformation"});
    for (QTableWidget* g : {ConditionalGrid, ResponseGrid}) {
        g->verticalHeader()->hide();
        // Each grid gets its own delegate, which compares its grid with ConditionalGrid to know
        // which column layout applies.
        g->setItemDelegate(new TModelCellDelegate(this, g));
        // CurrentChanged opens an editor as soon as the cursor moves onto a cell.
        g->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    }
    // Contiguous selection gives one rectangle, which CopyClick copies as tab-separated rows.
    ConditionalGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    FilterEdit = new QLineEdit(this);
    FilterEdit->setReadOnly(true);
    ProblemEdit = new QLineEdit(this);
    auto* filterLabel = new QLabel("Filter:", this);
    // Layout finds the labels by these object names.
    filterLabel->setObjectName("FilterLabel");
    auto* problemLabel = new QLabel("Name of case", this);
    problemLabel->setObjectName("ProblemLabel");
    FormShow();
    // Half the parent's width and two thirds of its height; for example, a 1200x900 parent gives
    // 600x600.
    if (QWidget* p = parentWidget())
        resize(p->width() / 2, p->height() * 2 / 3);
    else
        resize(640, 480);
}

TModelChild::~TModelChild() = default;

// Copies the database's current model into the window's copy, title included, and records the
// reset count at that moment.
void TModelChild::TakeModel() {
    resets_ = db_.ModelResets();
    FModel->Assign(*db_.Model());
    FModel->SetTitle(db_.Model()->Title());
}

void TModelChild::UpdateData() {
    // The copy is retaken only when the count changed; otherwise the copy, with whatever was
    // applied to it earlier, is kept and shown again.
    if (db_.ModelResets() != resets_) TakeModel();
    FormShow();
}

void TModelChild::FormShow() {
    TKernoModel& m = *FModel;
    FilterEdit->setText(Q(m.Selection()));
    // The quoted placeholder sits in the edit like typed text, so ApplyToModel stores it as the
    // title unless the user changes it.
    ProblemEdit->setText(m.Title().empty() ? QString("\"Problem case\"") : Q(m.Title()));
    // A model with fewer variables leaves no rows of the one before.
    ConditionalGrid->clearContents();
    ResponseGrid->clearContents();
    // With no conditional variables the grid still shows one empty row.
    ConditionalGrid->setRowCount(std::max(1, m.ConditionalVars.Count()));
    for (int i = 0; i < m.ConditionalVars.Count(); ++i) {
        const TConditionalVar* cv = m.ConditionalVars[i];
        const TVariable* v = cv->Variable();
        // "name = full name" when the variable has a full name, the bare name otherwise, and an
        // empty string for a null variable.
        const std::string name = !v ? std::string() : v->FullName().empty() ? v->Name() : v->Name() + " = " + v->FullName();
        SetCell(ConditionalGrid, i, 0, Q(name), false);
        SetCell(ConditionalGrid, i, 1, cv->Value() ? Q(cv->Value()->AsString()) : QString());
        SetCell(ConditionalGrid, i, 2, Q(TransformName(cv->FTransformation)));
        SetCell(ConditionalGrid, i, 3, Q(FormatGeneral(4, cv->FWeight)));
    }
    ResponseGrid->setRowCount(m.ResponseVars.Count());
    for (int i = 0; i < m.ResponseVars.Count(); ++i) {
        const TResponseVar* rv = m.ResponseVars[i];
        SetCell(ResponseGrid, i, 0, rv->Variable() ? Q(rv->Variable()->DisplayName()) : QString(), false);
        SetCell(ResponseGrid, i, 1, Q(TransformName(rv->FTransformation)));
    }
    // The stepwise items are re-enabled or disabled each time the grids are refilled.
    const bool stepwise = CanPredictStepwise(m);
    StepPredictItem->setEnabled(stepwise);
    if (auto* b = toolBar_->findChild<QAction*>("StepPredictButton")) b->setEnabled(stepwise);
    for (QAction* a : toolBar_->actions())
        if (a->objectName() == "StepPredictButton") a->setEnabled(stepwise);
    Layout();
}

bool TModelChild::CheckValues(bool ask) {
    // An editor still open writes its text first.
    if (QWidget* f = QApplication::focusWidget())
        if (f != ConditionalGrid && ConditionalGrid->isAncestorOf(f)) ConditionalGrid->setFocus();
    TKernoTable* table = db_.Records();
    for (int i = 0; i < FModel->ConditionalVars.Count(); ++i) {
        // Only empty value cells matter. With ask, the first one stops the check; otherwise each
        // gets DefaultTargetText, and stays empty when there is no table.
        if (!Cell(ConditionalGrid, i, 1).isEmpty()) continue;
        if (ask) {
            ConditionalGrid->setCurrentCell(i, 1);
            Platform().ShowMessage("Please enter a values for this parameter");
            return false;
        }
        if (table) SetCell(ConditionalGrid, i, 1, Q(DefaultTargetText(*table, FModel->ConditionalVars[i]->Variable())));
    }
    return true;
}

bool TModelChild::RefuseBadCells() {
    const TKernoModel& m = *FModel;
    const auto refuse = [this](int row, int col, const std::string& why) {
        ConditionalGrid->setCurrentCell(row, col);
        ConditionalGrid->setFocus();
        Platform().ShowMessage(why);
        return true;
    };
    // Rows are checked in order and the first bad cell stops the check, so only one message is
    // shown.
    for (int i = 0; i < m.ConditionalVars.Count(); ++i) {
        const TConditionalVar* cv = m.ConditionalVars[i];
        const TVariable* v = cv->Variable();
        const std::string name = v ? v->Name() : std::string("this variable");
        const std::string value = S(Cell(ConditionalGrid, i, 1));
        // The value is checked only when the row has an FValue and the cell is not empty.
        if (cv->FValue && !value.empty() && !cv->FValue->Parent()->CheckValue(value))
            return refuse(i, 1, "\"" + value + "\" is not a correct value for " + name + ", please change it");
        const std::string weight = S(Cell(ConditionalGrid, i, 3));
        // The weight is checked on every row, even one whose value passed.
        if (!ParseNumber(weight))
            return refuse(i, 3, "The weight of " + name + ", \"" + weight + "\", is not a correct number, please change it");
    }
    return false;
}

bool TModelChild::ApplyToModel() {
    // Validation comes before any write, so a refused cell leaves both the copy and the database
    // model unchanged.
    if (RefuseBadCells()) return false;
    TKernoModel& m = *FModel;
    TKernoTable* table = db_.Records();
    for (int i = 0; i < m.ConditionalVars.Count(); ++i) {
        TConditionalVar* cv = m.ConditionalVars[i];
        const QString value = Cell(ConditionalGrid, i, 1);
        if (cv->FValue) cv->FValue->SetAsString(S(value));
        if (table && cv->Variable()) {
            // An out-of-range value only brings a message, one per value, and is still applied.
            const std::string w = OutOfRangeWarning(cv->Variable()->Name(), S(value),
                                                    VariableDataRange(*table, cv->Variable()));
            if (!w.empty()) Platform().ShowMessage(w);
        }
        cv->FTransformation = TransformFromName(S(Cell(ConditionalGrid, i, 2)));
        // A weight that does not parse keeps the old weight; RefuseBadCells has already refused
        // that case.
        if (const auto w = ParseNumber(S(Cell(ConditionalGrid, i, 3)))) cv->FWeight = *w;
        // FOriginalCondVars is kept in step only for the rows it has.
        if (i < m.FOriginalCondVars.Count()) m.FOriginalCondVars[i]->Assign(*cv);
    }
    for (int i = 0; i < m.ResponseVars.Count(); ++i)
        m.ResponseVars[i]->FTransformation = TransformFromName(S(Cell(ResponseGrid, i, 1)));
    m.SetTitle(S(ProblemEdit->text()));
    // The edited copy goes into the database model with its title, is marked as a changed
    // selection, and then Wap is called on it.
    TKernoModel& current = *db_.Model();
    current.Assign(m);
    current.SetTitle(m.Title());
    current.SetChangedselection(true);
    current.Wap();
    return true;
}

void TModelChild::PredictClick() {
    // Values are asked for first; a refusal at either step stops before the command runs.
    if (!CheckValues(true) || !ApplyToModel()) return;
    Run(commands_.Predict);
}

void TModelChild::PredictionPlotsClick() {
    if (!CheckValues(true) || !ApplyToModel()) return;
    Run(commands_.PredictionPlots);
}

void TModelChild::StepwisePredictClick() {
    // The stepwise search starts from the values as typed.
    if (!CanPredictStepwise(*FModel) || !CheckValues(true) || !ApplyToModel()) return;
    Run(commands_.StepwisePredict);
}

void TModelChild::CrossValidationClick() {
    // Empty values get defaults instead of being asked for, and this call never returns false, so
    // its result is not needed.
    CheckValues(false);
    if (!ApplyToModel()) return;
    Run(commands_.CrossValidationPlots);
}

void TModelChild::OptimizeClick() {
    CheckValues(false);
    if (!ApplyToModel()) return;
    // ApplyToModel has already written the edits into the database model, so the refusal and
    // HasPrediction checks see them.
    if (const std::string why = OptimizeRefusal(*db_.Model()); !why.empty()) {
        Platform().ShowMessage(why);
        return;
    }
    if (!db_.Model()->HasPrediction()) return;
    Run(commands_.Optimize);
    // The optimizer's results are taken back into the copy, but the title the window had is kept.
    const std::string title = FModel->Title();
    TakeModel();
    FModel->SetTitle(title);
    FormShow();
}

void TModelChild::OptionsClick() {
    Run(commands_.Options);
    // Only the options are copied back; the grids and any edits not yet applied stay as they are.
    FModel->AssignOptions(*db_.Model());
}

void TModelChild::ChangeModelClick() {
    // The variables may have changed, so the copy and the grids are rebuilt.
    Run(commands_.ChangeModel);
    TakeModel();
    FormShow();
}

void TModelChild::NewModelClick() {
    // No CheckValues here: empty value cells pass, since RefuseBadCells skips them, though weights
    // are still checked.
    if (!ApplyToModel()) return;
    Run(commands_.NewModel);
}

void TModelChild::OpenClick() {
    CheckValues(false);
    if (!ApplyToModel()) return;
    Run(commands_.Open);
}

void TModelChild::SaveClick() {
    CheckValues(false);
    if (!ApplyToModel()) return;
    Run(commands_.Save);
}

void TModelChild::PlotRelationsClick() {
    CheckValues(false);
    if (!ApplyToModel()) return;
    Run(commands_.PlotRelations);
}

// The window title is the help key.
void TModelChild::HelpClick() { ShowHelpKey(windowTitle()); }

bool TModelChild::event(QEvent* event) {
    // Accepting ShortcutOverride for a plain F1 makes Qt deliver it as a key press instead of
    // firing another F1 shortcut; keyPressEvent then triggers HelpItem.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        event->accept();
        return true;
    }
    return TMyChild::event(event);
}

void TModelChild::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        HelpItem->trigger();
        return;
    }
    TMyChild::keyPressEvent(event);
}

namespace {
// The grid whose cell the user is on: the one with the focus, else the
// conditional grid.
QTableWidget* CurrentGridOf(QTableWidget* conditional, QTableWidget* response) {
    QWidget* f = QApplication::focusWidget();
    // An open cell editor is a descendant of its grid, so isAncestorOf picks the response grid
    // while a cell there is being edited.
    return f && (f == response || response->isAncestorOf(f)) ? response : conditional;
}
}  // namespace

void TModelChild::CopyClick() {
    // Selected text in one of this window's line edits, a cell editor or the name edit, takes
    // priority over the cell selection.
    if (auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget()); e && isAncestorOf(e) && e->hasSelectedText()) {
        e->copy();
        return;
    }
    // Without a selection in an editor: the cells the user selected.
    QTableWidget* grid = CurrentGridOf(ConditionalGrid, ResponseGrid);
    QString text;
    // Each selected row becomes its cells joined by tabs plus a newline; for example, cells A and
    // B on one row give "A\tB\n".
    for (const QTableWidgetSelectionRange& r : grid->selectedRanges())
        for (int row = r.topRow(); row <= r.bottomRow(); ++row) {
            QStringList cells;
            for (int col = r.leftColumn(); col <= r.rightColumn(); ++col) cells << Cell(grid, row, col);
            text += cells.join('\t') + '\n';
        }
    // With nothing selected, the current cell's text is copied untrimmed.
    if (text.isEmpty() && grid->currentItem()) text = grid->currentItem()->text();
    if (!text.isEmpty()) Platform().SetClipboardText(S(text));
}

void TModelChild::PasteClick() {
    const QString text = QString::fromStdString(Platform().ClipboardText()).trimmed();
    // A read-only edit such as FilterEdit falls through to the grids.
    if (auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget()); e && isAncestorOf(e) && !e->isReadOnly()) {
        e->insert(text);
        return;
    }
    // Into the cell the user is on, as typing there would; its editor, when
    // open, would otherwise write its own text back over it.
    QTableWidget* grid = CurrentGridOf(ConditionalGrid, ResponseGrid);
    const int row = grid->currentRow(), col = grid->currentColumn();
    // Nothing is pasted into column 0, without a current cell, or with text of several lines;
    // because the text was trimmed, a copied "5\n" pastes as "5".
    if (row < 0 || col <= 0 || text.contains('\n')) return;
    // indexWidget returns the editor open on the current cell, or null when none is open.
    QWidget* editor = grid->indexWidget(grid->currentIndex());
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(text);
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        combo->setCurrentText(text);
        return;
    }
    // With no editor open, the cell's item is replaced and the copy is marked as a changed
    // selection.
    SetCell(grid, row, col, text);
    FModel->SetChangedselection(true);
}

void TModelChild::resizeEvent(QResizeEvent* event) {
    TMyChild::resizeEvent(event);
    Layout();
}

// Places children by hand from the window size and the line-edit height eh; for example, h=600 and
// eh=20 give gridH = max(40, 300-65) = 235, filterY = 600-55 = 545 and problemY = 570.
void TModelChild::Layout() {
    const int w = width(), h = height();
    const int top = toolBar_->sizeHint().height();
    toolBar_->setGeometry(0, 0, w, top);
    const int eh = FilterEdit->sizeHint().height();
    // At least two edit heights, so a very small window keeps visible grids.
    const int gridH = std::max(eh * 2, static_cast<int>(h / 2 - 3.25 * eh));
    ConditionalGrid->setGeometry(0, top, w, gridH);
    ResponseGrid->setGeometry(0, top + gridH, w, gridH);
    const int filterY = static_cast<int>(h - 2.75 * eh);
    const int labelW = 90;
    if (auto* l = findChild<QLabel*>("FilterLabel")) l->setGeometry(4, filterY, labelW, eh);
    FilterEdit->setGeometry(labelW + 8, filterY, w - labelW - 12, eh);
    const int problemY = static_cast<int>(filterY + 1.25 * eh);
    if (auto* l = findChild<QLabel*>("ProblemLabel")) l->setGeometry(4, problemY, labelW, eh);
    ProblemEdit->setGeometry(labelW + 8, problemY, w - labelW - 12, eh);
    // Columns share the width evenly; with w=800 each conditional column is 199 wide and each
    // response column 398.
    for (int c = 0; c < 4; ++c) ConditionalGrid->setColumnWidth(c, w / 4 - 1);
    for (int c = 0; c < 2; ++c) ResponseGrid->setColumnWidth(c, w / 2 - 2);
}

TModelCellDelegate::TModelCellDelegate(TModelChild* window, QTableWidget* grid)
    : QStyledItemDelegate(grid), window_(window), grid_(grid) {}

QWidget* TModelCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    // The transformation column is 2 in the conditional grid and 1 in the response grid.
    const bool conditional = grid_ == window_->ConditionalGrid;
    const int transformColumn = conditional ? 2 : 1;
    if (index.column() == transformColumn) {
        auto* combo = new QComboBox(parent);
        // Lists each TKerTransform from 0 up to, but not including, trLast.
        for (int t = 0; t < static_cast<int>(trLast); ++t) combo->addItem(Q(TransformName(static_cast<TKerTransform>(t))));
        return combo;
    }
    // A null editor means no in-place editing: names, and response cells other than the
    // transformation.
    if (!conditional || index.column() == 0) return nullptr;
    // The row check excludes the empty placeholder row FormShow keeps when there are no
    // conditional variables.
    if (index.column() == 1 && index.row() < window_->TheModel().ConditionalVars.Count()) {
        const TVariable* v = window_->TheModel().ConditionalVars[index.row()]->Variable();
        if (HasCategoryEditor(v)) {
            auto* combo = new QComboBox(parent);
            // Editable, so a value outside the category list can still be typed.
            combo->setEditable(true);
            for (int i = 0; i < v->Categories()->Count(); ++i) combo->addItem(Q(v->Categories()->Text(i)));
            return combo;
        }
    }
    // Other cells, such as values without categories and weights, get the default editor.
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void TModelCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // Selects the matching item; in an editable combo, text outside the list is set as typed.
        combo->setCurrentText(index.data().toString());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TModelCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    QString text;
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        text = combo->currentText();
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
        text = line->text();
    else
        return QStyledItemDelegate::setModelData(editor, model, index);
    model->setData(index, text);
    // The text goes into every selected row of the column.
    for (const QModelIndex& i : grid_->selectionModel()->selectedIndexes())
        if (i.column() == index.column()) model->setData(i, text);
    // The mark is set on every commit, even when the text did not change.
    window_->TheModel().SetChangedselection(true);
}

}  // namespace kerno
