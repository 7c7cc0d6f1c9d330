/*
 * A wizard dialog in which the user picks a substance from the case base, describes its exposure
 * (pulses, continuous, an irregular scheme or a concentration profile file) and chooses the
 * features that weigh and select analogous cases; from these it computes toxic units and builds
 * the prediction model in the database. SubstanceChanged reads HC50 and DT50, ExposureTypeChanged
 * shows the fields the exposure kind needs, and ConcentrationChanged validates them and calls
 * ComputeToxicUnits, which fills peakTU, twa7TU, twa21TU, LastScheme and ntimes. Choice gathers
 * everything for building. updating_ keeps handlers from reacting to the dialog's own changes, and
 * SavedUnits holds toxic units read from a model file until the user edits the exposure.
 */
#include "domain_app/SubstDlg.h"

#include <algorithm>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "app/NumEdit.h"
#include "app/QtPlatform.h"
#include "cbr/KerModel.h"
#include "core/KerStr.h"
#include "core/KerTable.h"
#include "domain/AquFiles.h"
#include "domain_app/AquOptions.h"
#include "domain_app/EffFigure.h"
#include "domain_app/GradDlg.h"
#include "domain_app/IrregApplDlg.h"
#include "domain_app/NewSubst.h"
#include "domain_app/ProfilePlot.h"

namespace aquarix {

using kerno::Platform;
using kerno::QStr;
using kerno::StdStr;

namespace {

// First entry of the exposure and hydrology combos; index 0 means the variable is not used, so
// Choice leaves it empty and ComboChanged unchecks its rows.
const char* const DoNotUse = "do not use";

// Category texts of the variable in their order; an empty list for a null variable or one without
// categories.
QStringList CategoriesOf(const kerno::TVariable* v) {
    QStringList list;
    if (v && v->Categories())
        for (int i = 0; i < v->Categories()->Count(); ++i) list << QStr(v->Categories()->Text(i));
    return list;
}

// The concentration field's label: what is added per application, or held
// throughout for a continuous exposure.
QString ConcentrationLabel(bool held) {
    return QString(held ? "Maintained" : "Added") + " concentration (" + QStr(ConcentrationUnit()) + "):";
}

// The value is written by FormatGeneral with 4 as its precision, after the name and " = ".
QString TUText(const char* name, double v) {
    return QString(name) + " = " + QStr(kerno::FormatGeneral(4, v)) + " toxic units";
}

}  // namespace

// HC50, DT50 and the three toxic units start missing, so nothing is shown or computed until a
// substance with an HC50 has been read.
TSubstDialog::TSubstDialog(TAquarix& aDb, QWidget* parent)
    : TMyWhizard(parent),
      HC50(kerno::MissingFloat()),
      DT50(kerno::MissingFloat()),
      peakTU(kerno::MissingFloat()),
      twa7TU(kerno::MissingFloat()),
      twa21TU(kerno::MissingFloat()),
      db(aDb) {
    setWindowTitle("AQUARIX - substance data");
    setSizeGripEnabled(true);
    IrregApplDialog = std::make_unique<TIrregApplDialog>(this);
    // The dialog works on a single substance; FindVars must find the case base's variables before
    // any page reads them, or construction throws.
    db.SetisMultiple(false);
    if (!db.FindVars()) throw kerno::EKernoError("One or more variables not found");

    auto* layout = new QVBoxLayout(Client);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl = new QTabWidget(Client);
    layout->addWidget(PageControl);
    auto* first = new QWidget;
    auto* second = new QWidget;
    PageControl->addTab(first, "Experiment features");
    PageControl->addTab(second, "Weight/Select using");
    BuildFirstPage(first);
    BuildSecondPage(second);
    OptionsPage = new TAquOptionsPage(db);
    PageControl->addTab(OptionsPage, "Options");
    OptionsPage->Attach(PageControl);

    LoadButton = new QPushButton("&Load", this);
    LoadButton->setAutoDefault(false);
    LoadButton->setToolTip("Load settings saved earlier (*.ker)");
    ButtonRow->insertWidget(0, LoadButton);
    connect(LoadButton, &QPushButton::clicked, this, [this] {
        const QString name = QFileDialog::getOpenFileName(this, "Load settings", "myaquarix.ker",
                                                          "Aquarix settings (*.ker);;All files (*.*)");
        if (!name.isEmpty()) LoadSettings(name);
    });
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageChanged(); });

    // FillSubstanceList raises updating_, so filling never reaches SubstanceChanged; it is called
    // explicitly below once the remaining combos hold their first items.
    FillSubstanceList(0);
    CasCombo->setCurrentIndex(CasCombo->count() > 0 ? 0 : -1);
    EffectCombo->setCurrentIndex(0);
    EffectKindCombo->setCurrentIndex(0);
    // KindChanged renames the first entry of both check lists, so it must run after the second
    // page is built.
    KindChanged();
    ExpTypeCombo->setCurrentIndex(0);
    // SubstanceChanged reads HC50 and DT50 before ExposureTypeChanged computes toxic units from
    // them.
    SubstanceChanged();
    ExposureTypeChanged();
    // Runs last, so the settings of a model already in the database replace the defaults set
    // above.
    ShowModelSettings();
    WatchInput(PageControl);
    // The later pages take this size: room for the pies and their legend.
    resize(880, 640);
}

TSubstDialog::~TSubstDialog() = default;

