/*
 * A wizard page for stepping through the current model's analogous cases one at a time. For each
 * case it shows the experiment's data, the observed effects coloured by class, the dissimilarity
 * and the references. FormShow fills the sub-model choice and the class legend, predicts if the
 * model has no prediction yet, sets MaxCases and shows the first case; a change of sub-model
 * repeats the prediction and case-count steps. The order edit and the four navigation buttons all
 * lead to ShowCase, which clamps the index and keeps CurrentCase and the button states in step.
 * For a mixture's combined model the page hides its content behind a notice, and FormHide offers
 * to save the model settings to a file.
 */
#include "domain_app/AquCasesDlg.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/GridTools.h"
#include "app/QtPlatform.h"
#include "cbr/KerCases.h"
#include "cbr/KerModel.h"
#include "cbr/KerModelVar.h"
#include "cbr/KerSettings.h"
#include "core/KerStr.h"
#include "core/KerTable.h"
#include "domain/AquCombine.h"
#include "domain_app/EffFigure.h"
#include "domain_app/SubModelChoice.h"

namespace aquarix {

using kerno::QStr;

namespace {

// Marks effect cells whose value comes from a variable. Only cells carrying it get class colours.
constexpr int VariableRole = Qt::UserRole + 1;

// Effect cells in the colour of their class.
class TEffectCellDelegate : public QStyledItemDelegate {
public:
    TEffectCellDelegate(TAquarix& db, QObject* parent) : QStyledItemDelegate(parent), db_(db) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Cells without the mark, including every cell of the group column, are painted the
        // standard way.
        if (!index.data(VariableRole).toBool()) return QStyledItemDelegate::paint(p, option, index);
        // The five class colours are read from the database on each paint, so a changed colour
        // shows at the next repaint.
        std::array<QColor, 5> colours;
        for (int c = 0; c < 5; ++c) {
            const TClassColor col = db_.GetColorOfClass(c);
            colours[c] = QColor(col.Red, col.Green, col.Blue);
        }
        // EffectCellColors picks the background and text colour from the cell's text, such as a
        // class number or "-".
        const TCellColors cell = EffectCellColors(index.data().toString(), colours);
        p->fillRect(option.rect, cell.Back);
        p->setPen(cell.Text);
        p->drawText(option.rect.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, index.data().toString());
    }

private:
    TAquarix& db_;
};

QString ShownName(const kerno::TVariable* v) {
    // Prefers the full name over the short one; a null variable gives an empty name.
    return v ? ShownUnits(QStr(v->FullName().empty() ? v->Name() : v->FullName())) : QString();
}

}  // namespace

