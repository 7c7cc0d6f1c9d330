/*
 * Presents model and advanced options on four tabs (Prediction, Bootstrap, Optimize, Fonts) and
 * moves them between the widgets and a TKernoModelBase. FormShow loads the widgets from the model
 * and the advanced options. FormClose, on OK only, validates, writes every field back, applies
 * font and thread count, and calls the main window hooks. FRules ties each numeric edit to its NaN
 * permission, integer requirement and range; both CheckFields and the check run when a field is
 * left use it. A frame without a database loads and stores nothing.
 */
#include "app/OptionsFrame.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <span>
#include <tuple>
#include <utility>

#include "app/NumEdit.h"
#include "app/QtPlatform.h"
#include "cbr/KerModelBase.h"
#include "cbr/ModelTypes.h"
#include "core/KerParallel.h"
#include "core/KerStr.h"
#include "core/KerTypes.h"
#include "platform/Platform.h"

namespace kerno {

namespace {

constexpr int NumberDigits = 4;
const char* const FontSample = "AaBbYyZz";

QString NumberText(double v) { return QStr(FormatGeneral(NumberDigits, v)); }

// An empty formatted text shows as "NAN". IsNanText and the NaN key filter accept that text, so a
// missing distance survives a load and store.
QString DistanceText(double v) {
    const QString t = NumberText(v);
    return t.isEmpty() ? QString("NAN") : t;
}

std::string FieldText(const QLineEdit* e) { return StdStr(e->text().trimmed()); }

// Both an empty text and "nan" in any letter case count as no value.
bool IsNanText(const std::string& t) { return t.empty() || SameText(t, "nan"); }

// Text that does not parse becomes 0. FormClose calls CheckFields first, so such text has already
// been rejected by then.
double Number(const QLineEdit* e) { return ParseNumber(FieldText(e)).value_or(0); }

double Distance(const QLineEdit* e) {
    const std::string t = FieldText(e);
    // NaN text is stored as the missing float rather than as 0.
    return IsNanText(t) ? MissingFloat() : Number(e);
}

// lround rounds half away from zero, so "12.5" would give 13, before the value narrows to 32 bits.
// Integer rules in CheckFields already demand a whole number within the 32-bit range.
std::int32_t Integer(const QLineEdit* e) { return static_cast<std::int32_t>(std::lround(Number(e))); }

QSpinBox* UpDown(QWidget* parent, int max) {
    auto* s = new QSpinBox(parent);
    s->setRange(0, max);
    s->setMinimumWidth(90);
    return s;
}

// The values the settings file reads back, so that what is stored here is.
QSpinBox* UpDown(QWidget* parent, const TOptionLimit& limit) {
    // Maximum and minimum both come from the limit, so the spin box cannot hold a value outside
    // what the settings file reads back.
    QSpinBox* s = UpDown(parent, static_cast<int>(limit.Max));
    s->setMinimum(static_cast<int>(limit.Min));
    return s;
}

QComboBox* DropDown(QWidget* parent, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->addItems(items);
    return c;
}

// One row per label and control on a sheet's grid, from the top; returns the
// first free row.
int AddLabelledRows(QGridLayout* g, QWidget* sheet, std::span<const std::pair<const char*, QWidget*>> rows) {
    int row = 0;
    for (const auto& [label, control] : rows) {
        g->addWidget(new QLabel(label, sheet), row, 0);
        g->addWidget(control, row, 1, Qt::AlignLeft);
        ++row;
    }
    return row;
}

// The engine's names of a method's values, in the order of the values.
template <class E>
QStringList MethodNames(E last, std::string (*name)(E)) {
    QStringList names;
    // Indexes run from 0 through last inclusive, so last must be the final value. Each combo index
    // then equals the enum value that currentIndex is cast back to.
    for (int i = 0; i <= last; ++i) names << QStr(name(static_cast<E>(i)));
    return names;
}

}  // namespace

// One static hook set serves the whole process, and FormClose calls each hook only when it is set.
TMainWindowHooks& MainWindowHooks() {
    static TMainWindowHooks hooks;
    return hooks;
}

QFont FontOfDesc(const TFontDesc& desc) {
    QFont f(QStr(desc.Name));
    // A size of 0 or less keeps the font's default size.
    if (desc.Size > 0) f.setPointSize(desc.Size);
    f.setBold(desc.Bold);
    f.setItalic(desc.Italic);
    f.setUnderline(desc.Underline);
    f.setStrikeOut(desc.StrikeOut);
    return f;
}

void DescOfFont(const QFont& font, TFontDesc& desc) {
    desc.Name = StdStr(font.family());
    // pointSize is -1 for a font sized in pixels, and in that case the stored size is kept.
    if (font.pointSize() > 0) desc.Size = font.pointSize();
    desc.Bold = font.bold();
    desc.Italic = font.italic();
    desc.Underline = font.underline();
    desc.StrikeOut = font.strikeOut();
}

TOptionsFrame::TOptionsFrame(TKernoModelBase* db, QWidget* parent) : QWidget(parent), FDb(db) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl = new QTabWidget(this);
    layout->addWidget(PageControl);
    BuildPrediction();
    BuildBootstrap();
    BuildOptimize();
    BuildFont();
    // In the order the fields are stored; the ranges are those the substance
    // page asks for.
    FRules = {
        {DistancePowerEdit, false, false, -100, -0.0001},
        {MaxDistanceEdit, true, false, 0, 100},
        {MinDistanceEdit, true, false, 0, 100},
        {BootFractEdit, false, false, 0.01, 0.99, &OptionLimits::BootFract},
        {CL_pEdit, false, false, 0.001, 0.5, &OptionLimits::CL_p},
        {ConvCritEdit, false, false, 0.00001, 1},
        {GOFIncEdit, false, false, 0.001, 0.99},
        {MinRangeEdit, false, false, 0.0001, 100},
        {MaxRangeEdit, false, false, 0.0001, 100},
        {minWeightEdit, false, false, 0, 100},
        {MinNearestPoinstEdit, false, true, 1, 10000, &OptionLimits::MinNearestPoints},
        {MinDistPowerEdit, false, false, -10, -0.001},
        {MaxWeightEdit, false, false, 0, 100},
        {MaxNearestPointsEdit, false, true, 1, 10000, &OptionLimits::MaxNearestPoints},
        {MaxDistPowerEdit, false, false, -10, -0.001},
    };
    // Every edit in the table gets the leave-field check, which finds its rule again through
    // RuleOf.
    for (const TFieldRule& r : FRules) {
        QLineEdit* e = r.Edit;
        OnFieldExit(e, [this, e] { NumEditExit(e); });
    }
}

