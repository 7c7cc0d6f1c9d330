/*
 * Turns the substance page into a page for a mixture. The one-substance tab is swapped for a table
 * whose rows each hold a substance and its concentration, and the base page's substance list and
 * concentration field move into the table as in-place editors. Each row keeps its substance id,
 * its concentration and any typed peak toxic units in the cells' user data. From these and the
 * shared exposure scheme come the row's toxic units and the mixture totals. Checking validates
 * every row and builds the mixture model through the database; reading a model file fills the
 * table back and keeps that model until any choice changes.
 */
#include "domain_app/MultSubst.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/NumEdit.h"
#include "app/QtPlatform.h"
#include "cbr/KerModel.h"
#include "cbr/KerModelVar.h"
#include "core/KerStr.h"
#include "core/KerTable.h"
#include "domain/AquCombine.h"
#include "domain/AquExposure.h"
#include "domain_app/NewSubst.h"

namespace aquarix {

using kerno::Platform;
using kerno::QStr;
using kerno::StdStr;

namespace {

QString ConcentrationHeader() { return "Concentration (" + kerno::QStr(ConcentrationUnit()) + ")"; }

// A cell's text as the user typed it, when its comma may separate thousands.
constexpr int TypedCommaRole = Qt::UserRole + 1;

// A number of a cell, missing when the cell holds none.
double CellNumber(const QString& text) {
    // Blank text and any text ReadTypedNumber cannot read both count as no number, so callers test
    // for the missing value instead of catching.
    if (text.trimmed().isEmpty()) return kerno::MissingFloat();
    try {
        return ReadTypedNumber(StdStr(text.trimmed()), kerno::MissingFloat());
    } catch (const std::exception&) {
        return kerno::MissingFloat();
    }
}

QString NumberText(double v) { return QStr(kerno::FormatGeneral(4, v)); }

void ShowEditorOverCell(QTableWidget* grid, QWidget* editor, int row, int column) {
    // visualRect is in viewport coordinates, which fits because the editors are children of the
    // grid's viewport.
    editor->setGeometry(grid->visualRect(grid->model()->index(row, column)));
    editor->show();
    editor->raise();
    editor->setFocus();
}

}  // namespace

TMultSubstDialog::TMultSubstDialog(TAquarix& aDb, QWidget* parent) : TSubstDialog(aDb, parent) {
    setWindowTitle("Effect of multiple substances");
    {
        // Blocked so that clearing the field does not run the base's concentration handler.
        const QSignalBlocker block(ConcEdit);
        ConcEdit->clear();
    }
    db.SetisMultiple(true);

    // Only the features a mixture has in common stay; hidden rows keep the
    // positions the page's lists are read by.
    for (int row = 0; row < wh_Count; ++row) WeighCheckList->item(row)->setHidden(!Features[row].InMixture);
    for (int row = 0; row < sel_Count; ++row) SelectCheckList->item(row)->setHidden(!Features[row].InMixture);
    // By default the weighing features up to the mode of action are checked, and of the selections
    // only the nearby toxic unit.
    for (int row = 0; row < wh_Count; ++row) SetCheck(WeighCheckList, row, row <= wh_Mode_of_action);
    for (int row = 0; row < sel_Count; ++row) SetCheck(SelectCheckList, row, row == sel_Nearby_toxic_unit);
    {
        // updating_ keeps the page's handlers from reacting to this change. The earlier value is
        // put back rather than false, so a change made while already updating stays guarded.
        const bool was = updating_;
        updating_ = true;
        HydrologyCombo->setCurrentIndex(0);
        updating_ = was;
    }
    SetExposureItems(ExposureItems(true));

    // The table must exist before FillSubstanceList and ShowModelSettings run: the first filters
    // by the table's rows, and the second returns early without the table.
    BuildTablePage();
    FillSubstanceList(1);
    ShowModelSettings();
    WatchInput(PageControl);

    // Any other choice on the page makes a model read from a file outdated.
    auto changed = [this] { hasLoaded = false; };
    connect(WeighCheckList, &QListWidget::itemChanged, this, changed);
    connect(SelectCheckList, &QListWidget::itemChanged, this, changed);
    for (auto* combo : {EffectKindCombo, EffectCombo, ExposureCombo, HydrologyCombo})
        connect(combo, &QComboBox::currentIndexChanged, this, changed);
}

void TMultSubstDialog::BuildTablePage() {
    QWidget* single = PageControl->widget(0);
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    CasLabel = new QLabel(
        "Enter a combination of substances and concentrations in the table (the type is the substances' common "
        "type, Combined when they differ; a type other than Combined takes only substances of that type)", page);
    CasLabel->setWordWrap(true);
    grid->addWidget(CasLabel, 0, 0, 1, 4);
    grid->addWidget(new QLabel("Type of substances:", page), 1, 0);
    TypeSubCombo = new QComboBox(page);
    // The type combo lists the categories of the substance-type variable and starts with none
    // chosen, so no type filters the list until one is set.
    if (db.VarTypeSub() && db.VarTypeSub()->Categories())
        for (int i = 0; i < db.VarTypeSub()->Categories()->Count(); ++i)
            TypeSubCombo->addItem(QStr(db.VarTypeSub()->Categories()->Text(i)));
    TypeSubCombo->setCurrentIndex(-1);
    grid->addWidget(TypeSubCombo, 1, 1);

    SubsGrid = new QTableWidget(0, col_Count, page);
    SubsGrid->setHorizontalHeaderLabels(
        {"Substance", "CAS code", "Type", "MOA", ConcentrationHeader(), "Peak", "TWA7", "TWA21"});
    const char* const headerTips[] = {nullptr,
                                      nullptr,
                                      nullptr,
                                      "Mode of action",
                                      nullptr,
                                      "Peak concentration (toxic units)",
                                      "Highest 7-day time-weighted average (toxic units)",
                                      "Highest 21-day time-weighted average (toxic units)"};
    // Tips are indexed by column, and a null entry leaves that header without a tip. The
    // concentration tip is set on its own because it carries the unit.
    for (int c = 0; c < col_Count; ++c)
        if (headerTips[c]) SubsGrid->horizontalHeaderItem(c)->setToolTip(QString::fromUtf8(headerTips[c]));
    SubsGrid->horizontalHeaderItem(col_Concentration)
        ->setToolTip("Concentration per application (" + kerno::QStr(ConcentrationUnit()) + ")");
    SubsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SubsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    SubsGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    SubsGrid->verticalHeader()->setDefaultSectionSize(CasCombo->sizeHint().height());
    // One row for each record of the case base, and at least one; AddNewSubstance adds a row for
    // each substance it creates.
    SubsGrid->setRowCount(std::max(1, static_cast<int>(db.CaseVars1()->UniqueRecIDs().Count())));
    for (int row = 0; row < SubsGrid->rowCount(); ++row) InitRow(row);
    const int digits = SubsGrid->fontMetrics().horizontalAdvance("0.000000");
    SubsGrid->setColumnWidth(col_Substance, SubsGrid->fontMetrics().horizontalAdvance("Chlorpyrifos-methylxx") + 20);
    SubsGrid->setColumnWidth(col_CAS, SubsGrid->fontMetrics().horizontalAdvance("0000000-00-0") + 12);
    SubsGrid->setColumnWidth(col_Type, SubsGrid->fontMetrics().horizontalAdvance("Insecticide") + 12);
    SubsGrid->setColumnWidth(col_Concentration, SubsGrid->fontMetrics().horizontalAdvance(ConcentrationHeader()) + 24);
    for (int c = col_Peak; c <= col_TWA21; ++c) SubsGrid->setColumnWidth(c, digits);
    // The mode of action takes the room left; its full text is in the tooltip.
    SubsGrid->horizontalHeader()->setSectionResizeMode(col_MOA, QHeaderView::Stretch);
    grid->addWidget(SubsGrid, 2, 0, 1, 3);

    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel("New substance", page));
    // The base's handlers are cut, so these buttons act on the table's current row through the
    // handlers connected below.
    for (auto* b : {AddNewButton, EditButton, DeleteButton}) {
        disconnect(b, nullptr, this, nullptr);
        side->addWidget(b);
    }
    side->addStretch(1);
    grid->addLayout(side, 2, 3);
    EditButton->setEnabled(false);
    DeleteButton->setEnabled(false);