TAquCasesDialog::TAquCasesDialog(TAquarix& aDb, QWidget* parent) : TMyWhizard(parent), db(aDb) {
    setWindowTitle("Browse analogous cases");
    setSizeGripEnabled(true);
    auto* grid = new QGridLayout(Client);
    grid->setContentsMargins(0, 0, 0, 0);

    auto* nav = new QHBoxLayout;
    nav->addWidget(new QLabel("Order of this record:", Client));
    Edit1 = new QLineEdit("0", Client);
    // Orders 0 to 9999 can be typed. The lambda below turns the 1-based order into an index, and
    // ShowCase clamps it.
    Edit1->setValidator(new QIntValidator(0, 9999, Edit1));
    Edit1->setMaximumWidth(60);
    Edit1->setToolTip("Order of case (1 is most analogous)");
    nav->addWidget(Edit1);
    // The connections below use the four buttons as first, previous, next and last.
    const auto buttons = kerno::AddCaseButtons(nav, Client, "Most analogous case");
    SpeedButton1 = buttons[0];
    SpeedButton2 = buttons[1];
    SpeedButton3 = buttons[2];
    SpeedButton4 = buttons[3];
    nav->addSpacing(20);
    nav->addWidget(new QLabel("Dissimilarity:", Client));
    DissimilarityLabel = new QLabel("-", Client);
    nav->addWidget(DissimilarityLabel);
    nav->addStretch(1);
    grid->addLayout(nav, 0, 0, 1, 2);

    // The 11 rows match the 11 variables that ShowCase lists, in order.
    ExpGrid = new QTableWidget(11, 2, Client);
    ExpGrid->setHorizontalHeaderLabels({"Variable", "Value"});
    ExpGrid->setToolTip("Data of experiment");
    EffectsGrid = new QTableWidget(0, 2, Client);
    EffectsGrid->setHorizontalHeaderLabels({"Effect on", "Value"});
    EffectsGrid->setToolTip("Summarized effects");
    EffectsGrid->setItemDelegateForColumn(1, new TEffectCellDelegate(db, EffectsGrid));
    for (auto* g : {ExpGrid, EffectsGrid}) {
        g->verticalHeader()->hide();
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->horizontalHeader()->setStretchLastSection(true);
        // Row height follows the font, plus 6 pixels.
        g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
    }
    // The experiment grid spans both rows of the left column; the effects grid and the legend
    // share the right one.
    grid->addWidget(ExpGrid, 1, 0, 2, 1);
    grid->addWidget(EffectsGrid, 1, 1);
    // What the class numbers mean: a swatch of the class colour and the text
    // on one line each, so that no text is cut or runs into the next.
    ClassLegendBox = new QWidget(Client);
    auto* legend = new QGridLayout(ClassLegendBox);
    legend->setContentsMargins(0, 4, 0, 0);
    legend->setVerticalSpacing(2);
    // All five legend rows are built here; FormShow hides those beyond the database's number of
    // classes.
    for (int c = 0; c < 5; ++c) {
        ClassSwatches[c] = new QLabel(ClassLegendBox);
        ClassSwatches[c]->setFixedSize(16, 16);
        ClassTexts[c] = new QLabel(ClassLegendBox);
        ClassTexts[c]->setTextFormat(Qt::PlainText);
        legend->addWidget(ClassSwatches[c], c, 0);
        legend->addWidget(ClassTexts[c], c, 1);
    }
    legend->setColumnStretch(1, 1);
    grid->addWidget(ClassLegendBox, 2, 1);

    auto* ref = new QHBoxLayout;
    ref->addWidget(new QLabel("Reference:", Client));
    RefEdit = new QLineEdit(Client);
    RefEdit->setReadOnly(true);
    RefEdit->setToolTip("References");
    ref->addWidget(RefEdit, 1);
    FullRefBtn = new QPushButton("?", Client);
    FullRefBtn->setAutoDefault(false);
    FullRefBtn->setToolTip("Full references");
    FullRefBtn->setMaximumWidth(40);
    ref->addWidget(FullRefBtn);
    grid->addLayout(ref, 3, 0, 1, 2);
    // The notice's parent is the dialog, not Client, so ShowCase hiding Client's direct children
    // leaves it alone.
    CombinedLabel = new QLabel("Cannot show the cases of the combined model, please select one of the submodels",
                               this);
    CombinedLabel->setWordWrap(true);
    CombinedLabel->setStyleSheet("font-weight: bold; padding: 8px 0px");
    CombinedLabel->hide();
    // The choice and the notice go above the client area, at the top of the main layout.
    SubmodelChoice = new TSubModelChoice(db, this);
    MainLayout->insertWidget(0, SubmodelChoice);
    MainLayout->insertWidget(1, CombinedLabel);
    // A new sub-model needs a prediction before its cases exist. MaxCases is then recomputed, and
    // browsing restarts at the first case.
    connect(SubmodelChoice, &TSubModelChoice::ModelChanged, this, [this] {
        kerno::TKernoModel& m = *db.Model();
        setWindowTitle("Browse cases analogous with " + QStr(m.Title()));
        {
            kerno::TBusyCursor busy;
            // Wap runs only when the model has no prediction, and under a busy cursor.
            if (!m.HasPrediction()) m.Wap();
            MaxCases = std::min(MaxBrowsable, m.GetMaxCasesCount(m.GetCriticalDissimil()));
        }
        ShowCase(0);
    });
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);

    PrevBtn->setToolTip("Back to previous screen");
    OKBtn->setToolTip("Next screen");
    CancelBtn->setToolTip("Cancel");
    Button1->setToolTip("Help");

    connect(SpeedButton1, &QToolButton::clicked, this, [this] { ShowCase(0); });
    // ShowCase clamps, so previous at the first case and next at the last stay where they are.
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { ShowCase(CurrentCase - 1); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { ShowCase(CurrentCase + 1); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { ShowCase(MaxCases - 1); });
    // textEdited fires only on the user's typing, so ShowCase setting the text does not call back
    // here. An empty field is ignored, and typing 0 shows the first case.
    connect(Edit1, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (!t.isEmpty()) ShowCase(t.toInt() - 1);
    });
    connect(FullRefBtn, &QPushButton::clicked, this, [this] { ShowFullReference(); });
    resize(760, 520);
}