void TSubstDialog::BuildFirstPage(QWidget* page) {
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel("Substance:", page), 0, 0);
    CasCombo = new QComboBox(page);
    CasCombo->setMinimumContentsLength(30);
    CasCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    grid->addWidget(CasCombo, 0, 1, 1, 3);
    auto* buttons = new QHBoxLayout;
    AddNewButton = new QPushButton("Add New", page);
    EditButton = new QPushButton("Edit", page);
    DeleteButton = new QPushButton("Delete", page);
    for (auto* b : {AddNewButton, EditButton, DeleteButton}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    grid->addLayout(buttons, 1, 1, 1, 3);

    grid->addWidget(new QLabel("Features:", page), 2, 0, Qt::AlignTop);
    FeatureGrid = new QTableWidget(0, 2, page);
    FeatureGrid->setHorizontalHeaderLabels({"Feature", "Value"});
    FeatureGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Read-only: Tab passes on to the exposure instead of walking its cells.
    FeatureGrid->setTabKeyNavigation(false);
    FeatureGrid->verticalHeader()->hide();
    FeatureGrid->horizontalHeader()->setStretchLastSection(true);
    // Each row is one line of text plus 6 pixels high; the minimum height fits ten such rows plus
    // 4 pixels.
    FeatureGrid->verticalHeader()->setDefaultSectionSize(FeatureGrid->fontMetrics().height() + 6);
    FeatureGrid->setToolTip("Features of selected substance");
    FeatureGrid->setMinimumHeight(10 * (FeatureGrid->fontMetrics().height() + 6) + 4);
    grid->addWidget(FeatureGrid, 2, 1, 1, 3);
    grid->addWidget(new QLabel("Number of cases:", page), 3, 0);
    NoCasesLabel = new QLabel(page);
    grid->addWidget(NoCasesLabel, 3, 1);

    grid->addWidget(new QLabel("Exposure type:", page), 4, 0);
    ExpTypeCombo = new QComboBox(page);
    SetExposureItems(ExposureItems(false));
    grid->addWidget(ExpTypeCombo, 4, 1);
    ConcLabel = new QLabel(ConcentrationLabel(false), page);
    grid->addWidget(ConcLabel, 5, 0);
    ConcEdit = new QLineEdit("0", page);
    // The number key filter lets through digits and the characters of a real number only.
    kerno::InstallNumberKeyFilter(ConcEdit, kerno::fkDigits | kerno::fkReal);
    grid->addWidget(ConcEdit, 5, 1);
    SchemeButton = new QPushButton("Scheme", page);
    SchemeButton->setAutoDefault(false);
    grid->addWidget(SchemeButton, 5, 2);
    IntervalLabel = new QLabel("Interval (d):", page);
    grid->addWidget(IntervalLabel, 6, 0);
    IntervalEdit = new QLineEdit("1", page);
    kerno::InstallNumberKeyFilter(IntervalEdit, kerno::fkDigits | kerno::fkReal);
    grid->addWidget(IntervalEdit, 6, 1);
    BuildProfileRow(page, grid);

    TULabel = new QLabel("Calculated exposure (based on HC50 and DT50)", page);
    QFont bold = TULabel->font();
    bold.setBold(true);
    TULabel->setFont(bold);
    grid->addWidget(TULabel, 7, 0, 1, 3);
    ToxUnitLabel = new QLabel(page);
    TWA7Label = new QLabel(page);
    TWA21Label = new QLabel(page);
    grid->addWidget(ToxUnitLabel, 8, 0, 1, 2);
    grid->addWidget(TWA7Label, 9, 0, 1, 2);
    grid->addWidget(TWA21Label, 10, 0, 1, 2);
    ResetButton = new QPushButton("Reset", page);
    ResetButton->setAutoDefault(false);
    grid->addWidget(ResetButton, 10, 3, Qt::AlignRight);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(2, 1);

    connect(CasCombo, &QComboBox::currentIndexChanged, this, [this] { SubstanceChanged(); });
    connect(ExpTypeCombo, &QComboBox::currentIndexChanged, this, [this] { ExposureTypeChanged(); });
    // activated fires only when the user picks an item, so the DT50 check and the profile file
    // prompt never follow programmatic index changes.
    connect(ExpTypeCombo, &QComboBox::activated, this, [this] { ExposureTypeChosen(); });
    connect(ConcEdit, &QLineEdit::textChanged, this, [this] { ConcentrationChanged(); });
    connect(IntervalEdit, &QLineEdit::textChanged, this, [this] { ConcentrationChanged(); });
    connect(SchemeButton, &QPushButton::clicked, this, [this] {
        // A cancelled scheme changes nothing; an accepted one drops saved units and recomputes
        // from the new scheme.
        if (IrregApplDialog->exec() != QDialog::Accepted) return;
        ForgetSavedUnits();
        ComputeToxicUnits();
    });
    // What the user types or picks replaces toxic units read from a model file.
    for (QLineEdit* edit : {ConcEdit, IntervalEdit})
        connect(edit, &QLineEdit::textEdited, this, [this] { ForgetSavedUnits(); });
    // activated and textEdited come only from the user, so restoring settings from a model file
    // keeps SavedUnits.
    for (QComboBox* combo : {ExpTypeCombo, CasCombo})
        connect(combo, &QComboBox::activated, this, [this] { ForgetSavedUnits(); });
    connect(ResetButton, &QPushButton::clicked, this, [this] { Reset(); });
    connect(AddNewButton, &QPushButton::clicked, this, [this] { EditSubstance(true); });
    connect(EditButton, &QPushButton::clicked, this, [this] { EditSubstance(false); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteSubstance(); });
}

void TSubstDialog::BuildProfileRow(QWidget* page, QGridLayout* grid) {
    ProfileBox = new QWidget(page);
    auto* row = new QHBoxLayout(ProfileBox);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel("Profile file:", ProfileBox));
    ProfileFileLabel = new QLabel(ProfileBox);
    ProfileFileLabel->setMinimumWidth(120);
    row->addWidget(ProfileFileLabel, 1);
    ProfileButton = new QPushButton("File...", ProfileBox);
    ProfileButton->setAutoDefault(false);
    ProfileButton->setToolTip("Choose the file of the concentration profile: time and concentration per line");
    row->addWidget(ProfileButton);
    row->addWidget(new QLabel("Time in:", ProfileBox));
    ProfileTimeCombo = new QComboBox(ProfileBox);
    ProfileTimeCombo->addItems({"days", "hours"});
    row->addWidget(ProfileTimeCombo);
    row->addWidget(new QLabel("Concentration in:", ProfileBox));
    ProfileConcCombo = new QComboBox(ProfileBox);
    ProfileConcCombo->addItems({QStr(ConcentrationUnit()), "mg/l"});
    row->addWidget(ProfileConcCombo);
    // The profile row shares row 5 with the concentration field and the Scheme button;
    // ExposureTypeChanged shows only one of them at a time.
    grid->addWidget(ProfileBox, 5, 0, 1, 4);
    ProfilePlot = new TProfilePlot(page);
    grid->addWidget(ProfilePlot, 11, 0, 1, 4);
    ProfileInfoLabel = new QLabel(page);
    ProfileInfoLabel->setWordWrap(true);
    grid->addWidget(ProfileInfoLabel, 12, 0, 1, 4);

    connect(ProfileButton, &QPushButton::clicked, this, [this] { ChooseProfileFile(); });
    for (QComboBox* combo : {ProfileTimeCombo, ProfileConcCombo})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            // A unit change with no file chosen is only remembered; with a file, the file is read
            // again in the new units and a failure is reported to the user.
            TProfileSource source = ProfileSource;
            source.Hours = ProfileTimeCombo->currentIndex() == 1;
            source.MilligramsPerLitre = ProfileConcCombo->currentIndex() == 1;
            if (source.Empty())
                ProfileSource = source;
            else
                LoadProfile(source, true);
        });
}

