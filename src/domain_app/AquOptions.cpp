/*
 * Adds an "Aquarix" tab to the framework's options frame. It holds a grid with one row per feature
 * (name, default weight, default transformation) and the range-factor field. The grid never edits
 * itself: a click or Enter puts a shared line edit or combo box over the cell, and leaving that
 * editor writes its value into the same column of every selected row, but only if the user changed
 * it. FormShow fills the grid from the database's default settings, CheckFields validates its
 * texts, and FormClose with Accepted parses them into a copy of those settings and stores it. The
 * same frame serves the modal dialog and a tab page that loads when it is entered and commits when
 * it is left.
 */
#include "domain_app/AquOptions.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <set>

#include "app/NumEdit.h"
#include "app/QtPlatform.h"
#include "core/KerStr.h"
#include "core/KerTypes.h"
#include "domain/AquBase.h"
#include "domain/AquFeatures.h"
#include "platform/Platform.h"

namespace aquarix {

using kerno::QStr;
using kerno::StdStr;

namespace {

// The rows in the order the settings file keeps the defaults.
const TFeature& FeatureOfRow(int r) { return Features[SettingsOrder[r]]; }

// An entry's position is the transformation stored, so "Angular" here is
// the angular transformation of percentages.
const QStringList TransformNames = {"No transformation", "Logarithmic", "Log(x+1)",    "Log Percentage",
                                    "Inverse",           "Inverse(x+1)", "SquareRoot", "Angular"};

// Each transformation cell stores its number under this role, so the cell text is for display only
// and RowTransformation reads the number.
constexpr int TransformRole = Qt::UserRole;
// Both ranges include their limits: weights 0 to 100, the range factor 0.0001 to 100.
constexpr double WeightMin = 0, WeightMax = 100, FTuMin = 0.0001, FTuMax = 100;

// A position in the list gives its name, for example 1 gives "Logarithmic". A value outside the
// list shows as its number, so it stays visible.
QString TransformText(int t) {
    if (t >= 0 && t < TransformNames.size()) return TransformNames[t];
    // The plain angular transformation has no entry of its own.
    if (t == kerno::TrAngular) return "Angular";
    return QString::number(t);
}

QString DefaultText(double v) { return QStr(kerno::FormatGeneral(15, v)); }

// Sizes and moves the control over the grid's current cell, shows it and
// gives it the focus.
void PlaceEditorOnCell(QTableWidget* grid, QWidget* control) {
    // Uses the grid's current cell, not a passed one; the click and the Enter key both act on the
    // current cell.
    const QModelIndex index = grid->model()->index(grid->currentRow(), grid->currentColumn());
    control->setGeometry(grid->visualRect(index));
    control->show();
    control->raise();
    control->setFocus();
}

// Returns an empty string when the text is valid. The text is trimmed before parsing. With ranged
// set, "150" for a weight gives "150 is not within the valid range of 0-100".
QString NumberProblem(const QString& text, bool ranged, double min, double max) {
    const auto v = kerno::ParseNumber(StdStr(text.trimmed()));
    if (!v) return "'" + text + "' is not a valid floating point value";
    if (ranged && (*v < min || *v > max))
        return text + " is not within the valid range of " + QStr(kerno::FormatGeneral(15, min)) + "-" +
               QStr(kerno::FormatGeneral(15, max));
    return {};
}

}  // namespace

TAquOptionsFrame::TAquOptionsFrame(TAquarix* db, QWidget* parent) : TOptionsFrame(db, parent), FAquDb(db) {
    AquarixSheet = new QWidget;
    // Inserted at index 0 and made current, so the domain's page opens first.
    PageControl->insertTab(0, AquarixSheet, "Aquarix");
    PageControl->setCurrentIndex(0);
    auto* v = new QVBoxLayout(AquarixSheet);

    WeightsGrid = new QTableWidget(FeatureCount, 3, AquarixSheet);
    WeightsGrid->setHorizontalHeaderLabels({"Variable", "Default weight", "Default transformation"});
    WeightsGrid->verticalHeader()->hide();
    // No edit triggers: the cells change only through the overlay editors and WriteSelection.
    WeightsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Extended selection lets one edit reach several rows at once.
    WeightsGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    WeightsGrid->horizontalHeader()->setSectionResizeMode(WeightColumn, QHeaderView::ResizeToContents);
    WeightsGrid->horizontalHeader()->setSectionResizeMode(TransformColumn, QHeaderView::Stretch);
    // One row height serves both the section size and the fixed grid height, so the nine rows fill
    // the grid exactly.
    const int rowHeight = WeightsGrid->fontMetrics().height() + 8;
    WeightsGrid->verticalHeader()->setDefaultSectionSize(rowHeight);
    WeightsGrid->horizontalHeader()->setHighlightSections(false);
    // Exactly the nine rows: an empty grid area below them looks like rows missing.
    WeightsGrid->setFixedHeight(FeatureCount * rowHeight + WeightsGrid->horizontalHeader()->sizeHint().height() +
                                2 * WeightsGrid->frameWidth());
    WeightsGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int r = 0; r < FeatureCount; ++r) {
        auto* name = new QTableWidgetItem(FeatureOfRow(r).OptionsText);
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        WeightsGrid->setItem(r, VariableColumn, name);
        // Empty items are created for every cell, so later item() calls on these rows never return
        // null.
        WeightsGrid->setItem(r, WeightColumn, new QTableWidgetItem);
        WeightsGrid->setItem(r, TransformColumn, new QTableWidgetItem);
    }
    WeightsGrid->resizeColumnToContents(VariableColumn);
    WeightsGrid->setColumnWidth(VariableColumn, WeightsGrid->columnWidth(VariableColumn) + 24);
    v->addWidget(WeightsGrid);