QLineEdit* TOptionsFrame::NumEdit(QWidget* parent, int keyFlags) {
    auto* e = new QLineEdit(parent);
    e->setMaximumWidth(110);
    // Only the exact digits+real+NaN combination gets the filter that lets NaN text through. Any
    // other combination falls back to the plain number filter.
    if (keyFlags == (fkDigits | fkReal | fkNan))
        InstallKeyFilter(e, [this](char& Key) { NanEditKeyPress(Key); });
    else
        InstallKeyFilter(e, [this](char& Key) { NumEditKeyPress(Key); });
    return e;
}

void TOptionsFrame::BuildPrediction() {
    PredictionSheet = new QWidget;
    PageControl->addTab(PredictionSheet, "Prediction");
    auto* g = new QGridLayout(PredictionSheet);
    // Each list follows its engine enumeration up to the last value named, so FormShow and
    // FormClose can use the enum value directly as the index.
    StandCombo = DropDown(PredictionSheet, MethodNames(MinMax, StandardizeName));
    DistCombo = DropDown(PredictionSheet, MethodNames(Chebychev, DissimilarityName));
    PredictionMethodCombo = DropDown(PredictionSheet, MethodNames(GlobalRegression, PredictionMethodName));
    NearestPointsUpDown = UpDown(PredictionSheet, OptionLimits::NNearestPoints);
    DistancePowerEdit = NumEdit(PredictionSheet, fkDigits | fkReal);
    MinDistanceEdit = NumEdit(PredictionSheet, fkDigits | fkReal | fkNan);
    MaxDistanceEdit = NumEdit(PredictionSheet, fkDigits | fkReal | fkNan);
    CritDissimPercUpDown = UpDown(PredictionSheet, 100);
    const std::pair<const char*, QWidget*> rows[] = {
        {"Standardization method:", StandCombo},
        {"Dissimilarity measure:", DistCombo},
        {"Prediction method:", PredictionMethodCombo},
        {"Number of nearest points:", NearestPointsUpDown},
        {"Distance power:", DistancePowerEdit},
        {"Min. distance (or NAN):", MinDistanceEdit},
        {"Max. distance (or NAN):", MaxDistanceEdit},
        {"Critical dissimilarity (%)", CritDissimPercUpDown},
    };
    // The three lists line up at the width of the widest.
    int comboWidth = 0;
    // The first pass finds the widest size hint and the second gives it to all three lists.
    for (auto* c : {StandCombo, DistCombo, PredictionMethodCombo}) comboWidth = std::max(comboWidth, c->sizeHint().width());
    for (auto* c : {StandCombo, DistCombo, PredictionMethodCombo}) c->setMinimumWidth(comboWidth);
    const int row = AddLabelledRows(g, PredictionSheet, rows);
    // The count the predictor takes is not the number typed: say so.
    auto nearestRule = [this] { NearestPointsUpDown->setToolTip(QStr(NearestCasesRule(NearestPointsUpDown->value()))); };
    connect(NearestPointsUpDown, &QSpinBox::valueChanged, this, nearestRule);
    nearestRule();
    // These spin boxes accept only digit keys.
    for (auto* s : {NearestPointsUpDown, CritDissimPercUpDown})
        InstallKeyFilter(s, [this](char& Key) { IntegerEditKeyPress(Key); });
    g->setColumnStretch(2, 1);
    g->setRowStretch(row, 1);
}