void TSubstDialog::BuildSecondPage(QWidget* page) {
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel("Weight using:", page), 0, 0);
    grid->addWidget(new QLabel("Select using:", page), 0, 1);
    WeighCheckList = new QListWidget(page);
    SelectCheckList = new QListWidget(page);
    // Each feature adds a weight entry, but only features with a SelectItem add a select entry, so
    // the select list can be shorter than the weight list.
    for (const TFeature& f : Features) {
        auto* it = new QListWidgetItem(f.WeightItem, WeighCheckList);
        it->setCheckState(f.Weighs ? Qt::Checked : Qt::Unchecked);
        if (!f.SelectItem) continue;
        it = new QListWidgetItem(f.SelectItem, SelectCheckList);
        it->setCheckState(f.Selects ? Qt::Checked : Qt::Unchecked);
    }
    grid->addWidget(WeighCheckList, 1, 0);
    grid->addWidget(SelectCheckList, 1, 1);

    auto* form = new QGridLayout;
    form->addWidget(new QLabel("Kind of exposure concentration:", page), 0, 0);
    EffectKindCombo = new QComboBox(page);
    EffectKindCombo->addItems({"Peak - Peak concentration", "TWA7 - Time weighted average 7 days",
                               "TWA21 - Time weighted average 21 days"});
    form->addWidget(EffectKindCombo, 0, 1);
    form->addWidget(new QLabel("Number of effect classes", page), 1, 0);
    EffectCombo = new QComboBox(page);
    EffectCombo->addItems({"3", "5"});
    form->addWidget(EffectCombo, 1, 1);
    form->addWidget(new QLabel("Exposure:", page), 2, 0);
    ExposureCombo = new QComboBox(page);
    ExposureCombo->addItem(DoNotUse);
    // Categories follow "do not use", so category i sits at combo index i + 1.
    ExposureCombo->addItems(CategoriesOf(db.VarExposure()));
    form->addWidget(ExposureCombo, 2, 1);
    form->addWidget(new QLabel("Hydrology", page), 3, 0);
    HydrologyCombo = new QComboBox(page);
    HydrologyCombo->addItem(DoNotUse);
    HydrologyCombo->addItems(CategoriesOf(db.VarHydrology()));
    form->addWidget(HydrologyCombo, 3, 1);
    form->setColumnStretch(1, 1);
    grid->addLayout(form, 2, 0, 1, 2);

    // SetCheck blocks the list's signals, so only the user's check toggles reach CheckChanged.
    connect(WeighCheckList, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* it) { CheckChanged(WeighCheckList, WeighCheckList->row(it)); });
    connect(SelectCheckList, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* it) { CheckChanged(SelectCheckList, SelectCheckList->row(it)); });
    connect(EffectKindCombo, &QComboBox::currentIndexChanged, this, [this] { KindChanged(); });
    connect(ExposureCombo, &QComboBox::currentIndexChanged, this,
            [this](int i) { ComboChanged(ExposureCombo, i); });
    connect(HydrologyCombo, &QComboBox::currentIndexChanged, this,
            [this](int i) { ComboChanged(HydrologyCombo, i); });
}