    grid->addWidget(new QLabel("Exposure type:", page), 3, 0);
    grid->addWidget(ExpTypeCombo, 3, 1);
    grid->addWidget(IntervalLabel, 4, 0);
    grid->addWidget(IntervalEdit, 4, 1);
    grid->addWidget(ResetButton, 4, 3, Qt::AlignRight);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);

    // The substance list and the concentration field become the table's
    // in-place editors; the rest of the one-substance page stays out of sight.
    CasCombo->setParent(SubsGrid->viewport());
    CasCombo->setMinimumContentsLength(0);
    CasCombo->setPlaceholderText("choose a substance");
    CasCombo->view()->setMinimumWidth(SubsGrid->columnWidth(col_Substance) + 60);
    ConcEdit->setParent(SubsGrid->viewport());
    ConcEdit->setAlignment(Qt::AlignRight);
    CasCombo->hide();
    ConcEdit->hide();
    // The grid and both editors are filtered for Enter and Escape; see eventFilter.
    for (QObject* o : {static_cast<QObject*>(SubsGrid), static_cast<QObject*>(CasCombo),
                       static_cast<QObject*>(ConcEdit)})
        o->installEventFilter(this);
    const int index = PageControl->indexOf(single);
    PageControl->removeTab(index);
    // removeTab does not delete the page. Reparenting keeps the one-substance widgets alive and
    // hidden, owned by the dialog.
    single->setParent(this);
    single->hide();
    PageControl->insertTab(index, page, "Experiment features");
    PageControl->setCurrentIndex(index);

    connect(AddNewButton, &QPushButton::clicked, this, [this] { AddNewSubstance(); });
    connect(EditButton, &QPushButton::clicked, this, [this] { EditRowSubstance(); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteRowSubstance(); });
    connect(SubsGrid, &QTableWidget::cellClicked, this, [this](int row, int column) { CellClicked(row, column); });
    // Keyboard moves open the editor just as clicks do; the lambda takes only the new row and
    // column.
    connect(SubsGrid, &QTableWidget::currentCellChanged, this,
            [this](int row, int column) { CellClicked(row, column); });
    // The editors sit at fixed viewport positions, so scrolling would leave them over the wrong
    // cell; they are hidden instead.
    connect(SubsGrid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { HideEditors(); });
    connect(SubsGrid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { HideEditors(); });
    connect(TypeSubCombo, &QComboBox::currentIndexChanged, this, [this] { TypeChanged(); });
}