void TOptionsFrame::BuildBootstrap() {
    BootstrapSheet = new QWidget;
    PageControl->addTab(BootstrapSheet, "Bootstrap");
    auto* g = new QGridLayout(BootstrapSheet);
    NBootstrapUpDown = UpDown(BootstrapSheet, OptionLimits::NBootstrap);
    InstallKeyFilter(NBootstrapUpDown, [this](char& Key) { IntegerEditKeyPress(Key); });
    BootFractEdit = NumEdit(BootstrapSheet, fkDigits | fkReal);
    CL_pEdit = NumEdit(BootstrapSheet, fkDigits | fkReal);
    LimitsRuleCombo = DropDown(BootstrapSheet, {"Percentiles", "Bias-corrected percentiles (BC)"});
    const std::pair<const char*, QWidget*> rows[] = {{"N Bootstrap", NBootstrapUpDown},
                                                     {"Bootstrapped fraction", BootFractEdit},
                                                     {"Confidence limits p", CL_pEdit},
                                                     {"Confidence limits", LimitsRuleCombo}};
    int row = AddLabelledRows(g, BootstrapSheet, rows);
    LimitsLabel = new QLabel(BootstrapSheet);
    LimitsLabel->setObjectName("LimitsLabel");
    LimitsLabel->setWordWrap(true);
    g->addWidget(LimitsLabel, row++, 0, 1, 3);
    // The label explains the limits only for p strictly between 0 and 0.5, such as 0.05. Anything
    // else, including text that does not parse, clears it. It updates on a text or rule change,
    // including when FormShow's setText changes the text.
    auto describe = [this] {
        const auto p = ParseNumber(StdStr(CL_pEdit->text().trimmed()));
        const auto rule = static_cast<TLimitsRule>(std::max(0, LimitsRuleCombo->currentIndex()));
        LimitsLabel->setText(p && *p > 0 && *p < 0.5 ? QStr("The limits are the " + LimitsDescription(*p, rule) +
                                                            ". The prediction itself may lie outside them.")
                                                     : QString());
    };
    connect(CL_pEdit, &QLineEdit::textChanged, this, describe);
    connect(LimitsRuleCombo, &QComboBox::currentIndexChanged, this, describe);
    g->setColumnStretch(2, 1);
    g->setRowStretch(row, 1);
}