// aMode picks the entry text: 0 gives "name;  CAS =cas", 1 the name only, any other value the CAS
// only. Entries are sorted case-insensitively and carry the record ID as data. The previous
// updating_ is restored, so a call nested inside another update keeps it raised.
void TSubstDialog::FillSubstanceList(int aMode) {
    const bool was = updating_;
    updating_ = true;
    CasCombo->clear();
    std::vector<std::pair<QString, std::int32_t>> items;
    for (const auto* record : db.CaseVars1()->UniqueRecIDs()) {
        const std::int32_t id = record->ID();
        std::string name, cas;
        db.CaseVars1()->GetAsString(id, db.VarFullName(), name, false);
        db.CaseVars1()->GetAsString(id, db.VarCas(), cas, false);
        QString text = aMode == 0 ? QStr(name) + ";  CAS =" + QStr(cas) : aMode == 1 ? QStr(name) : QStr(cas);
        items.push_back({text, id});
    }
    std::sort(items.begin(), items.end(),
              [](const auto& a, const auto& b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
    for (auto& [text, id] : items) CasCombo->addItem(text, id);
    updating_ = was;
}

void TSubstDialog::SelectSubstance(std::int32_t id) {
    const int i = CasCombo->findData(id);
    // An ID that is not listed leaves the selection as it is.
    if (i >= 0) CasCombo->setCurrentIndex(i);
}

void TSubstDialog::SubstanceChanged() {
    if (updating_ || CasCombo->currentIndex() < 0) return;
    const std::int32_t id = CasCombo->currentData().toInt();
    // Only substances the user added can be deleted.
    DeleteButton->setEnabled(db.IsAddedSubst(id));
    kerno::TVariable* vars[] = {db.VarCas(), db.VarFullName(), db.VarTypeSub(), db.VarModeofAction(), db.VarMolGroup(),
                                db.VarHC50(), db.VarDT50(), db.VarHenry(), db.VarKoc()};
    FeatureGrid->setRowCount(0);
    for (auto* v : vars) {
        // Variables the database lacks are skipped, so the grid can have fewer than nine rows.
        if (!v) continue;
        std::string value;
        db.CaseVars1()->GetAsString(id, v, value, false);
        const int row = FeatureGrid->rowCount();
        FeatureGrid->insertRow(row);
        for (int c = 0; c < 2; ++c) {
            auto* item = new QTableWidgetItem(c == 0 ? ShownUnits(QStr(v->FullName().empty() ? v->Name() : v->FullName()))
                                                     : QStr(value));
            item->setToolTip(item->text());
            FeatureGrid->setItem(row, c, item);
        }
    }
    FeatureGrid->resizeColumnToContents(0);
    double x = kerno::MissingFloat();
    // HC50 is missing when the value cannot be read as a number; the database's current HC50
    // follows it.
    HC50 = db.CaseVars1()->GetAsDouble(id, db.VarHC50(), x) ? x : kerno::MissingFloat();
    db.SetCurrentHC50(HC50);
    x = kerno::MissingFloat();
    DT50 = db.CaseVars1()->GetAsDouble(id, db.VarDT50(), x) ? x : kerno::MissingFloat();
    // Without it one pulse is all that can be described, besides a profile,
    // which holds the fate itself.
    if (!KnownDissipation(DT50) && !ProfileInUse()) ExpTypeCombo->setCurrentIndex(0);
    std::string cas;
    db.CaseVars1()->GetAsString(id, db.VarCas(), cas, false);
    int n = 0;
    // Counts case base records whose CAS text equals the substance's.
    for (const auto* record : db.Records()->UniqueRecIDs()) {
        std::string c;
        if (db.Records()->GetAsString(record->ID(), db.VarCas(), c, false) && c == cas) ++n;
    }
    // Not to be taken for the analogous cases a prediction uses.
    NoCasesLabel->setText(QString::number(n) + " with this substance in the case base");
    // Recomputes the toxic units for the new HC50 and DT50 unless the concentration field is
    // empty.
    if (!ConcEdit->text().isEmpty()) ConcentrationChanged();
}

void TSubstDialog::SetExposureItems(std::vector<TExposureItem> items) {
    // Signals are blocked while the list is replaced, so ExposureTypeChanged does not run on a
    // half-built list; the caller refreshes the page.
    const QSignalBlocker block(ExpTypeCombo);
    ExpTypeCombo->clear();
    ExposureList = std::move(items);
    for (const auto& item : ExposureList) ExpTypeCombo->addItem(QStr(item.Text));
    ExpTypeCombo->setCurrentIndex(0);
}

const TExposureItem& TSubstDialog::ExposureItem() const {
    const int i = ExpTypeCombo->currentIndex();
    // Without a current item the first is used; ExposureList must not be empty, since at throws.
    return ExposureList.at(i >= 0 && i < ExpTypeCombo->count() ? i : 0);
}

bool TSubstDialog::IntervalInUse() const {
    const TExposureItem& e = ExposureItem();
    // The interval field serves pulses of two or more applications, and continuous exposure, where
    // it holds the duration.
    return (e.Kind == TExposureKind::Pulses && e.NApplications >= 2) || e.Kind == TExposureKind::Continuous;
}

bool TSubstDialog::ConcentrationInUse() const {
    const TExposureKind kind = ExposureItem().Kind;
    // An irregular scheme gets its concentrations from the scheme dialog, a profile from its file;
    // neither uses the field.
    return kind != TExposureKind::Irregular && kind != TExposureKind::Profile;
}

bool TSubstDialog::ProfileInUse() const { return ExposureItem().Kind == TExposureKind::Profile; }

void TSubstDialog::ExposureTypeChosen() {
    // Exposures of a multiple substance are not checked here.
    if (db.isMultiple()) return;
    // Without a DT50 only the first item or a profile may stay chosen; any other choice is undone
    // and explained.
    if (!KnownDissipation(DT50) && !ProfileInUse() && ExpTypeCombo->currentIndex() != 0) {
        ExpTypeCombo->setCurrentIndex(0);
        std::string name;
        db.CaseVars1()->GetAsString(CasCombo->currentData().toInt(), db.VarFullName(), name, false);
        Platform().ShowMessage(name + " has no DT50: its exposure is one pulse, or a concentration profile, which "
                                      "holds the fate itself");
        return;
    }
    // The profile asks for its file at once.
    if (ProfileInUse() && ProfileSource.Empty()) ChooseProfileFile();
}

void TSubstDialog::ExposureTypeChanged() {
    const TExposureItem& e = ExposureItem();
    const bool continuous = e.Kind == TExposureKind::Continuous;
    // Continuous exposure shows the same field, but as a duration.
    const bool interval = IntervalInUse() && !continuous;
    const bool irregular = e.Kind == TExposureKind::Irregular;
    const bool profile = ProfileInUse();
    // updating_ keeps ComboChanged from unchecking the exposure rows while the Exposure combo
    // follows the chosen kind.
    updating_ = true;
    ExposureCombo->setCurrentText(QStr(ExposureRegimeOf(e.Kind, e.NApplications)));
    if (continuous) {
        ConcLabel->setText(ConcentrationLabel(true));
        IntervalLabel->setText("Duration (d):");
    } else {
        ConcLabel->setText(ConcentrationLabel(false));
        IntervalLabel->setText("Interval (d):");
    }
    updating_ = false;
    IntervalLabel->setVisible(interval || continuous);
    IntervalEdit->setVisible(interval || continuous);
    ConcLabel->setVisible(!irregular && !profile);
    ConcEdit->setVisible(!irregular && !profile);
    SchemeButton->setVisible(irregular);
    ProfileBox->setVisible(profile);
    // A profile holds the fate itself: its toxic units need no DT50.
    TULabel->setText(profile ? "Calculated exposure (based on HC50)" : "Calculated exposure (based on HC50 and DT50)");
    ProfilePlot->setVisible(profile);
    ProfileInfoLabel->setVisible(profile);
    ShowProfile();
    ConcentrationChanged();
}

void TSubstDialog::ConcentrationChanged() {
    // An irregular scheme writes its mean as "ca. x"; once the kind takes a concentration of its
    // own the prefix goes, so "ca. 2.5" becomes "2.5". Signals are blocked so this handler is not
    // entered again.
    if (ConcentrationInUse() && ConcEdit->text().startsWith("ca. ")) {
        // The mean of an irregular scheme, now a concentration of its own.
        const QSignalBlocker block(ConcEdit);
        ConcEdit->setText(ConcEdit->text().mid(4));
    }
    // Fields not in use are not checked; a field in use that cannot be read clears the toxic units
    // and their labels instead of computing.
    const bool readable = (!ConcentrationInUse() || kerno::AskValidNumberIn(ConcEdit, false)) &&
                          (!IntervalInUse() || kerno::AskValidNumberIn(IntervalEdit, false));
    if (!readable) {
        peakTU = twa7TU = twa21TU = kerno::MissingFloat();
        for (auto* l : {ToxUnitLabel, TWA7Label, TWA21Label}) l->clear();
        return;
    }
    ComputeToxicUnits();
}

std::vector<TReportItem> TSubstDialog::ReportExposure(TToxicUnitKind kind) const {
    // Toxic units from a model file are reported as saved; otherwise the report is built from the
    // last scheme and the computed units, with the fourth slot missing.
    if (SavedUnits) return ReportSavedUnits(SavedUnits->Units, SavedUnits->Kind);
    return ReportExposureItems(LastScheme, {peakTU, twa7TU, twa21TU, kerno::MissingFloat(), ntimes}, HC50, kind);
}

void TSubstDialog::ComputeToxicUnits() {
    const double missing = kerno::MissingFloat();
    // Everything is cleared first, so a skipped or failed computation leaves no stale units,
    // labels or fault.
    peakTU = twa7TU = twa21TU = missing;
    tuFault_.clear();
    for (auto* l : {ToxUnitLabel, TWA7Label, TWA21Label}) l->clear();
    if (SavedUnits) {
        double* units[] = {&peakTU, &twa7TU, &twa21TU};
        QLabel* labels[] = {ToxUnitLabel, TWA7Label, TWA21Label};
        const char* names[] = {"Peak", "TWA7", "TWA21"};
        // The saved kind is clamped to 0..2 to index the arrays; only that kind's value and label
        // are set.
        const int k = std::clamp(static_cast<int>(SavedUnits->Kind), 0, 2);
        *units[k] = SavedUnits->Units;
        labels[k]->setText(TUText(names[k], SavedUnits->Units) + " (as saved in the model file)");
        return;
    }
    // A missing HC50, or one not above 0, leaves all units missing.
    if (kerno::IsMissingFloat(HC50) || !(HC50 > 0)) return;
    TExposureScheme scheme;
    const TExposureItem& item = ExposureItem();
    try {
        if (item.Kind == TExposureKind::Irregular) {
            const TIrregularScheme s = IrregApplDialog->Scheme();
            // An irregular scheme without times gives no units.
            if (s.Times.empty()) return;
            scheme.Kind = TExposureKind::Irregular;
            scheme.Times = s.Times;
            scheme.Added = s.Added;
            scheme.TimeUnit = s.Hours ? TTimeUnit::Hours : TTimeUnit::Days;
        } else if (ProfileInUse()) {
            if (!Profile) return;
            scheme.Kind = TExposureKind::Profile;
            scheme.Profile = *Profile;
        } else {
            QString conc = ConcEdit->text();
            if (conc.startsWith("ca. ")) conc = conc.mid(4);
            // An empty field is no value, not 0.
            if (conc.trimmed().isEmpty()) return;
            if (IntervalInUse() && IntervalEdit->text().trimmed().isEmpty()) return;
            // ReadTypedNumber gets 0 as its second argument; the interval is read even when it is
            // not used.
            scheme.Concentration = ReadTypedNumber(StdStr(conc.trimmed()), 0);
            scheme.Interval = ReadTypedNumber(StdStr(IntervalEdit->text().trimmed()), 0);
            scheme.Kind = item.Kind;
            scheme.NApplications = item.NApplications;
        }
        // The scheme passes through TakeAsOnePulse with DT50 before the units are computed, and
        // LastScheme keeps it in that form.
        TakeAsOnePulse(scheme, DT50);
        const TToxicUnits tu = aquarix::ComputeToxicUnits(scheme, HC50, DT50);
        // LastScheme and ntimes change only on success; Choice uses LastScheme only while peakTU
        // is present.
        LastScheme = scheme;
        peakTU = tu.Peak;
        twa7TU = tu.TWA7;
        twa21TU = tu.TWA21;
        ntimes = tu.NApplications;
        // The mean of an irregular scheme is shown in the concentration field as approximate text;
        // signals are blocked, so ConcentrationChanged does not run.
        if (scheme.Kind == TExposureKind::Irregular && !kerno::IsMissingFloat(tu.MeanConcentration)) {
            const QSignalBlocker block(ConcEdit);
            ConcEdit->setText(QStr(ApproximateConcentrationText(tu.MeanConcentration)));
        }
    } catch (const std::exception& e) {
        // The message is kept so that CheckEntries can refuse with it.
        tuFault_ = e.what();
        ToxUnitLabel->setText(QString("Cannot compute the toxic units: ") + e.what());
        return;
    }
    ToxUnitLabel->setText(TUText("Peak", peakTU));
    // The averages are shown only with a known DT50 or a profile; otherwise just the peak appears.
    if (KnownDissipation(DT50) || scheme.Kind == TExposureKind::Profile) {
        TWA7Label->setText(TUText("TWA7", twa7TU));
        TWA21Label->setText(TUText("TWA21", twa21TU));
    }
}

TToxicUnitKind TSubstDialog::ChosenKind() const {
    // The list holds the kinds in their order.
    constexpr TToxicUnitKind kinds[] = {tu_Peak, tu_TWA7, tu_TWA21};
    // The clamp maps no selection (-1) to Peak.
    return kinds[std::clamp(EffectKindCombo->currentIndex(), 0, 2)];
}

void TSubstDialog::KindChanged() {
    // The database switches to the chosen kind, and the first entry of both lists takes its
    // toxic-unit variable's name; signals are blocked so renaming does not reach CheckChanged.
    db.UseToxicUnits(ChosenKind());
    const QString name = db.VarTu() ? QStr(db.VarTu()->Name()) : QString("Toxic Units");
    const QSignalBlocker b1(WeighCheckList), b2(SelectCheckList);
    WeighCheckList->item(0)->setText(name);
    SelectCheckList->item(0)->setText("Nearby " + name);
}

void TSubstDialog::SetCheck(QListWidget* list, int row, bool on) {
    const QSignalBlocker block(list);
    list->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

bool TSubstDialog::IsChecked(const QListWidget* list, int row) const {
    return list->item(row)->checkState() == Qt::Checked;
}

void TSubstDialog::CheckChanged(QListWidget*, int row) {
    // Checking hydrology or exposure in either list picks the first category when the combo shows
    // "do not use"; unchecking it in both lists sets the combo back to "do not use". updating_
    // keeps ComboChanged from unchecking the rows again.
    if (row != wh_Hydrology && row != wh_Exposure) return;  // same rows in both lists
    QComboBox* combo = row == wh_Hydrology ? HydrologyCombo : ExposureCombo;
    const bool any = IsChecked(WeighCheckList, row) || IsChecked(SelectCheckList, row);
    updating_ = true;
    if (any && combo->currentIndex() <= 0 && combo->count() > 1) combo->setCurrentIndex(1);
    if (!any) combo->setCurrentIndex(0);
    updating_ = false;
}

void TSubstDialog::ComboChanged(QComboBox* combo, int item) {
    // Only the user's move to "do not use" unchecks that row in both lists.
    if (updating_ || item != 0) return;
    const int row = combo == HydrologyCombo ? wh_Hydrology : wh_Exposure;
    SetCheck(WeighCheckList, row, false);
    SetCheck(SelectCheckList, row, false);
}

void TSubstDialog::PageChanged() {
    PrevBtn->setEnabled(HasStepBefore());
    if (PageControl->currentIndex() == 1) {
        // When neither average could be computed, as without DT50 and profile, the kind is forced
        // to Peak and cannot be changed.
        const bool noAverages = kerno::IsMissingFloat(twa7TU) && kerno::IsMissingFloat(twa21TU);
        if (noAverages) EffectKindCombo->setCurrentIndex(0);
        EffectKindCombo->setEnabled(!noAverages);
    }
    OKBtn->setText(PageControl->currentIndex() == PageControl->count() - 1 ? "&Finish" : "&Next");
}

void TSubstDialog::Reset() {
    // The interval field and the check lists are left as they are.
    if (CasCombo->count() > 0) CasCombo->setCurrentIndex(0);
    ConcEdit->setText("0");
    ExposureCombo->setCurrentIndex(0);
    HydrologyCombo->setCurrentIndex(0);
    EffectCombo->setCurrentIndex(0);
    ExpTypeCombo->setCurrentIndex(0);
}

TSubstanceChoice TSubstDialog::Choice() const {
    TSubstanceChoice c;
    c.SubstanceID = CasCombo->currentData().toInt();
    c.ToxicUnitKind = ChosenKind();
    // The units of the chosen kind: for TWA21 twa21TU, for TWA7 twa7TU, otherwise peakTU.
    c.ToxicUnits = c.ToxicUnitKind == tu_TWA7 ? twa7TU : c.ToxicUnitKind == tu_TWA21 ? twa21TU : peakTU;
    if (SavedUnits) {
        // Nothing to say about the exposure but its toxic units.
        c.NApplications = 1;
    } else {
        c.ConcentrationText = StdStr(ConcEdit->text());
        if (ProfileInUse()) {
            // For a profile, the concentration text describes the profile instead of the field.
            c.ConcentrationText = ProfileConcentrationText(ProfileSource);
            c.Profile = ProfileSource;
        }
        c.NApplications = ntimes;
        if (!kerno::IsMissingFloat(peakTU)) c.Scheme = LastScheme;
    }
    c.Weight = WeightChecks();
    c.Select = SelectChecks();
    if (HydrologyCombo->currentIndex() > 0) c.Hydrology = StdStr(HydrologyCombo->currentText());
    if (ExposureCombo->currentIndex() > 0) c.Exposure = StdStr(ExposureCombo->currentText());
    // Any text but "5" gives three classes.
    c.NEffectClasses = EffectCombo->currentText() == "5" ? 5 : 3;
    return c;
}

std::array<bool, wh_Count> TSubstDialog::WeightChecks() const {
    std::array<bool, wh_Count> checks{};
    for (int i = 0; i < wh_Count; ++i) checks[i] = IsChecked(WeighCheckList, i);
    return checks;
}

std::array<bool, sel_Count> TSubstDialog::SelectChecks() const {
    std::array<bool, sel_Count> checks{};
    for (int i = 0; i < sel_Count; ++i) checks[i] = IsChecked(SelectCheckList, i);
    return checks;
}

void TSubstDialog::ShowModelSettings() {
    // Only a model with original response variables has settings to show.
    if (db.Model()->FOriginalRespVars.Empty()) return;
    const TSubstanceChoice c = aquarix::ShowModelSettings(db);
    // For a multiple substance only the check lists and the two combos are restored. Otherwise the
    // exposure comes from the profile, else from the scheme, else from the saved toxic units, in
    // that order.
    if (!db.isMultiple()) {
        EffectKindCombo->setCurrentIndex(c.ToxicUnitKind);
        if (c.SubstanceID != 0) SelectSubstance(c.SubstanceID);
        SavedUnits.reset();
        ConcEdit->setPlaceholderText({});
        if (!c.Profile.Empty()) {
            // ProfileItemText must match an item's text for the profile kind to be chosen.
            ExpTypeCombo->setCurrentText(ProfileItemText);
            LoadProfile(c.Profile, false);
        } else if (c.Scheme) {
            RestoreScheme(*c.Scheme);
        } else if (!kerno::IsMissingFloat(c.ToxicUnits) && c.ToxicUnits > 0) {
            // A file that kept the toxic units only: they stand as saved,
            // since no exposure can be told from them.
            SavedUnits = TSavedUnits{c.ToxicUnitKind, c.ToxicUnits};
            ExpTypeCombo->setCurrentIndex(0);
            const QSignalBlocker block(ConcEdit);
            ConcEdit->clear();
            ConcEdit->setPlaceholderText("toxic units from the model file");
            ComputeToxicUnits();
        }
    }
    // SetCheck blocks signals, so CheckChanged does not move the combos; the combos are then set
    // with updating_ raised, so ComboChanged does not uncheck.
    for (int i = 0; i < wh_Count; ++i) SetCheck(WeighCheckList, i, c.Weight[i]);
    for (int i = 0; i < sel_Count; ++i) SetCheck(SelectCheckList, i, c.Select[i]);
    updating_ = true;
    // A text not found gives -1, which max turns into 0, "do not use".
    HydrologyCombo->setCurrentIndex(std::max(0, HydrologyCombo->findText(QStr(c.Hydrology))));
    ExposureCombo->setCurrentIndex(std::max(0, ExposureCombo->findText(QStr(c.Exposure))));
    updating_ = false;
    EffectCombo->setCurrentText(QString::number(c.NEffectClasses));
}

void TSubstDialog::RestoreScheme(const TExposureScheme& scheme) {
    // A number of applications the list does not offer keeps the fields of
    // the first item; the toxic units then follow what the page shows.
    ExpTypeCombo->setCurrentIndex(std::max(0, ExposureItemOf(ExposureList, scheme)));
    if (scheme.Kind == TExposureKind::Irregular) {
        IrregApplDialog->SetScheme(scheme);
    } else {
        // The fields are set with signals blocked, and the one ConcentrationChanged below
        // recomputes from both.
        const QSignalBlocker b1(ConcEdit), b2(IntervalEdit);
        ConcEdit->setText(QStr(kerno::FormatExact(scheme.Concentration)));
        if (IntervalInUse()) IntervalEdit->setText(QStr(kerno::FormatExact(scheme.Interval)));
    }
    ConcentrationChanged();
}

void TSubstDialog::ForgetSavedUnits() {
    // Does nothing without saved units; otherwise the placeholder goes and the units are computed
    // from the fields.
    if (!SavedUnits) return;
    SavedUnits.reset();
    ConcEdit->setPlaceholderText({});
    ComputeToxicUnits();
}

void TSubstDialog::BuildModel() { aquarix::BuildModel(db, Choice()); }

bool TSubstDialog::CheckEntries() {
    // Each refusal goes to the first page, shows a message when there is one, focuses the field
    // when it can be seen, and returns false.
    auto refuse = [this](QWidget* field, const std::string& message) {
        PageControl->setCurrentIndex(0);
        if (!message.empty()) Platform().ShowMessage(message);
        if (field->isVisibleTo(this)) field->setFocus();
        return false;
    };
    // Saved units stand in for the concentration, so its field is not checked.
    if (SavedUnits) {
        ComputeToxicUnits();
    } else if (ConcentrationInUse()) {
        if (ConcEdit->text().trimmed().isEmpty()) return refuse(ConcEdit, "Error: no concentration entered");
        // The question that comes up says what is wrong.
        if (!kerno::AskValidNumberIn(ConcEdit, false) || !kerno::AskAmbiguousCommaIn(ConcEdit))
            return refuse(ConcEdit, {});
        // Zero is refused below, where it matters.
        if (auto fault = ConcentrationFault(ReadTypedNumber(StdStr(ConcEdit->text().trimmed()), 0), true))
            return refuse(ConcEdit, *fault);
    }
    // A source without a readable profile gives the read error; no source at all gives its own
    // message.
    if (ProfileInUse() && !Profile)
        return refuse(ProfileButton, ProfileSource.Empty()
                                         ? "Error: no concentration profile chosen"
                                         : "Error: the concentration profile cannot be read: " + ProfileError);
    if (IntervalInUse()) {
        const bool duration = ExposureItem().Kind == TExposureKind::Continuous;
        if (IntervalEdit->text().trimmed().isEmpty())
            return refuse(IntervalEdit, duration ? "Error: no duration entered" : "Error: no interval entered");
        if (!kerno::AskValidNumberIn(IntervalEdit, false) || !kerno::AskAmbiguousCommaIn(IntervalEdit))
            return refuse(IntervalEdit, {});
        if (auto fault = DaysFault(ReadTypedNumber(StdStr(IntervalEdit->text().trimmed()), 0),
                                   duration ? "The duration" : "The interval"))
            return refuse(IntervalEdit, *fault);
    }
    // An answer to a question above may have changed a field.
    ComputeToxicUnits();
    // The fault comes from the recomputation above; focus goes to the concentration field when it
    // is in use, else to the exposure type.
    if (!tuFault_.empty()) return refuse(ConcentrationInUse() ? static_cast<QWidget*>(ConcEdit) : ExpTypeCombo,
                                         "Cannot compute the toxic units: " + tuFault_);
    const TSubstanceChoice c = Choice();
    // Toxic units are needed only when they weigh or select cases; then they must be present and
    // above 0.
    if ((c.Weight[wh_Toxic_unit] || c.Select[sel_Nearby_toxic_unit]) &&
        (kerno::IsMissingFloat(c.ToxicUnits) || !(c.ToxicUnits > 0)))
        return refuse(ConcEdit, "Enter a concentration above 0 for a substance with a known HC50.");
    return true;
}

// Three outcomes: refused entries or a TCondVarException give No, and the latter goes back to the
// second page where weighing and selection are chosen; warnings from the build are shown together
// and give OutOfRange; otherwise Yes. Other exceptions reach the caller.
TSubstDialog::TBuilt TSubstDialog::BuildChecked() {
    if (!CheckEntries()) return TBuilt::No;
    std::vector<std::string> warnings;
    try {
        kerno::TBusyCursor busy;
        warnings = aquarix::CheckAndBuildModel(db, Choice());
    } catch (const TCondVarException& e) {
        Platform().ShowMessage(e.what());
        PageControl->setCurrentIndex(1);
        return TBuilt::No;
    }
    if (warnings.empty()) return TBuilt::Yes;
    Platform().ShowMessage(JoinWarnings(warnings));
    return TBuilt::OutOfRange;
}

bool TSubstDialog::CheckAndBuildModel() {
    const TBuilt built = BuildChecked();
    // Only a build without warnings counts as done; outOfRange_ tells callers that warnings were
    // shown.
    outOfRange_ = built == TBuilt::OutOfRange;
    return built == TBuilt::Yes;
}

void TSubstDialog::ShowGradient() {
    // As Next: a value outside the case base's range keeps the user on the
    // first page, while on the later pages the warning is enough.
    outOfRange_ = false;
    if (CheckAndBuildModel() || (outOfRange_ && PageControl->currentIndex() > 0)) ShowGradientDialog(db, this);
}

void TSubstDialog::OKBtnClick() {
    const int page = PageControl->currentIndex();
    if (page == 0) {
        // From the first page, Next builds the model and moves on only when the build gives no
        // warnings.
        if (CheckAndBuildModel()) PageControl->setCurrentIndex(1);
        return;
    }
    if (page < PageControl->count() - 1) {
        PageControl->setCurrentIndex(page + 1);
        return;
    }
    // The last page commits the options page before the wizard finishes; a refused commit keeps
    // the dialog open.
    if (PageControl->currentWidget() == OptionsPage && !OptionsPage->Commit()) return;
    TMyWhizard::OKBtnClick();
}

void TSubstDialog::PrevBtnClick() {
    // On the first page Back is left to the wizard.
    if (PageControl->currentIndex() > 0) {
        PageControl->setCurrentIndex(PageControl->currentIndex() - 1);
        return;
    }
    TMyWhizard::PrevBtnClick();
}

void TSubstDialog::CancelBtnClick() { TMyWhizard::CancelBtnClick(); }

bool TSubstDialog::HasStepBefore() const { return PageControl->currentIndex() > 0; }

void TSubstDialog::FormHide() {
    // Cancelling clears the model's prediction flag; only wrNext rebuilds the model.
    if (WhizResult == kerno::wrCancel) {
        db.Model()->FHasPrediction = false;
        return;
    }
    if (WhizResult != kerno::wrNext) return;
    // Values outside the case base's range do not hold up finishing: the
    // warning is enough.
    if (BuildChecked() == TBuilt::No) {
        // A refused build leaves WhizResult as wrNone instead of wrNext.
        WhizResult = kerno::wrNone;
        return;
    }
    // GofMethodWarning for the model's GofMethod option is shown when it gives one.
    if (const auto warning = GofMethodWarning(db.Model()->Opt().GofMethod)) Platform().ShowMessage(*warning);
}

QString TSubstDialog::HelpKeyword() const {
    // The tab text without ampersands plus " tab", such as "Experiment features tab".
    return PageControl->tabText(PageControl->currentIndex()).remove('&') + " tab";
}

void TSubstDialog::keyPressEvent(QKeyEvent* event) {
    // Alt+Enter jumps to the last page and clicks OK, taking the finishing path; Alt+G opens the
    // gradient window.
    if (event->modifiers() & Qt::AltModifier && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        PageControl->setCurrentIndex(PageControl->count() - 1);
        OKBtn->click();
        return;
    }
    if (event->modifiers() & Qt::AltModifier && event->key() == Qt::Key_G) {
        ShowGradient();
        return;
    }
    TMyWhizard::keyPressEvent(event);
}

void TSubstDialog::DeleteSubstance() {
    const std::int32_t id = CasCombo->currentData().toInt();
    // Only substances the user added can be deleted, and only after a yes.
    if (!db.IsAddedSubst(id)) return;
    if (Platform().AskYesNo("Confirm", "Are you sure that you want to delete this substance?") !=
        kerno::TDialogAnswer::Yes)
        return;
    kerno::TBusyCursor busy;
    db.CaseVars1()->DeleteID(id);
    // Refilling clears the list, so the first substance is chosen and shown explicitly; the case
    // base is saved when a structure file is known.
    FillSubstanceList(0);
    CasCombo->setCurrentIndex(CasCombo->count() > 0 ? 0 : -1);
    SubstanceChanged();
    db.SetDataChanged(true);
    if (!db.StrucFileName().empty()) SaveCaseBase(db);
}

void TSubstDialog::EditSubstance(bool isNew) {
    // A new substance is passed ID 0.
    TNewSubstDialog dlg(db, isNew ? 0 : CasCombo->currentData().toInt(), this);
    if (dlg.exec() != QDialog::Accepted) return;
    const std::string key[] = {StdStr(dlg.EnteredCAS())};
    std::int32_t id = 0;
    // After the list is rebuilt the substance is found by its entered CAS as the key;
    // SubstanceChanged is called because filling does not trigger it.
    FillSubstanceList(0);
    if (db.CaseVars1()->FindFullID(key, id)) SelectSubstance(id);
    SubstanceChanged();
}

void TSubstDialog::ChooseProfileFile() {
    // The dialog opens at the last profile file; cancelling keeps the current source, and a new
    // file keeps the current units.
    const QString name = QFileDialog::getOpenFileName(
        this, "Concentration profile", QStr(ProfileSource.FileName),
        "Profiles (*.txt *.csv *.tsv *.dat);;All files (*)");
    if (name.isEmpty()) return;
    TProfileSource source = ProfileSource;
    source.FileName = StdStr(name);
    LoadProfile(source, true);
}

bool TSubstDialog::LoadProfile(const TProfileSource& source, bool tell) {
    // The source is kept even when reading fails, so CheckEntries can report ProfileError for it.
    ProfileSource = source;
    {
        // Signals are blocked because the unit combos' handler calls LoadProfile again.
        const QSignalBlocker b1(ProfileTimeCombo), b2(ProfileConcCombo);
        ProfileTimeCombo->setCurrentIndex(source.Hours ? 1 : 0);
        ProfileConcCombo->setCurrentIndex(source.MilligramsPerLitre ? 1 : 0);
    }
    Profile.reset();
    ProfileError.clear();
    try {
        kerno::TBusyCursor busy;
        Profile = ReadProfileFile(source);
    } catch (const std::exception& e) {
        ProfileError = e.what();
    }
    ShowProfile();
    ComputeToxicUnits();
    // Returns whether the file was read; tell decides whether a failure is shown at once.
    if (!Profile && tell) Platform().ShowMessage(ProfileError);
    return Profile.has_value();
}

void TSubstDialog::ShowProfile() {
    // The plot shows the profile only while the profile kind is chosen and the file was read.
    const bool shown = ProfileInUse() && Profile;
    ProfilePlot->SetProfile(shown ? Profile : std::nullopt);
    const QString file = QStr(std::filesystem::path(ProfileSource.FileName).filename().string());
    ProfileFileLabel->setText(ProfileSource.Empty() ? QString("(none chosen)") : file);
    ProfileFileLabel->setToolTip(QStr(ProfileSource.FileName));
    // The info line shows, in this order of priority: the read error, a prompt for a file, or the
    // profile's summary.
    if (!ProfileError.empty()) {
        ProfileInfoLabel->setText("Cannot read the concentration profile: " + QStr(ProfileError));
    } else if (!shown) {
        ProfileInfoLabel->setText("Choose a file of a concentration time series, a time and a concentration per line "
                                  "(a tab, semicolon or comma between them).");
    } else {
        const TProfileSummary& s = ProfilePlot->Summary();
        auto n = [](double v) { return QStr(kerno::FormatGeneral(5, v)); };
        QString info = QString("%1 points over %2 days; peak %3 " + QStr(ConcentrationUnit()) + " on day %4. Largest 7-day average from day %5, "
                               "largest 21-day average from day %6. The profile holds the fate: DT50 is not used.")
                           .arg(s.Points)
                           .arg(n(s.Span()), n(s.Peak), n(s.PeakDay), n(s.TWA7.Start), n(s.TWA21.Start));
        // The note from ProfileWindowNote is added on a new line when it is not empty.
        if (const std::string note = ProfileWindowNote(s); !note.empty()) info += "\n" + QStr(note) + ".";
        ProfileInfoLabel->setText(info);
    }
}

void TSubstDialog::LoadSettings(const QString& fileName) {
    // Files with a multiple substance are refused here.
    if (IsMultipleFile(StdStr(fileName))) {
        Platform().ShowMessage("Error: the file contains a model with a multiple substance, cannot read it here");
        return;
    }
    kerno::TBusyCursor busy;
    // The model file is read into the database, and ShowModelSettings then puts its settings on
    // the pages.
    db.ReadModelFile(StdStr(fileName), true);
    ShowModelSettings();
}

}  // namespace aquarix