void TMultSubstDialog::InitRow(int row) {
    for (int c = 0; c < col_Count; ++c) {
        auto* item = new QTableWidgetItem;
        // Every cell gets an item, so later code reads item(row, c) without null checks. From the
        // concentration column on, cells hold numbers and are right-aligned.
        if (c >= col_Concentration) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        SubsGrid->setItem(row, c, item);
    }
}

std::int32_t TMultSubstDialog::RowSubstance(int row) const {
    // Id 0 marks an empty row. A row out of range, or a cell without user data, also reads as 0.
    if (row < 0 || row >= SubsGrid->rowCount() || !SubsGrid->item(row, col_Substance)) return 0;
    return SubsGrid->item(row, col_Substance)->data(Qt::UserRole).toInt();
}

QString TMultSubstDialog::SubstanceText(std::int32_t id, kerno::TVariable* v) const {
    std::string s;
    // A null variable or a failed lookup gives empty text; SubstanceNumber gives the missing value
    // in the same cases.
    if (!v || !db.CaseVars1()->GetAsString(id, v, s, false)) return {};
    return QStr(s);
}

double TMultSubstDialog::SubstanceNumber(std::int32_t id, kerno::TVariable* v) const {
    double x = kerno::MissingFloat();
    if (!v || !db.CaseVars1()->GetAsDouble(id, v, x)) return kerno::MissingFloat();
    return x;
}

void TMultSubstDialog::PlaceSubstance(int row, std::int32_t id) {
    if (row < 0 || row >= SubsGrid->rowCount()) return;
    SubsGrid->item(row, col_Substance)->setData(Qt::UserRole, id);
    FillRow(row);
    // A new substance may lack a half-life, and FollowDissipation must see that before repeated
    // applications stay allowed.
    FollowDissipation();
    hasLoaded = false;
}

void TMultSubstDialog::EmptyRow(int row) {
    SubsGrid->item(row, col_Substance)->setData(Qt::UserRole, 0);
    for (int c = 0; c < col_Count; ++c) SubsGrid->item(row, c)->setText({});
    // Only the concentration and peak cells have stored numbers; the average columns hold text
    // only.
    for (int c : {col_Concentration, col_Peak}) SubsGrid->item(row, c)->setData(Qt::UserRole, {});
}

void TMultSubstDialog::FillRow(int row) {
    const std::int32_t id = RowSubstance(row);
    if (id == 0) {
        EmptyRow(row);
        UpdateTotals();
        return;
    }
    // Only substances the user added may be deleted.
    DeleteButton->setEnabled(db.IsAddedSubst(id));
    EditButton->setEnabled(true);
    // HC50 and DT50 hold the values of the last row filled, and the database's current HC50
    // follows them.
    HC50 = SubstanceNumber(id, db.VarHC50());
    DT50 = SubstanceNumber(id, db.VarDT50());
    db.SetCurrentHC50(HC50);
    SubsGrid->item(row, col_Substance)->setText(SubstanceText(id, db.VarFullName()));
    SubsGrid->item(row, col_CAS)->setText(SubstanceText(id, db.VarCas()));
    SubsGrid->item(row, col_Type)->setText(SubstanceText(id, db.VarTypeSub()));
    SubsGrid->item(row, col_MOA)->setText(SubstanceText(id, db.VarModeofAction()));
    for (int c : {col_Substance, col_MOA}) SubsGrid->item(row, c)->setToolTip(SubsGrid->item(row, c)->text());
    // Unless Combined is chosen, the type combo follows the type the filled rows share.
    if (TypeSubCombo->currentText() != CombinedType) SetType(CommonType());
    // Peak toxic units typed earlier give way to those of the concentration.
    SubsGrid->item(row, col_Peak)->setData(Qt::UserRole, {});
    if (!kerno::IsMissingFloat(StoredNumber(row, col_Concentration))) ComputeRowToxicUnits(row);
    UpdateTotals();
}

double TMultSubstDialog::StoredNumber(int row, int column) const {
    const QVariant v = SubsGrid->item(row, column)->data(Qt::UserRole);
    // A cell never stored and a cell stored as missing both give the missing value, because Store
    // writes missing as an empty QVariant.
    return v.isValid() ? v.toDouble() : kerno::MissingFloat();
}

void TMultSubstDialog::Store(int row, int column, double value) {
    SubsGrid->item(row, column)->setData(Qt::UserRole, kerno::IsMissingFloat(value) ? QVariant() : QVariant(value));
}

// One line, whatever the kind, since all substances share the scheme.
std::vector<TReportItem> TMultSubstDialog::ReportExposure(TToxicUnitKind) const {
    return {{"Scheme", SchemeText(Scheme(), false)}};
}

TExposureScheme TMultSubstDialog::Scheme() const {
    TExposureScheme scheme;
    scheme.Kind = ExposureItem().Kind;
    scheme.NApplications = ExposureItem().NApplications;
    const double interval = CellNumber(IntervalEdit->text());
    // A blank or unreadable interval becomes 0.
    scheme.Interval = kerno::IsMissingFloat(interval) ? 0 : interval;
    return scheme;
}