void TOptionsFrame::BuildOptimize() {
    OptimizeSheet = new QWidget;
    PageControl->addTab(OptimizeSheet, "Optimize");
    auto* g = new QGridLayout(OptimizeSheet);
    ConvCritEdit = NumEdit(OptimizeSheet, fkDigits | fkReal);
    VaseSizeUpDown = UpDown(OptimizeSheet, OptionLimits::VaseSize);
    InstallKeyFilter(VaseSizeUpDown, [this](char& Key) { IntegerEditKeyPress(Key); });
    GofMethodCombo = DropDown(OptimizeSheet, MethodNames(gof_FractionCorrect, GofMethodName));
    GOFIncEdit = NumEdit(OptimizeSheet, fkDigits | fkReal);
    ThreadsUpDown = UpDown(OptimizeSheet, OptionLimits::Threads);
    ThreadsUpDown->setToolTip("Threads for optimising, bootstraps and gradients; 0 takes one per core. "
                              "The results are the same with any number");
    InstallKeyFilter(ThreadsUpDown, [this](char& Key) { IntegerEditKeyPress(Key); });
    const std::pair<const char*, QWidget*> rows[] = {{"Convergence crit.", ConvCritEdit},
                                                     {"'Vase' size:", VaseSizeUpDown},
                                                     {"Goodness of fit:", GofMethodCombo},
                                                     {"Stop criterion stepwise:", GOFIncEdit},
                                                     {"Threads (0: one per core):", ThreadsUpDown}};
    const int row = AddLabelledRows(g, OptimizeSheet, rows);

    RangesGroup = new QGroupBox("Ranges for optimizing", OptimizeSheet);
    auto* r = new QGridLayout(RangesGroup);
    r->addWidget(new QLabel("Min.", RangesGroup), 0, 1);
    r->addWidget(new QLabel("Max.", RangesGroup), 0, 2);
    minWeightEdit = NumEdit(RangesGroup, fkDigits | fkReal);
    MaxWeightEdit = NumEdit(RangesGroup, fkDigits | fkReal);
    MinRangeEdit = NumEdit(RangesGroup, fkDigits | fkReal);
    MaxRangeEdit = NumEdit(RangesGroup, fkDigits | fkReal);
    MinDistPowerEdit = NumEdit(RangesGroup, fkDigits | fkReal);
    MaxDistPowerEdit = NumEdit(RangesGroup, fkDigits | fkReal);
    MinNearestPoinstEdit = NumEdit(RangesGroup, fkDigits | fkReal);
    MaxNearestPointsEdit = NumEdit(RangesGroup, fkDigits | fkReal);
    const std::tuple<const char*, QLineEdit*, QLineEdit*> pairs[] = {
        {"Weights of vars:", minWeightEdit, MaxWeightEdit},
        {"Ranges of vars:", MinRangeEdit, MaxRangeEdit},
        {"Distance power:", MinDistPowerEdit, MaxDistPowerEdit},
        {"Num. of nearest points:", MinNearestPoinstEdit, MaxNearestPointsEdit},
    };
    // Row 0 holds the Min./Max. headings, so the pairs start at row 1, with the lower bound in
    // column 1 and the upper in column 2.
    int prow = 1;
    for (const auto& [label, lo, hi] : pairs) {
        r->addWidget(new QLabel(label, RangesGroup), prow, 0);
        r->addWidget(lo, prow, 1);
        r->addWidget(hi, prow, 2);
        ++prow;
    }
    r->setColumnStretch(3, 1);
    // The group spans all three columns below the labelled rows, and the row after it takes the
    // spare height.
    g->addWidget(RangesGroup, row, 0, 1, 3);
    g->setColumnStretch(2, 1);
    g->setRowStretch(row + 1, 1);
}