    // Editors are children of the viewport, so visualRect's viewport coordinates place them
    // exactly over the cell.
    ValueEdit = new QLineEdit(WeightsGrid->viewport());
    ValueEdit->hide();
    kerno::InstallKeyFilter(ValueEdit, [this](char& Key) { NumEditKeyPress(Key); });
    // textEdited fires only for the user's typing, not for setText, so filling the editor does not
    // count as an edit.
    connect(ValueEdit, &QLineEdit::textEdited, this, [this] { FValueEdited = true; });
    kerno::OnFieldExit(ValueEdit, [this] { ValueEditExit(); });

    TransformCombo = new QComboBox(WeightsGrid->viewport());
    TransformCombo->addItems(TransformNames);
    TransformCombo->hide();
    // activated fires only for a choice the user makes, not for setCurrentIndex.
    connect(TransformCombo, &QComboBox::activated, this, [this] { FTransformEdited = true; });
    kerno::OnFieldExit(TransformCombo, [this] { TransformComboExit(); });

    // Enter in the grid or an editor edits; it must not reach the dialog's
    // default button, which resets every option.
    for (QObject* o : {static_cast<QObject*>(WeightsGrid), static_cast<QObject*>(ValueEdit),
                       static_cast<QObject*>(TransformCombo)})
        o->installEventFilter(this);
    connect(WeightsGrid, &QTableWidget::cellClicked, this, [this](int r, int c) { WeightsGridClick(r, c); });

    auto* h = new QHBoxLayout;
    h->addWidget(new QLabel("Maximum allowable difference (toxic unit), factor", AquarixSheet));
    FTuEdit = new QLineEdit(AquarixSheet);
    FTuEdit->setMaximumWidth(110);
    kerno::InstallKeyFilter(FTuEdit, [this](char& Key) { NumEditKeyPress(Key); });
    kerno::OnFieldExit(FTuEdit, [this] { CheckNumberText(FTuEdit, false, FTuMin, FTuMax); });
    h->addWidget(FTuEdit);
    h->addStretch(1);
    v->addLayout(h);
    v->addStretch(1);
}

bool TAquOptionsFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter on the grid opens the editor of the current cell. In an editor, it moves the focus
        // back and commits; the exits return at once when the editor is already hidden, so the
        // value is never written twice. The event is consumed.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == WeightsGrid) {
                WeightsGridClick(WeightsGrid->currentRow(), WeightsGrid->currentColumn());
            } else {
                WeightsGrid->setFocus();
                if (watched == ValueEdit) ValueEditExit();
                else TransformComboExit();
            }
            return true;
        }
    }
    return TOptionsFrame::eventFilter(watched, event);
}