TMixtureInput TMultSubstDialog::RowInput(int row) const {
    const std::int32_t id = RowSubstance(row);
    auto text = [&](int column) { return StdStr(SubsGrid->item(row, column)->text()); };
    // The concentration goes in twice: as the number read and as the text typed.
    return {text(col_Substance), text(col_CAS), text(col_Type), text(col_MOA),
            SubstanceNumber(id, db.VarHC50()), SubstanceNumber(id, db.VarDT50()),
            StoredNumber(row, col_Concentration), text(col_Concentration), StoredNumber(row, col_Peak)};
}

std::vector<TMixtureInput> TMultSubstDialog::Inputs() const {
    std::vector<TMixtureInput> inputs;
    for (int row = 0; row < SubsGrid->rowCount(); ++row)
        if (RowSubstance(row) != 0) inputs.push_back(RowInput(row));
    return inputs;
}

void TMultSubstDialog::TypedInRow(int row, int column) {
    const std::int32_t id = RowSubstance(row);
    if (id == 0) return;
    const double typed = CellNumber(SubsGrid->item(row, column)->text());
    // A peak typed in toxic units sets the concentration from the substance's HC50 through
    // ConcentrationOfPeak. Both the peak and HC50 must be numbers, with HC50 above 1e-30.
    // Otherwise the concentration and the peak are stored as missing and the concentration cell is
    // emptied.
    if (column == col_Peak) {
        const double hc50 = SubstanceNumber(id, db.VarHC50());
        const bool known = !kerno::IsMissingFloat(typed) && !kerno::IsMissingFloat(hc50) && hc50 > 1e-30;
        const double conc = known ? ConcentrationOfPeak(hc50, typed) : kerno::MissingFloat();
        Store(row, col_Concentration, conc);
        Store(row, col_Peak, known ? typed : kerno::MissingFloat());
        SubsGrid->item(row, col_Concentration)->setText(known ? NumberText(conc) : QString());
    } else {
        // A typed concentration drops any typed peak, so the peak is computed from the
        // concentration again.
        Store(row, col_Concentration, typed);
        Store(row, col_Peak, kerno::MissingFloat());
    }
    ComputeRowToxicUnits(row);
}

void TMultSubstDialog::ComputeRowToxicUnits(int row) {
    if (RowSubstance(row) == 0) return;
    const TMixtureInput input = RowInput(row);
    const bool typedPeak = !kerno::IsMissingFloat(input.TypedPeak);
    // A typed peak keeps its cell; only the computed columns are cleared, so a failed computation
    // leaves them empty.
    for (int c = col_Peak; c <= col_TWA21; ++c)
        if (c != col_Peak || !typedPeak) SubsGrid->item(row, c)->setText({});
    try {
        const TToxicUnits tu = MixtureInputUnits(input, Scheme());
        if (!typedPeak) SubsGrid->item(row, col_Peak)->setText(NumberText(tu.Peak));
        SubsGrid->item(row, col_TWA7)->setText(NumberText(tu.TWA7));
        SubsGrid->item(row, col_TWA21)->setText(NumberText(tu.TWA21));
        // ntimes takes the application count of the last row computed.
        ntimes = tu.NApplications;
    } catch (const std::exception&) {
        // An exposure the functions refuse leaves the toxic units empty.
    }
}

TMixtureToxicUnits TMultSubstDialog::MixtureUnits(TToxicUnitKind kind) const {
    return MixtureToxicUnits(Inputs(), Scheme(), kind);
}

void TMultSubstDialog::UpdateTotals() {
    // Total k is taken for the toxic-unit kind with value k, so this array's order must match the
    // order of the kinds. A kind that cannot be computed leaves its total missing.
    double* totals[] = {&peakTU, &twa7TU, &twa21TU};
    for (int k = 0; k < 3; ++k) {
        try {
            *totals[k] = MixtureUnits(static_cast<TToxicUnitKind>(k)).Total;
        } catch (const std::exception&) {
            *totals[k] = kerno::MissingFloat();
        }
    }
}

// Repeated applications need every substance's dissipation.
void TMultSubstDialog::FollowDissipation() {
    bool all = true;
    for (int row = 0; row < SubsGrid->rowCount(); ++row) {
        const std::int32_t id = RowSubstance(row);
        if (id != 0 && kerno::IsMissingFloat(SubstanceNumber(id, db.VarDT50()))) all = false;
    }
    // A single filled row without a half-life forces the first exposure type and locks the choice;
    // an empty table leaves it free.
    if (!all) ExpTypeCombo->setCurrentIndex(0);
    ExpTypeCombo->setEnabled(all);
}

void TMultSubstDialog::RefillRows() {
    for (int row = 0; row < SubsGrid->rowCount(); ++row)
        if (RowSubstance(row) != 0) FillRow(row);
    UpdateTotals();
}

QString TMultSubstDialog::CommonType() const {
    std::vector<std::string> types;
    for (int row = 0; row < SubsGrid->rowCount(); ++row)
        if (RowSubstance(row) != 0) types.push_back(StdStr(SubsGrid->item(row, col_Type)->text()));
    return QStr(CommonSubstanceType(types));
}

