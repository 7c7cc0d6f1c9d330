/*
 * Builds the Controlled Random Search setup from the database's current model and starts the run
 * on OK. The list holds one weight item per conditional variable, then one range item per
 * selection variable, then seven fixed setting items. FirstSettingItem and OptimizeRec rely on
 * that order to turn checks into a TOptimizeRec. OK goes through done: FormCloseQuery validates,
 * the dialog closes, and FormClose opens a plain or stepwise progress dialog under this dialog's
 * parent and starts the run. An optional options handler, shared through a static default, can
 * open the options, after which the distance items are rechecked.
 */
#include "app/OptimDlg.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardPaths>

#include "app/QtPlatform.h"
#include "cbr/KerModel.h"
#include "cbr/KerModelVar.h"
#include "optim/KerOptimBase.h"

namespace kerno {

namespace {

// The handler is a function-local static, so every TOptimDialog built after
// SetDefaultOptionsHandler starts with the same handler. An empty function leaves the Options
// button hidden.
std::function<void(QWidget*)>& DefaultOptionsHandler() {
    static std::function<void(QWidget*)> handler;
    return handler;
}

// Both item counts are capped at MaxItems, and the item at index OtherItem is labelled "other
// variables" instead of by name. Example: 300 conditional variables give 256 weight items, named
// for 0..254, with item 255 "Weight other variables".
constexpr int MaxItems = 256;
constexpr int OtherItem = 255;

// There are seven entries, read by OptimizeRec in this order from FirstSettingItem on. Entries 1
// to 3 are the ones OptimizeListClickCheck enables or disables.
const char* const SettingItems[] = {"Number of nearest points",
                                    "Distance power",
                                    "Min. distance",
                                    "Max. distance",
                                    "Distance measure",
                                    "Standardization method",
                                    "Transformations of conditional variables"};

// A variable's display name comes first. A selection criterion without a variable shows its
// condition text, and anything else gives an empty name.
QString NameOf(const TSelectedVar* v) {
    if (!v) return QString();
    if (v->Variable()) return QStr(v->Variable()->DisplayName());
    if (const auto* s = dynamic_cast<const TSelectionVar*>(v)) return QStr(s->FCondition);
    return QString();
}

void AddItem(QListWidget* list, const QString& text, bool checked) {
    auto* item = new QListWidgetItem(text, list);
    // The flags are set outright, so every item starts enabled and checkable before
    // OptimizeListClickCheck may disable some of them.
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

bool Checked(const QListWidgetItem* item) { return item && item->checkState() == Qt::Checked; }

// The model's own folder, else the user's documents (their home when there
// is no such folder).
QString ProposedFolder(const TKernoOptimBase& db) {
    const std::string folder = db.ModelFolder();
    if (!folder.empty()) return QStr(folder);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

}  // namespace

TOptimDialog::TOptimDialog(TKernoOptimBase& aDb, QWidget* parent) : TMyDialog(parent), db(aDb) {
    setWindowTitle("Controlled Random Search");
    setSizeGripEnabled(true);
    auto* grid = new QGridLayout(Client);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel("Optimize:", Client), 0, 0, 1, 3);
    OptimizeList = new QListWidget(Client);
    grid->addWidget(OptimizeList, 1, 0, 1, 3);
    OptionsBtn = new QPushButton("Options", Client);
    OptionsBtn->setAutoDefault(false);
    OptionsBtn->hide();
    grid->addWidget(new QLabel("Optimize method:", Client), 2, 0);
    MethodsCombo = new QComboBox(Client);
    MethodsCombo->addItems({"Enter all", "Stepwise"});
    MethodsCombo->setCurrentIndex(0);
    grid->addWidget(MethodsCombo, 2, 1);
    grid->addWidget(OptionsBtn, 2, 2);
    grid->addWidget(new QLabel("Save optimized model to:", Client), 3, 0, 1, 3);
    FFolder = ProposedFolder(db);
    // The proposed file is optimized.ker in the proposed folder. FFolder stays fixed from here on
    // and is also where SaveFile resolves a bare name.
    FileNameEdit = new QLineEdit(QDir(FFolder).filePath("optimized.ker"), Client);
    Button2 = new QPushButton("..", Client);
    Button2->setAutoDefault(false);
    // The button width is the text advance of "..." plus 24 pixels.
    Button2->setFixedWidth(Button2->fontMetrics().horizontalAdvance("...") + 24);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(FileNameEdit, 1);
    fileRow->addWidget(Button2);
    grid->addLayout(fileRow, 4, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);

    const TKernoModel& m = *db.Model();
    nweight = std::min(m.ConditionalVars.Count(), MaxItems);
    nrange = std::min(m.SelectionVars.Count(), MaxItems);
    // Weight items start checked except the first one (i > 0), and all range items start checked.
    for (int i = 0; i < nweight; ++i)
        AddItem(OptimizeList, i == OtherItem ? "Weight other variables" : "Weight " + NameOf(m.ConditionalVars[i]),
                i > 0);
    for (int i = 0; i < nrange; ++i)
        AddItem(OptimizeList, i == OtherItem ? "Range other variables" : "Range " + NameOf(m.SelectionVars[i]), true);
    const bool inverse = DistanceSettingsApply(m);
    // Only "Number of nearest points" is always checked. Distance power and min/max distance start
    // checked only when DistanceSettingsApply holds for the model, and the last three start
    // unchecked.
    for (int k = 0; k < 7; ++k) AddItem(OptimizeList, SettingItems[k], k == 0 || (k <= 3 && inverse));
    OptimizeListClickCheck();

    connect(OptimizeList, &QListWidget::itemChanged, this, [this] { OptimizeListClickCheck(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    // The handler may change the model's settings, so the distance items are rechecked after it
    // returns.
    connect(OptionsBtn, &QPushButton::clicked, this, [this] {
        if (FOptionsHandler) FOptionsHandler(this);
        OptimizeListClickCheck();
    });
    SetOptionsHandler(DefaultOptionsHandler());
    resize(420, 460);
}

void TOptimDialog::SetDefaultOptionsHandler(std::function<void(QWidget*)> handler) {
    DefaultOptionsHandler() = std::move(handler);
}

void TOptimDialog::SetOptionsHandler(std::function<void(QWidget*)> handler) {
    FOptionsHandler = std::move(handler);
    // The button's visibility follows whether a handler is set, so passing an empty function hides
    // it again.
    OptionsBtn->setVisible(static_cast<bool>(FOptionsHandler));
}

void TOptimDialog::OptimizeListClickCheck() {
    // Unchecking an item emits itemChanged, which is connected back to this method. The blocker
    // stops that re-entry while the loop runs.
    const QSignalBlocker block(OptimizeList);
    const bool inverse = DistanceSettingsApply(*db.Model());
    const int p = FirstSettingItem();
    // Items p+1..p+3 are distance power, min. distance and max. distance. When
    // DistanceSettingsApply is false they are disabled and unchecked, so OptimizeRec cannot report
    // them. When it is true they are only re-enabled, and their checks stay as the user left them.
    for (int k = p + 1; k <= p + 3; ++k) {
        QListWidgetItem* item = OptimizeList->item(k);
        if (!item) continue;
        item->setFlags(inverse ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
        if (!inverse) item->setCheckState(Qt::Unchecked);
    }
}

TOptimizeRec TOptimDialog::OptimizeRec() const {
    TOptimizeRec rec;
    // Weight item i sets bit i of OptWeights, and range item i sits at nweight + i and sets bit i
    // of OptRange. Example: nweight 3 and nrange 2 put the range items at 3 and 4 and the settings
    // from item 5.
    for (int i = 0; i < nweight; ++i)
        if (Checked(OptimizeList->item(i))) rec.OptWeights.set(static_cast<std::size_t>(i));
    for (int i = 0; i < nrange; ++i)
        if (Checked(OptimizeList->item(nweight + i))) rec.OptRange.set(static_cast<std::size_t>(i));
    const int p = FirstSettingItem();
    rec.OptNNearestPoints = Checked(OptimizeList->item(p));
    rec.OptDistPower = Checked(OptimizeList->item(p + 1));
    rec.OptMin = Checked(OptimizeList->item(p + 2));
    rec.OptMax = Checked(OptimizeList->item(p + 3));
    rec.OptDissimil = Checked(OptimizeList->item(p + 4));
    rec.OptStandardize = Checked(OptimizeList->item(p + 5));
    rec.OptTrans = Checked(OptimizeList->item(p + 6));
    // The list never offers the prediction method, so this flag is always off.
    rec.OptPredMethod = false;
    return rec;
}

bool TOptimDialog::FormCloseQuery() {
    bool any = false;
    // The loop stops at the first checked item. Disabled distance items were unchecked beforehand,
    // so they cannot count.
    for (int i = 0; i < OptimizeList->count() && !any; ++i) any = Checked(OptimizeList->item(i));
    if (!any) {
        Platform().ShowMessage("Please select at least one item");
        return false;
    }
    // Without a file the result of the run would be lost.
    if (FileNameEdit->text().trimmed().isEmpty()) {
        Platform().ShowMessage("Please give the file to save the optimized model to");
        FileNameEdit->setFocus();
        return false;
    }
    return true;
}

void TOptimDialog::done(int r) {
    // Only OK is validated, and a failed check returns without calling the base, which leaves the
    // dialog open. The dialog closes before FormClose, so the progress window appears after it has
    // gone.
    if (r == QDialog::Accepted) {
        if (!FormCloseQuery()) return;
        TMyDialog::done(r);
        FormClose();
        return;
    }
    TMyDialog::done(r);
}

// absoluteFilePath keeps an absolute name as typed and resolves a relative one under FFolder.
// Example: "run1.ker" becomes FFolder/run1.ker.
QString TOptimDialog::SaveFile() const { return QDir(FFolder).absoluteFilePath(FileNameEdit->text().trimmed()); }

void TOptimDialog::Button2Click() {
    // Whether an existing file may be replaced is asked when it is written.
    const QString name = QFileDialog::getSaveFileName(this, "Save optimized model", SaveFile(),
                                                      "Model files (*.ker);;All files (*)", nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    // A cancelled file dialog returns an empty name, which leaves the field as it was.
    if (!name.isEmpty()) FileNameEdit->setText(name);
}

void TOptimDialog::FormClose() {
    // The file name belongs to the run going on until it has ended.
    if (db.OptimizeRunning()) {
        Platform().ShowMessage("An optimisation is already running");
        return;
    }
    // The checked items are read into the record before the progress dialog is created.
    const TOptimizeRec rec = OptimizeRec();
    // Stepwise is used only when it is chosen and StepwiseApplies holds for the model; otherwise
    // the plain CRS dialog runs.
    const bool stepwise = MethodsCombo->currentIndex() == 1 && StepwiseApplies(*db.Model());
    QWidget* owner = parentWidget();
    // The progress dialog is parented to this dialog's parent, not to the closing dialog itself.
    TCRSDialog* dlg = stepwise ? new TStepCRSDialog(db, owner) : new TCRSDialog(db, owner);
    dlg->SetSaveFile(SaveFile());
    dlg->setWindowModality(ProgressModality);
    dlg->show();
    try {
        TBusyCursor busy;
        dlg->StartRun(rec);
        // FProgress is set only after StartRun returns, so a run that throws leaves ProgressDialog
        // null. The failed dialog is discarded and the error is shown.
        FProgress = dlg;
    } catch (const std::exception& e) {
        dlg->Discard();
        Platform().ShowMessage(e.what());
    }
}

}  // namespace kerno