void TAquOptionsFrame::FormShow() {
    TOptionsFrame::FormShow();
    if (!FAquDb) return;
    // Flags are reset and editors hidden, so an edit left open earlier is not written after a
    // reload.
    FValueEdited = FTransformEdited = false;
    ValueEdit->hide();
    TransformCombo->hide();
    const TWeights& w = FAquDb->DefaultSettings();
    for (int r = 0; r < FeatureCount; ++r) {
        // The row's pointer-to-member picks that feature's TSetting inside the defaults.
        const TSetting& s = w.*FeatureOfRow(r).Setting;
        WeightsGrid->item(r, WeightColumn)->setText(DefaultText(s.Weight));
        QTableWidgetItem* t = WeightsGrid->item(r, TransformColumn);
        t->setText(TransformText(s.Transformation));
        // The number is stored as well as the text, so a value the list cannot name survives until
        // another is chosen.
        t->setData(TransformRole, static_cast<int>(s.Transformation));
    }
    FTuEdit->setText(DefaultText(w.fTu));
}

void TAquOptionsFrame::WeightsGridClick(int row, int column) {
    // Any open edit is committed first, so clicking another cell finishes the previous one.
    ValueEditExit();
    TransformComboExit();
    // A click outside the rows stops after committing; a click on the Variable column opens no
    // editor.
    if (row < 0 || row >= FeatureCount) return;
    FEditColumn = column;
    const QString text = WeightsGrid->item(row, column)->text();
    if (column == WeightColumn) {
        ValueEdit->setText(text);
        FValueEdited = false;
        PlaceEditorOnCell(WeightsGrid, ValueEdit);
        ValueEdit->selectAll();
    } else if (column == TransformColumn) {
        // Text not in the list gives -1 and an empty combo. TransformComboExit ignores index -1,
        // so the row keeps its stored value.
        TransformCombo->setCurrentIndex(TransformNames.indexOf(text));
        FTransformEdited = false;
        PlaceEditorOnCell(WeightsGrid, TransformCombo);
    }
}

void TAquOptionsFrame::WriteSelection(int column, const QString& text, int transformation) {
    // The set removes rows that appear in several ranges. The current row is added even when it is
    // not selected: with rows 2–4 selected and row 6 current, rows 2, 3, 4 and 6 are written.
    std::set<int> rows;
    for (const QTableWidgetSelectionRange& r : WeightsGrid->selectedRanges())
        for (int i = r.topRow(); i <= r.bottomRow(); ++i) rows.insert(i);
    if (WeightsGrid->currentRow() >= 0) rows.insert(WeightsGrid->currentRow());
    for (int r : rows) {
        QTableWidgetItem* item = WeightsGrid->item(r, column);
        item->setText(text);
        // Only the transformation column carries a number; a weight's text is its value.
        if (column == TransformColumn) item->setData(TransformRole, transformation);
    }
}

void TAquOptionsFrame::ValueEditExit() {
    if (ValueEdit->isHidden()) return;
    // The flag is cleared before the check, so a later exit without a new edit writes nothing.
    const bool edited = FValueEdited;
    FValueEdited = false;
    // Text that fails the check is discarded as the editor hides, so the cells keep their old
    // values.
    if (edited && FEditColumn == WeightColumn && CheckNumberText(ValueEdit, false, WeightMin, WeightMax))
        WriteSelection(WeightColumn, ValueEdit->text().trimmed(), 0);
    ValueEdit->hide();
}

void TAquOptionsFrame::TransformComboExit() {
    if (TransformCombo->isHidden()) return;
    const bool edited = FTransformEdited;
    FTransformEdited = false;
    // The combo's index is the transformation number, because the list follows the stored order.
    if (edited && FEditColumn == TransformColumn && TransformCombo->currentIndex() >= 0)
        WriteSelection(TransformColumn, TransformCombo->currentText(), TransformCombo->currentIndex());
    TransformCombo->hide();
}

int TAquOptionsFrame::RowTransformation(int row) const {
    return WeightsGrid->item(row, TransformColumn)->data(TransformRole).toInt();
}