void TMultSubstDialog::SetType(const QString& type) {
    const bool was = typeUpdating_;
    typeUpdating_ = true;
    // findText gives -1 for an empty or unknown type, which leaves no type chosen. typeUpdating_
    // keeps TypeChanged from taking this as the user's choice.
    TypeSubCombo->setCurrentIndex(TypeSubCombo->findText(type));
    typeUpdating_ = was;
}

void TMultSubstDialog::TypeChanged() {
    if (typeUpdating_) return;
    hasLoaded = false;
    HideEditors();
    const QString chosen = TypeSubCombo->currentText();
    const QString common = CommonType();
    // There is nothing to settle when the rows share no type, when the choice already matches, or
    // when Combined is chosen, since Combined takes any substance.
    if (common.isEmpty() || common == chosen || chosen == CombinedType) return;
    if (Platform().AskYesNo("Warning",
                            "Warning: changing the type of substance requires resetting the table, Continue?") ==
        kerno::TDialogAnswer::Yes) {
        // Yes empties the table and keeps the new type; No puts the combo back to the table's
        // type.
        Reset();
        SetType(chosen);
    } else {
        SetType(common);
    }
}

void TMultSubstDialog::HideEditors() {
    // The flags are cleared first, so signals caused by the hiding find no edit in progress.
    // SubstanceChanged then ignores the list, and ConcentrationChanged only refills the rows.
    listEditing_ = concEditing_ = false;
    // Hiding the focused editor would pass the focus on and the grid would
    // take that as a move to the next cell.
    QWidget* focused = QApplication::focusWidget();
    if (focused && (focused == CasCombo || focused == ConcEdit || CasCombo->isAncestorOf(focused)))
        SubsGrid->setFocus();
    CasCombo->hide();
    ConcEdit->hide();
}

void TMultSubstDialog::CellClicked(int row, int column) {
    // Any click ends the edit in progress before a new one opens. A negative row or column comes
    // from a cleared current cell.
    HideEditors();
    if (row < 0 || column < 0) return;
    const std::int32_t id = RowSubstance(row);
    DeleteButton->setEnabled(id != 0 && db.IsAddedSubst(id));
    EditButton->setEnabled(id != 0);
    editRow_ = row;
    editCol_ = column;
    if (column == col_Substance || column == col_CAS) {
        // The CAS column gets the list in mode 2 and the substance column in mode 1. The row's
        // substance is preselected with signals blocked, so preselecting places nothing.
        FillSubstanceList(column == col_CAS ? 2 : 1);
        {
            const QSignalBlocker block(CasCombo);
            CasCombo->setCurrentIndex(id != 0 ? CasCombo->findData(id) : -1);
        }
        listEditing_ = true;
        ShowEditorOverCell(SubsGrid, CasCombo, row, column);
    } else if (column == col_Concentration || column == col_Peak) {
        {
            const QSignalBlocker block(ConcEdit);
            ConcEdit->setText(SubsGrid->item(row, column)->text());
        }
        // Both cells are saved, at index 0 for the concentration and 1 for the peak, because
        // typing in either one rewrites the other.
        for (int c : {col_Concentration, col_Peak}) {
            editStart_[c - col_Concentration].Text = SubsGrid->item(row, c)->text();
            editStart_[c - col_Concentration].Value = SubsGrid->item(row, c)->data(Qt::UserRole);
        }
        concEditing_ = true;
        ShowEditorOverCell(SubsGrid, ConcEdit, row, column);
        ConcEdit->selectAll();
    }
}

bool TMultSubstDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return TSubstDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = kerno::IsEnterKey(key);
    const bool escape = key->matches(QKeySequence::Cancel);
    if (!enter && !escape) return TSubstDialog::eventFilter(watched, event);
    // Escape on the grid itself is left to the grid.
    if (watched == SubsGrid) {
        // Enter on a cell opens its editor, as a click does.
        if (!enter) return false;
        CellClicked(SubsGrid->currentRow(), SubsGrid->currentColumn());
        return true;
    }
    // The table's editors keep Enter and Escape from the page: Enter keeps
    // what was typed, Escape brings the row back as it was before.
    if (escape && watched == ConcEdit && concEditing_) RestoreEditedRow();
    HideEditors();
    return true;
}

void TMultSubstDialog::RestoreEditedRow() {
    const int row = editRow_;
    // There is nothing to restore in a row emptied meanwhile.
    if (row < 0 || row >= SubsGrid->rowCount() || RowSubstance(row) == 0) return;
    for (int c : {col_Concentration, col_Peak}) {
        SubsGrid->item(row, c)->setText(editStart_[c - col_Concentration].Text);
        SubsGrid->item(row, c)->setData(Qt::UserRole, editStart_[c - col_Concentration].Value);
    }
    ComputeRowToxicUnits(row);
    UpdateTotals();
}

void TMultSubstDialog::SubstanceChanged() {
    // updating_ is set while the list is refilled, and placing_ while the base resets or deletes.
    // Both move the list's selection without a user choice.
    if (updating_ || placing_ || !listEditing_ || editRow_ < 0 || CasCombo->currentIndex() < 0) return;
    const int row = editRow_;
    // Read before HideEditors. Id 0 belongs to the delete entry at the top of the list, and
    // PlaceSubstance turns it into an empty row.
    const std::int32_t id = CasCombo->currentData().toInt();
    HideEditors();
    PlaceSubstance(row, id);
    // On to the concentration of the substance just chosen.
    if (id != 0) SubsGrid->setCurrentCell(row, col_Concentration);
}