void TOptionsFrame::BuildFont() {
    FontSheet = new QWidget;
    PageControl->addTab(FontSheet, "Fonts");
    auto* v = new QVBoxLayout(FontSheet);
    auto* group = new QGroupBox("Font of windows", FontSheet);
    auto* h = new QHBoxLayout(group);
    TheFontPanel = new QLabel(FontSample, group);
    TheFontPanel->setFrameShape(QFrame::Panel);
    TheFontPanel->setFrameShadow(QFrame::Sunken);
    TheFontPanel->setAlignment(Qt::AlignCenter);
    TheFontPanel->setMinimumSize(180, 48);
    // The sample starts in the application font. FormClose compares it with QApplication::font to
    // decide whether to apply a change.
    TheFontPanel->setFont(QApplication::font());
    ChangeFontButton = new QPushButton("Change", group);
    ChangeFontButton->setAutoDefault(false);
    connect(ChangeFontButton, &QPushButton::clicked, this, [this] { ChangeDialogFontClick(); });
    h->addWidget(TheFontPanel, 1);
    h->addWidget(ChangeFontButton, 0, Qt::AlignVCenter);
    v->addWidget(group);
    v->addStretch(1);
}

void TOptionsFrame::FormShow() {
    // Without a database there is nothing to load.
    if (!FDb) return;
    TKernoModel& m = *FDb->Model();
    const TAdvancedOptions& o = FDb->AdvancedOptions();
    // The dissimilarity list is rebuilt from the engine's names on every load, before the model's
    // method is selected by index.
    DistCombo->clear();
    DistCombo->addItems(MethodNames(Chebychev, DissimilarityName));
    StandCombo->setCurrentIndex(m.StandMethod);
    DistCombo->setCurrentIndex(m.DissimilMethod);
    PredictionMethodCombo->setCurrentIndex(m.PredictionMethod);
    NearestPointsUpDown->setValue(m.NNearestPoints);
    CritDissimPercUpDown->setValue(m.CritDissimPerc);
    // Counts above the spin box maximum show as that maximum, and since FormClose writes the spin
    // value back, OK stores the capped count.
    NBootstrapUpDown->setValue(static_cast<int>(std::min<double>(o.NBootstrap, OptionLimits::NBootstrap.Max)));
    VaseSizeUpDown->setValue(static_cast<int>(std::min<double>(o.VaseSize, OptionLimits::VaseSize.Max)));
    ThreadsUpDown->setValue(o.Threads);

    DistancePowerEdit->setText(NumberText(m.DistPower));
    // Missing distances show as "NAN" through DistanceText.
    MinDistanceEdit->setText(DistanceText(m.MinDistance));
    MaxDistanceEdit->setText(DistanceText(m.MaxDistance));
    BootFractEdit->setText(NumberText(o.BootFract));
    CL_pEdit->setText(NumberText(o.CL_p));
    LimitsRuleCombo->setCurrentIndex(o.LimitsRule);
    ConvCritEdit->setText(NumberText(o.ConvCrit));
    GOFIncEdit->setText(NumberText(o.GofInc));
    minWeightEdit->setText(NumberText(o.minWeight));
    MaxWeightEdit->setText(NumberText(o.maxWeight));
    MinRangeEdit->setText(NumberText(o.minRange));
    MaxRangeEdit->setText(NumberText(o.maxRange));
    MinNearestPoinstEdit->setText(NumberText(o.MinNearestPoints));
    MaxNearestPointsEdit->setText(NumberText(o.MaxNearestPoints));
    MinDistPowerEdit->setText(NumberText(o.MinDistPower));
    MaxDistPowerEdit->setText(NumberText(o.MaxDistPower));

    GofMethodCombo->setCurrentIndex(o.GofMethod);
    // The sample is reset to the application font, which drops a font chosen earlier but never
    // applied.
    TheFontPanel->setFont(QApplication::font());
    TheFontPanel->setToolTip(TheFontPanel->font().family() + ", " + QString::number(TheFontPanel->font().pointSize()));
}