QWidget* TAquOptionsFrame::CheckFields(QString& reason) const {
    // The framework's fields are checked first; the first bad field is returned with its reason.
    if (QWidget* bad = TOptionsFrame::CheckFields(reason)) return bad;
    if (!FAquDb) return nullptr;
    for (int r = 0; r < FeatureCount; ++r) {
        // Whether the range matters depends on RangeChecks(); otherwise only parseability is
        // checked. The first failing row returns the grid, with the feature's name before the
        // reason.
        reason = NumberProblem(WeightsGrid->item(r, WeightColumn)->text(), RangeChecks(), WeightMin, WeightMax);
        if (!reason.isEmpty()) {
            reason = QString(FeatureOfRow(r).OptionsText) + ": " + reason;
            return WeightsGrid;
        }
    }
    reason = NumberProblem(FTuEdit->text(), RangeChecks(), FTuMin, FTuMax);
    return reason.isEmpty() ? nullptr : FTuEdit;
}

void TAquOptionsFrame::FormClose(int modalResult) {
    // Accepted first flushes any open editor, so a value still being typed reaches the grid before
    // it is read.
    if (modalResult == QDialog::Accepted) {
        ValueEditExit();
        TransformComboExit();
    }
    TOptionsFrame::FormClose(modalResult);
    if (modalResult != QDialog::Accepted || !FAquDb) return;
    // Starts from a copy of the current defaults, so fields the page does not show keep their
    // values.
    TWeights w = FAquDb->DefaultSettings();
    for (int r = 0; r < FeatureCount; ++r) {
        TSetting& s = w.*FeatureOfRow(r).Setting;
        // An unparseable weight keeps its previous value.
        s.Weight = kerno::ParseNumber(StdStr(WeightsGrid->item(r, WeightColumn)->text().trimmed())).value_or(s.Weight);
        const int t = RowTransformation(r);
        // A transformation outside 0 to trLast-1 leaves the stored one unchanged.
        if (t >= 0 && t < kerno::trLast) s.Transformation = static_cast<kerno::TKerTransform>(t);
    }
    w.fTu = kerno::ParseNumber(StdStr(FTuEdit->text().trimmed())).value_or(w.fTu);
    FAquDb->SetDefaultSettings(w);
}

TAquOptionsDialog::TAquOptionsDialog(TAquarix& db, QWidget* parent)
    : TOptionsDialog(new TAquOptionsFrame(&db), parent) {
    setWindowTitle("AQUARIX Options");
    resize(560, 470);
}

TAquOptionsPage::TAquOptionsPage(TAquarix& db, QWidget* parent) : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    OptionsFrame = new TAquOptionsFrame(&db, this);
    // The page checks ranges, unlike the dialog's frame, which keeps the default setting.
    OptionsFrame->SetRangeChecks(true);
    OptionsFrame->PageControl->setTabVisible(OptionsFrame->PageControl->indexOf(OptionsFrame->FontSheet), false);
    v->addWidget(OptionsFrame, 1);
    auto* h = new QHBoxLayout;
    DefaultsButton = new QPushButton("Defaults", this);
    // Not an auto-default button, so Enter on the page never resets the options.
    DefaultsButton->setAutoDefault(false);
    DefaultsButton->setToolTip("Reset the options to their defaults");
    connect(DefaultsButton, &QPushButton::clicked, this, [this] { OptionsFrame->SetDefaults(); });
    h->addWidget(DefaultsButton);
    h->addStretch(1);
    v->addLayout(h);
    Load();
}

void TAquOptionsPage::Attach(QTabWidget* tabs) {
    FTabs = tabs;
    // Records whether the page is already in front, so leaving it the first time also commits.
    FOnShow = tabs->currentWidget() == this;
    connect(tabs, &QTabWidget::currentChanged, this, [this] {
        if (FTabs->currentWidget() == this) {
            // While Commit brings the page back after a failure, it is not reloaded, so the
            // rejected text stays there to be corrected.
            if (!FReturning) Load();
            FOnShow = true;
        } else if (FOnShow) {
            FOnShow = false;
            Commit();
        }
    });
}

void TAquOptionsPage::Load() { OptionsFrame->FormShow(); }

bool TAquOptionsPage::Commit() {
    try {
        // Only kerno::EKernoError is handled here; other exceptions pass to the caller.
        OptionsFrame->FormClose(QDialog::Accepted);
    } catch (const kerno::EKernoError& e) {
        kerno::Platform().ShowMessage(e.what());
        if (FTabs && FTabs->currentWidget() != this) {
            // setCurrentWidget emits currentChanged at once, so FReturning is set around it to
            // block the reload.
            FReturning = true;
            FTabs->setCurrentWidget(this);
            FReturning = false;
        }
        return false;
    }
    return true;
}

}  // namespace aquarix