void TMultSubstDialog::ConcentrationChanged() {
    // Only a real change to the edited cell is taken as typed input. Any other call refreshes
    // every row instead, as after a change made elsewhere on the page.
    if (concEditing_ && editRow_ >= 0 && RowSubstance(editRow_) != 0 &&
        SubsGrid->item(editRow_, editCol_)->text() != ConcEdit->text()) {
        QTableWidgetItem* cell = SubsGrid->item(editRow_, editCol_);
        cell->setText(ConcEdit->text());
        // The comma typed, when it may as well separate thousands, is asked
        // about before the mixture is built.
        const auto typed = kerno::AmbiguousCommaIn(ConcEdit);
        cell->setData(TypedCommaRole, typed ? QVariant(QStr(*typed)) : QVariant());
        TypedInRow(editRow_, editCol_);
        UpdateTotals();
    } else {
        RefillRows();
    }
    hasLoaded = false;
}

void TMultSubstDialog::ExposureTypeChanged() {
    TSubstDialog::ExposureTypeChanged();
    HideEditors();
    // On this page the scheme button stays hidden whatever exposure type is chosen.
    SchemeButton->hide();
}

void TMultSubstDialog::FillSubstanceList(int aMode) {
    TSubstDialog::FillSubstanceList(aMode);
    const bool was = updating_;
    updating_ = true;
    const QString type = TypeSubCombo ? TypeSubCombo->currentText() : QString();
    const bool oneType = TypeSubCombo && TypeSubCombo->currentIndex() >= 0 && type != CombinedType;
    // Walked backwards, so removing an item does not shift the ones still to visit. A substance
    // already in another row is dropped, and with one type chosen, so is every substance of
    // another type.
    for (int i = CasCombo->count() - 1; i >= 0; --i) {
        const std::int32_t id = CasCombo->itemData(i).toInt();
        bool elsewhere = false;
        // SubsGrid and TypeSubCombo are null until the table is built, and then nothing is
        // filtered by row or by type.
        for (int row = 0; SubsGrid && row < SubsGrid->rowCount() && !elsewhere; ++row)
            elsewhere = row != editRow_ && RowSubstance(row) == id;
        if (elsewhere || (oneType && SubstanceText(id, db.VarTypeSub()) != type)) CasCombo->removeItem(i);
    }
    // The delete entry, with id 0, is offered only for a row that holds a substance; an editRow_
    // of -1 reads as an empty row.
    if (SubsGrid && RowSubstance(editRow_) != 0) CasCombo->insertItem(0, DeleteRowEntry, 0);
    updating_ = was;
}

void TMultSubstDialog::ClearRows() {
    for (int row = 0; row < SubsGrid->rowCount(); ++row) EmptyRow(row);
    UpdateTotals();
}

void TMultSubstDialog::Reset() {
    HideEditors();
    // placing_ keeps the list changes made by the base's reset from placing a substance in the
    // table.
    placing_ = true;
    TSubstDialog::Reset();
    placing_ = false;
    {
        const QSignalBlocker block(ConcEdit);
        ConcEdit->clear();
    }
    ClearRows();
    editRow_ = editCol_ = -1;
    DeleteButton->setEnabled(false);
    EditButton->setEnabled(false);
    SetType({});
    // With the table empty, FollowDissipation frees the exposure type again.
    FollowDissipation();
    hasLoaded = false;
}

void TMultSubstDialog::ShowModelSettings() {
    // There is nothing to show before the table exists.
    if (!SubsGrid) return;
    HideEditors();
    ClearRows();
    editRow_ = editCol_ = -1;
    SetType({});
    FillSubstanceList(1);
    TSubstDialog::ShowModelSettings();
    // The table is filled from the model only for a mixture model with response variables;
    // otherwise the page stays empty.
    if (!db.isMultiple() || !db.MultiModel() || db.Model()->FOriginalRespVars.Empty()) return;
    const TToxicUnitKind kind = aquarix::ShowModelSettings(db).ToxicUnitKind;
    EffectKindCombo->setCurrentIndex(kind);
    // The scheme the substances share, before their rows compute their units.
    if (const std::optional<TExposureScheme>& e = db.CurrentExposure) {
        if (const int item = ExposureItemOf(ExposureList, *e); item >= 0) ExpTypeCombo->setCurrentIndex(item);
        IntervalEdit->setText(QStr(kerno::FormatExact(e->Interval)));
    }
    int row = 0;
    // Each line holds tab-separated fields: the substance name first, the peak toxic units in
    // field 1 and the concentration as entered in field 5. A name not in the list is reported and
    // skipped without using up a row, and lines past the last row are dropped.
    for (const std::string& line : db.MultiModel()->Lines()) {
        if (row >= SubsGrid->rowCount()) break;
        const QStringList fields = QStr(line).split('\t');
        const int item = CasCombo->findText(fields[0]);
        if (item < 0) {
            Platform().ShowMessage("error: substance " + StdStr(fields[0]) + " not found");
            continue;
        }
        PlaceSubstance(row, CasCombo->itemData(item).toInt());
        // The table shows the toxic units of the kind in use: only peak
        // units can be typed back; the averages come from the concentration.
        // With the scheme kept in the file the concentration as entered
        // gives every kind of toxic units again.
        const bool byConcentration = (kind != tu_Peak || db.CurrentExposure) && fields.size() > 5 &&
                                     !kerno::IsMissingFloat(CellNumber(fields[5]));
        // For example, with peak units and no scheme kept, field 1 goes into the peak cell even
        // when field 5 holds a concentration; a line without field 1 then leaves the peak cell
        // empty.
        const int column = byConcentration ? col_Concentration : col_Peak;
        SubsGrid->item(row, column)->setText(byConcentration ? fields[5] : fields.value(1));
        TypedInRow(row, column);
        ++row;
    }
    // "Combined" chosen for substances of one type stays so.
    if (!db.MultiModel()->TypeSub().empty()) SetType(QStr(db.MultiModel()->TypeSub()));
    UpdateTotals();
}