QString TAquCasesDialog::HelpKeyword() const {
    return db.isMultiple() ? "predicted_mult_effects" : "predicted_effects";
}

void TAquCasesDialog::FormShow() {
    SubmodelChoice->Fill(true);
    kerno::TKernoModel& m = *db.Model();
    setWindowTitle("Browse cases analogous with " + QStr(m.Title()));
    // One effects row per original response variable, in the model's order.
    EffectsGrid->setRowCount(m.FOriginalRespVars.Count());
    // Any class count other than 3 shows the five-class legend.
    const int nClasses = db.NClasses() == 3 ? 3 : 5;
    for (int c = 0; c < 5; ++c) {
        const bool shown = c < nClasses;
        ClassSwatches[c]->setVisible(shown);
        ClassTexts[c]->setVisible(shown);
        if (!shown) continue;
        const TClassColor col = db.GetColorOfClass(c);
        ClassSwatches[c]->setStyleSheet(QString("background-color: %1; border: 1px solid black")
                                            .arg(QColor(col.Red, col.Green, col.Blue).name()));
        // ClassLegend takes the class 1-based; its lines are joined and spaces collapsed into one
        // line.
        ClassTexts[c]->setText(ClassLegend(c + 1, nClasses).join(" ").simplified());
    }
    {
        kerno::TBusyCursor busy;
        if (!m.HasPrediction()) m.Wap();
        MaxCases = std::min(MaxBrowsable, m.GetMaxCasesCount(m.GetCriticalDissimil()));
    }
    ShowCase(0);
}