QWidget* TOptionsFrame::CheckFields(QString& reason) const {
    for (const TFieldRule& r : FRules) {
        const std::string t = FieldText(r.Edit);
        // NaN text is skipped only for rules that allow it; for every other rule the text must
        // parse as a number.
        if (r.NanAllowed && IsNanText(t)) continue;
        const auto v = ParseNumber(t);
        if (!v) {
            reason = "'" + QStr(t) + (r.Integer ? "' is not a valid integer value" : "' is not a valid floating point value");
            return r.Edit;
        }
        // An integer rule needs a whole number no larger in magnitude than 2147483647, so "3.5"
        // and "3e10" are both rejected.
        if (r.Integer && (*v != std::floor(*v) || std::fabs(*v) > 2147483647.0)) {
            reason = "'" + QStr(t) + "' is not a valid integer value";
            return r.Edit;
        }
        // The settings-file limit always applies, but Min and Max only while FRangeChecks is on.
        // Example: a distance power of 0 lies above the maximum of -0.0001 and is rejected.
        if (r.Limit && !r.Limit->Contains(*v)) {
            reason = QStr(r.Limit->OutOfRange(t));
            return r.Edit;
        }
        if (FRangeChecks && (*v < r.Min || *v > r.Max)) {
            reason = QStr(t) + " is not within the valid range of " + QStr(FormatGeneral(15, r.Min)) + "-" +
                     QStr(FormatGeneral(15, r.Max));
            return r.Edit;
        }
    }
    return nullptr;
}

void TOptionsFrame::FormClose(int modalResult) {
    // Cancel, or a frame without a database, stores nothing. A field that fails the check throws
    // EKernoError before any value is written.
    if (modalResult != QDialog::Accepted || !FDb) return;
    QString reason;
    if (CheckFields(reason)) throw EKernoError(StdStr(reason));
    TKernoModel& m = *FDb->Model();
    TAdvancedOptions& o = FDb->AdvancedOptions();
    // The model's selection is flagged as changed before any of its settings are written.
    m.SetChangedselection(true);
    m.StandMethod = static_cast<TStandardize>(std::max(0, StandCombo->currentIndex()));
    m.DissimilMethod = static_cast<TDissimilarity>(std::max(0, DistCombo->currentIndex()));
    m.PredictionMethod = static_cast<TPredictionMethod>(std::max(0, PredictionMethodCombo->currentIndex()));
    m.NNearestPoints = NearestPointsUpDown->value();
    m.DistPower = Number(DistancePowerEdit);
    m.MaxDistance = Distance(MaxDistanceEdit);
    m.MinDistance = Distance(MinDistanceEdit);

    const QFont font = TheFontPanel->font();
    // The font is applied and copied into the database's font description only when it differs
    // from the application font. The FontChanged hook runs either way.
    if (font != QApplication::font()) {
        QApplication::setFont(font);
        DescOfFont(font, FDb->TheFont());
    }
    if (MainWindowHooks().FontChanged) MainWindowHooks().FontChanged();

    m.CritDissimPerc = CritDissimPercUpDown->value();
    o.NBootstrap = static_cast<std::uint32_t>(NBootstrapUpDown->value());
    o.BootFract = Number(BootFractEdit);
    o.CL_p = Number(CL_pEdit);
    o.LimitsRule = static_cast<TLimitsRule>(std::max(0, LimitsRuleCombo->currentIndex()));
    o.ConvCrit = Number(ConvCritEdit);
    o.GofInc = Number(GOFIncEdit);
    o.VaseSize = static_cast<std::uint32_t>(VaseSizeUpDown->value());
    o.minRange = Number(MinRangeEdit);
    o.maxRange = Number(MaxRangeEdit);
    o.minWeight = Number(minWeightEdit);
    // The nearest-point bounds go through Integer, since their rules demand whole numbers.
    o.MinNearestPoints = Integer(MinNearestPoinstEdit);
    o.MinDistPower = Number(MinDistPowerEdit);
    o.maxWeight = Number(MaxWeightEdit);
    o.MaxNearestPoints = Integer(MaxNearestPointsEdit);
    o.MaxDistPower = Number(MaxDistPowerEdit);
    o.GofMethod = static_cast<TGofMethod>(std::max(0, GofMethodCombo->currentIndex()));
    o.Threads = ThreadsUpDown->value();
    // The thread count takes effect at once as well as being stored; the hook that follows lets
    // other windows refresh.
    SetThreadCount(o.Threads);
    if (MainWindowHooks().UpdateChildWindows) MainWindowHooks().UpdateChildWindows();
}