TMixtureChoice TMultSubstDialog::MixtureChoice() const {
    TMixtureChoice c;
    c.ToxicUnitKind = ChosenKind();
    // The full toxic units: the table shows them rounded.
    c.Substances = MixtureUnits(c.ToxicUnitKind).Substances;
    c.SetItems(WeightChecks(), SelectChecks());
    // Index 0 of these combos leaves the choice unset.
    if (HydrologyCombo->currentIndex() > 0) c.Hydrology = StdStr(HydrologyCombo->currentText());
    if (ExposureCombo->currentIndex() > 0) c.Exposure = StdStr(ExposureCombo->currentText());
    c.TypeSub = StdStr(TypeSubCombo->currentText());
    // Any text other than "5" gives 3 classes.
    c.NEffectClasses = EffectCombo->currentText() == "5" ? 5 : 3;
    return c;
}

void TMultSubstDialog::BuildModel() {
    // A model read from a file and unchanged since is used as loaded; only the multiple flag is
    // set again.
    if (hasLoaded) {
        db.SetisMultiple(true);
        return;
    }
    db.MultiModel()->BuildMixtureModel(MixtureChoice());
    // The scheme used for the build becomes the current exposure, which ShowModelSettings reads
    // back.
    db.CurrentExposure = Scheme();
}

TSubstDialog::TBuilt TMultSubstDialog::BuildMixtureChecked() {
    HideEditors();
    bool any = false;
    for (int row = 0; row < SubsGrid->rowCount(); ++row) {
        if (RowSubstance(row) == 0) continue;
        for (int column : {col_Concentration, col_Peak}) {
            QTableWidgetItem* cell = SubsGrid->item(row, column);
            // A comma that may separate thousands is asked about once. The mark is cleared first,
            // and the question comes only if the cell still reads as the typed text with commas
            // turned into points, so the cell is unchanged since. Giving no answer stops the check
            // at that cell.
            const QString typed = cell->data(TypedCommaRole).toString();
            if (typed.isEmpty()) continue;
            cell->setData(TypedCommaRole, {});
            QString dotted = typed;
            dotted.replace(',', '.');
            if (cell->text().trimmed() != dotted) continue;
            const auto meant = kerno::AskAmbiguousComma(StdStr(typed));
            if (!meant) {
                PageControl->setCurrentIndex(0);
                SubsGrid->setCurrentCell(row, column);
                return TBuilt::No;
            }
            cell->setText(QStr(*meant));
            TypedInRow(row, column);
            UpdateTotals();
        }
        // Each filled row needs a concentration. A row with only a typed peak got one written by
        // TypedInRow, unless HC50 was missing.
        if (SubsGrid->item(row, col_Concentration)->text().trimmed().isEmpty()) {
            PageControl->setCurrentIndex(0);
            SubsGrid->setCurrentCell(row, col_Concentration);
            Platform().ShowMessage("Error: no concentration entered in line " + std::to_string(row + 1));
            return TBuilt::No;
        }
        const double conc = StoredNumber(row, col_Concentration);
        // ConcentrationFault is asked only of a number, and its message names the line counted
        // from 1.
        if (const auto fault = kerno::IsMissingFloat(conc) ? std::nullopt : ConcentrationFault(conc, true)) {
            PageControl->setCurrentIndex(0);
            SubsGrid->setCurrentCell(row, col_Concentration);
            Platform().ShowMessage("Line " + std::to_string(row + 1) + ": " + *fault);
            return TBuilt::No;
        }
        any = true;
    }
    if (!any) {
        PageControl->setCurrentIndex(0);
        SubsGrid->setCurrentCell(0, 0);
        Platform().ShowMessage("Error: no substance entered");
        return TBuilt::No;
    }
    if (TypeSubCombo->currentIndex() < 0) {
        PageControl->setCurrentIndex(0);
        Platform().ShowMessage("Error: no type of substances chosen");
        TypeSubCombo->setFocus();
        return TBuilt::No;
    }
    // At least one of these four weighing features must be checked, unless a loaded model is used
    // as it is.
    const bool weighs = IsChecked(WeighCheckList, wh_Toxic_unit) || IsChecked(WeighCheckList, wh_Mode_of_action) ||
                        IsChecked(WeighCheckList, wh_Hydrology) || IsChecked(WeighCheckList, wh_Exposure);
    if (!hasLoaded && !weighs) {
        Platform().ShowMessage("No conditional variables selected");
        PageControl->setCurrentIndex(1);
        return TBuilt::No;
    }
    std::vector<std::string> warnings;
    try {
        kerno::TBusyCursor busy;
        BuildModel();
        warnings = CheckMixtureRange(db, *db.MultiModel());
    } catch (const std::exception& e) {
        // What the mixture model refuses comes from the table.
        Platform().ShowMessage(e.what());
        PageControl->setCurrentIndex(0);
        return TBuilt::No;
    }
    // Values outside the case base's range only warn; the caller tells OutOfRange apart from Yes.
    if (warnings.empty()) return TBuilt::Yes;
    Platform().ShowMessage(JoinWarnings(warnings));
    return TBuilt::OutOfRange;
}