void TAquCasesDialog::ShowCase(int n) {
    kerno::TKernoModel& m = *db.Model();
    // The values are cleared first, so nothing from the previous case remains when an early return
    // follows.
    for (int r = 0; r < ExpGrid->rowCount(); ++r) ExpGrid->setItem(r, 1, new QTableWidgetItem);
    for (int r = 0; r < EffectsGrid->rowCount(); ++r) EffectsGrid->setItem(r, 1, new QTableWidgetItem);
    RefEdit->clear();
    DissimilarityLabel->setText("-");
    // Combined means a mixture whose current model is the multiple model itself, not one of its
    // sub-models.
    const bool combined = db.isMultiple() && db.Model() == db.MultiModel();
    for (auto* w : Client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->setVisible(!combined);
    CombinedLabel->setVisible(combined);
    if (combined) return;
    FullRefBtn->setVisible(false);
    // With no case to show, every navigation button is disabled and the order reads 0. CurrentCase
    // keeps its old value.
    if (MaxCases == 0) {
        for (auto* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4}) b->setEnabled(false);
        Edit1->setText("0");
        return;
    }
    // With 5 cases, a request for 7 shows case 4 (the fifth), and next and last are disabled.
    n = std::clamp(n, 0, MaxCases - 1);
    SpeedButton3->setEnabled(n < MaxCases - 1);
    SpeedButton4->setEnabled(n < MaxCases - 1);
    const kerno::TSelectedCase* found = nullptr;
    int k = 0;
    // `found` takes each selected case before the count is tested, so it ends on the n-th one.
    // When fewer are selected, it holds the last selected case.
    for (const auto* c : m.SelectedCases) {
        if (!c->FSelected) continue;
        found = c;
        if (k++ == n) break;
    }
    // Reached only when the model has no selected case at all.
    if (!found) {
        for (auto* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4}) b->setEnabled(false);
        return;
    }
    const std::int32_t id = found->GetID();
    auto text = [&](kerno::TVariable* v) {
        std::string s;
        if (!v || !db.Records()->GetAsString(id, v, s, false)) return QString();
        return QStr(s);
    };
    DissimilarityLabel->setText(QStr(kerno::FormatGeneral(4, found->FDistance)));
    RefEdit->setText(text(db.VarReference()));
    RefEdit->setCursorPosition(0);
    fullref = text(db.VarFullReference());
    // Each "; " separator becomes a blank line: "A; B" is shown as two paragraphs.
    fullref.replace("; ", "\n\n");
    // The button is shown whenever the database has the full-reference variable, but enabled only
    // when this case has text for it.
    FullRefBtn->setVisible(db.VarFullReference() != nullptr);
    FullRefBtn->setEnabled(!fullref.isEmpty());

    // A null variable here gives an empty name and an empty value in its row.
    kerno::TVariable* rows[] = {db.VarCas(),         db.VarFullName(), db.VarTypeSub(), db.VarModeofAction(),
                                db.VarMolGroup(),    db.VarConc(),     db.VarPeak(),    db.VarTWA7(),
                                db.VarTWA21(),       db.VarExposure(), db.VarHydrology()};
    for (int r = 0; r < 11; ++r) {
        ExpGrid->setItem(r, 0, new QTableWidgetItem(ShownName(rows[r])));
        ExpGrid->setItem(r, 1, new QTableWidgetItem(text(rows[r])));
    }
    ExpGrid->resizeColumnToContents(0);
    int r = 0;
    for (const auto* orig : m.FOriginalRespVars) {
        kerno::TVariable* v = orig->Variable();
        QString value = text(v);
        if (value.isEmpty()) value = "-";
        // A response without a variable gets an empty group name and "-".
        const std::string group = v ? GroupDisplayName(v->Name(), v->FullName()) : std::string();
        EffectsGrid->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(group)));
        auto* cell = new QTableWidgetItem(value);
        // A "-" cell whose variable exists is still passed to the delegate, which colours it from
        // that text.
        cell->setData(VariableRole, v != nullptr);
        EffectsGrid->setItem(r, 1, cell);
        ++r;
    }
    EffectsGrid->resizeColumnToContents(0);
    // CurrentCase changes only once a case is shown, so the previous and next buttons step from
    // the case on screen.
    CurrentCase = n;
    Edit1->setText(QString::number(n + 1));
    SpeedButton1->setEnabled(n > 0);
    SpeedButton2->setEnabled(n > 0);
}

void TAquCasesDialog::FormHide() {
    // Any answer but Yes leaves without saving.
    if (kerno::Platform().AskYesNo("Confirm", "Do you want to save your settings?") != kerno::TDialogAnswer::Yes)
        return;
    const QString name = QFileDialog::getSaveFileName(this, "Save settings", "myaquarix.ker",
                                                      "Aquarix settings (*.ker);;All files (*.*)");
    if (name.isEmpty()) return;
    QString file = name;
    // ".ker" is appended only when the name has no suffix, so "a.txt" is kept as typed.
    if (QFileInfo(file).suffix().isEmpty()) file += ".ker";
    try {
        kerno::TBusyCursor busy;
        kerno::SaveModelFile(*db.Model(), kerno::StdStr(file), true);
    } catch (const std::exception& e) {
        // A failed save is reported in a message instead of propagating out of FormHide.
        kerno::Platform().ShowMessage(e.what());
    }
}

void TAquCasesDialog::ShowFullReference() {
    // A modal window on the stack shows the references kept by ShowCase, one paragraph each.
    QDialog dlg(this);
    dlg.setWindowTitle("Full reference(s)");
    auto* layout = new QVBoxLayout(&dlg);
    auto* memo = new QPlainTextEdit(fullref, &dlg);
    memo->setReadOnly(true);
    layout->addWidget(memo);
    auto* ok = new QPushButton("OK", &dlg);
    ok->setDefault(true);
    layout->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    dlg.resize(480, 300);
    dlg.exec();
}

}  // namespace aquarix