void TOptionsFrame::SetDefaults() {
    if (!FDb) return;
    // SetModelDefaults acts on the model right away, before OK or Cancel. FormShow then reloads
    // every field from the model and the options.
    FDb->SetModelDefaults(FDb->Model());
    FormShow();
}

void TOptionsFrame::ChangeDialogFontClick() {
    // Qt's own font dialog is used rather than the native one. A choice made here only changes the
    // sample until FormClose applies it.
    QFontDialog dialog(TheFontPanel->font(), this);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.setWindowTitle("Font");
    if (dialog.exec() != QDialog::Accepted) return;
    TheFontPanel->setFont(dialog.selectedFont());
    TheFontPanel->setToolTip(TheFontPanel->font().family() + ", " + QString::number(TheFontPanel->font().pointSize()));
}

void TOptionsFrame::ShowTab(int index) {
    QWidget* const sheets[] = {PredictionSheet, BootstrapSheet, OptimizeSheet, FontSheet};
    // Indexes 0 to 3 map to the sheets in the order they were built; any other index is ignored.
    if (index >= 0 && index < 4) PageControl->setCurrentWidget(sheets[index]);
}

void TOptionsFrame::IntegerEditKeyPress(char& Key) { FilterNumberKey(Key, fkDigits); }
void TOptionsFrame::NanEditKeyPress(char& Key) { FilterNumberKey(Key, fkDigits | fkReal | fkNan); }
void TOptionsFrame::NumEditKeyPress(char& Key) { FilterNumberKey(Key, fkDigits | fkReal); }

const TOptionsFrame::TFieldRule* TOptionsFrame::RuleOf(const QLineEdit* edit) const {
    for (const TFieldRule& r : FRules)
        if (r.Edit == edit) return &r;
    return nullptr;
}

void TOptionsFrame::NumEditExit(QLineEdit* edit) {
    const TFieldRule* r = RuleOf(edit);
    // An edit without a rule gets no check.
    if (!r) return;
    CheckNumberText(edit, r->NanAllowed, r->Min, r->Max);
}

bool TOptionsFrame::CheckNumberText(QLineEdit* edit, bool nanAllowed, double min, double max) {
    std::string text = FieldText(edit);
    try {
        // Without range checks only AskValidNumber runs. With range checks, an allowed "nan" is
        // left as typed, and any other text goes through AskValidNumber and then AskNumberInRange.
        if (!FRangeChecks) {
            text = AskValidNumber(text, !nanAllowed);
        } else if (!(nanAllowed && SameText(text, "nan"))) {
            // The substance page wants a number in range; an empty field is none.
            text = AskNumberInRange(AskValidNumber(text, true), true, max, min);
        }
    } catch (const EKernoError& e) {
        // A rejected value keeps the field's text and shows the message; nothing is written back.
        Platform().ShowMessage(e.what());
        return false;
    }
    // The text these calls return replaces the field's text only when it differs.
    if (QStr(text) != edit->text()) edit->setText(QStr(text));
    return true;
}

}  // namespace kerno