bool TMultSubstDialog::CheckAndBuildModel() {
    // Alt+G reads the flag as the substance page's own check sets it.
    const TBuilt built = BuildMixtureChecked();
    outOfRange_ = built == TBuilt::OutOfRange;
    return built == TBuilt::Yes;
}

void TMultSubstDialog::FormHide() {
    // Only the move to the next step builds. A refused build keeps the page by clearing
    // WhizResult, while an out-of-range build lets it go on with the warning shown.
    if (WhizResult != kerno::wrNext) {
        TSubstDialog::FormHide();
        return;
    }
    // As on the substance page: values outside the case base's range do not
    // hold up finishing, the warning is enough.
    if (BuildMixtureChecked() == TBuilt::No) {
        WhizResult = kerno::wrNone;
        return;
    }
    if (const auto warning = GofMethodWarning(db.Model()->Opt().GofMethod)) Platform().ShowMessage(*warning);
}

QString TMultSubstDialog::HelpKeyword() const {
    // Tab text marks its mnemonic with '&', which is removed from the keyword.
    return PageControl->tabText(PageControl->currentIndex()).remove('&') + " tab (mult)";
}

void TMultSubstDialog::LoadSettings(const QString& fileName) {
    HideEditors();
    // Single-substance files are refused here.
    if (!IsMultipleFile(StdStr(fileName))) {
        Platform().ShowMessage("Error: the file contains a model with a single substance, cannot read it here");
        return;
    }
    try {
        kerno::TBusyCursor busy;
        db.ReadModelFile(StdStr(fileName), true);
    } catch (const std::exception& e) {
        Platform().ShowMessage(e.what());
        return;
    }
    ShowModelSettings();
    try {
        kerno::TBusyCursor busy;
        db.Model()->Wap();
    } catch (const std::exception& e) {
        Platform().ShowMessage(e.what());
        return;
    }
    // Set last, because ShowModelSettings places substances and each placement clears hasLoaded. A
    // failure above returns before the flag is set.
    hasLoaded = true;
}

void TMultSubstDialog::AddNewSubstance() {
    HideEditors();
    TNewSubstDialog dlg(db, 0, this);
    if (dlg.exec() != QDialog::Accepted) return;
    // A new substance gets an empty row at the end; it is not placed in that row.
    const int row = SubsGrid->rowCount();
    SubsGrid->insertRow(row);
    InitRow(row);
}

void TMultSubstDialog::EditRowSubstance() {
    HideEditors();
    const int row = SubsGrid->currentRow();
    const std::int32_t id = RowSubstance(row);
    if (id == 0) return;
    TNewSubstDialog dlg(db, id, this);
    if (dlg.exec() != QDialog::Accepted) return;
    // The record is found again by the CAS code entered, since editing may change it, and the row
    // then shows that record.
    const std::string key[] = {StdStr(dlg.EnteredCAS())};
    std::int32_t edited = id;
    db.CaseVars1()->FindFullID(key, edited);
    SubsGrid->item(row, col_Substance)->setData(Qt::UserRole, edited);
    FillRow(row);
    FollowDissipation();
    hasLoaded = false;
}

void TMultSubstDialog::DeleteRowSubstance() {
    HideEditors();
    const int row = SubsGrid->currentRow();
    const std::int32_t id = RowSubstance(row);
    if (id == 0 || !db.IsAddedSubst(id)) return;
    {
        const QSignalBlocker block(CasCombo);
        // The base's DeleteSubstance acts on the list's selection. So the unfiltered list is
        // filled and the row's substance is selected, with signals blocked so that nothing is
        // placed.
        TSubstDialog::FillSubstanceList(1);
        CasCombo->setCurrentIndex(CasCombo->findData(id));
    }
    placing_ = true;
    TSubstDialog::DeleteSubstance();
    placing_ = false;
    std::string cas;
    // A CAS code that can still be read means the deletion was not confirmed, and the row stays as
    // it was.
    if (db.CaseVars1()->GetAsString(id, db.VarCas(), cas, false)) return;  // not confirmed
    SubsGrid->item(row, col_Substance)->setData(Qt::UserRole, 0);
    FillRow(row);
    FollowDissipation();
    DeleteButton->setEnabled(false);
    EditButton->setEnabled(false);
    hasLoaded = false;
}

}  // namespace aquarix
