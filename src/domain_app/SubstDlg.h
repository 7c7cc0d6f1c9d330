// The first page of the one-substance wizard: the substance, its exposure and
// toxic units, and which features weigh in the analogy or restrict the cases.
#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MyWhiz.h"
#include "domain/AquExposure.h"
#include "domain/AquModel.h"
#include "domain/AquReport.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;
class QTabWidget;

namespace aquarix {

class TAquOptionsPage;
class TIrregApplDialog;
class TProfilePlot;

class TSubstDialog : public kerno::TMyWhizard {
    Q_OBJECT
public:
    // The exposure type of a concentration profile.
    static constexpr const char* ProfileItemText = ProfileExposureText;

    // Raises "One or more variables not found" for a case base without the
    // domain's variables.
    explicit TSubstDialog(TAquarix& db, QWidget* parent = nullptr);
    ~TSubstDialog() override;

    QTabWidget* PageControl = nullptr;
    QComboBox* CasCombo = nullptr;
    QPushButton *AddNewButton = nullptr, *EditButton = nullptr, *DeleteButton = nullptr;
    QTableWidget* FeatureGrid = nullptr;
    QLabel* NoCasesLabel = nullptr;
    QComboBox* ExpTypeCombo = nullptr;
    QLabel *ConcLabel = nullptr, *IntervalLabel = nullptr;
    QLineEdit *ConcEdit = nullptr, *IntervalEdit = nullptr;
    QPushButton* SchemeButton = nullptr;
    // The profile's file and units, its plot and what it tells.
    QWidget* ProfileBox = nullptr;
    QLabel* ProfileFileLabel = nullptr;
    QPushButton* ProfileButton = nullptr;
    QComboBox *ProfileTimeCombo = nullptr, *ProfileConcCombo = nullptr;
    TProfilePlot* ProfilePlot = nullptr;
    QLabel* ProfileInfoLabel = nullptr;
    QLabel *TULabel = nullptr, *ToxUnitLabel = nullptr, *TWA7Label = nullptr, *TWA21Label = nullptr;
    QPushButton* ResetButton = nullptr;
    QListWidget *WeighCheckList = nullptr, *SelectCheckList = nullptr;
    QComboBox *EffectKindCombo = nullptr, *EffectCombo = nullptr, *ExposureCombo = nullptr,
              *HydrologyCombo = nullptr;
    QPushButton* LoadButton = nullptr;
    TAquOptionsPage* OptionsPage = nullptr;
    std::unique_ptr<TIrregApplDialog> IrregApplDialog;

    double HC50, DT50;
    int ntimes = 1;
    double peakTU, twa7TU, twa21TU;
    TExposureScheme LastScheme;
    // Toxic units of a model read from a file that kept no exposure: they
    // stand as saved until the user enters an exposure.
    struct TSavedUnits {
        TToxicUnitKind Kind;
        double Units;
    };
    std::optional<TSavedUnits> SavedUnits;
    // The profile chosen (kept while another exposure type is on view), and
    // what it holds, or why it could not be read.
    TProfileSource ProfileSource;
    std::optional<TConcentrationProfile> Profile;
    std::string ProfileError;

    virtual void FillSubstanceList(int aMode);
    void ComputeToxicUnits();
    // The exposure as a report states it, from the scheme the toxic units
    // were last computed from.
    virtual std::vector<TReportItem> ReportExposure(TToxicUnitKind kind) const;
    void SelectSubstance(std::int32_t id);
    // Reads the profile of the source and shows it with its toxic units;
    // false when it cannot be read (the page says why, and a message does
    // when `tell`).
    bool LoadProfile(const TProfileSource& source, bool tell);
    virtual void Reset();
    // What the page describes, as the model is built from it.
    TSubstanceChoice Choice() const;
    // The checks of the "Weight using" and "Select using" lists.
    std::array<bool, wh_Count> WeightChecks() const;
    std::array<bool, sel_Count> SelectChecks() const;
    virtual void ShowModelSettings();
    // Builds the model; false with a message when the page cannot be left
    // with Next: an entry is missing or unreadable, no feature weighs, or a
    // value lies outside the case base's range (the model is built then).
    virtual bool CheckAndBuildModel();
    // Builds the model from the page as it stands, without the checks.
    virtual void BuildModel();
    void DeleteSubstance();
    virtual void LoadSettings(const QString& fileName);

    void OKBtnClick() override;
    void PrevBtnClick() override;
    void CancelBtnClick() override;
    // Previous goes back a tab before it leaves the page.
    bool HasStepBefore() const override;

protected:
    void FormHide() override;
    void keyPressEvent(QKeyEvent* event) override;
    // Help explains the page on view: "<page caption> tab".
    QString HelpKeyword() const override;

protected:
    void BuildFirstPage(QWidget* page);
    void BuildProfileRow(QWidget* page, QGridLayout* grid);
    void BuildSecondPage(QWidget* page);
    virtual void SubstanceChanged();
    virtual void ExposureTypeChanged();
    virtual void ConcentrationChanged();
    void KindChanged();
    // Shows an exposure kept with a model in the page's fields.
    void RestoreScheme(const TExposureScheme& scheme);
    // The user entered an exposure: toxic units from a model file give way.
    void ForgetSavedUnits();
    // Whether the exposure type uses the interval (duration) field, and the
    // concentration field (all but an irregular scheme).
    // Fills the exposure list; the choice is read from the item's place in it,
    // never from its wording.
    void SetExposureItems(std::vector<TExposureItem> items);
    const TExposureItem& ExposureItem() const;
    // The kind of toxic units chosen.
    TToxicUnitKind ChosenKind() const;
    bool IntervalInUse() const;
    bool ConcentrationInUse() const;
    bool ProfileInUse() const;
    // The user chose an exposure type: one that needs a DT50 the substance
    // lacks is turned back, saying why; a profile without a file asks for it.
    void ExposureTypeChosen();
    // The file chooser of the profile.
    void ChooseProfileFile();
    // The profile's plot and summary, or why there is none.
    void ShowProfile();
    // The concentration and interval in use must be numbers, and the toxic
    // units weighed or selected on must be known; a refused entry gets a
    // message and the focus.
    bool CheckEntries();
    enum class TBuilt { No, OutOfRange, Yes };
    // CheckEntries, then the model with the range check; a warning is shown
    // once, in one message.
    TBuilt BuildChecked();
    // Alt+G: the model and its gradient plots.
    void ShowGradient();
    void CheckChanged(QListWidget* list, int row);
    void ComboChanged(QComboBox* combo, int item);
    void PageChanged();
    void SetCheck(QListWidget* list, int row, bool on);
    bool IsChecked(const QListWidget* list, int row) const;
    void EditSubstance(bool isNew);

    TAquarix& db;
    bool updating_ = false;
    std::vector<TExposureItem> ExposureList;
    bool outOfRange_ = false;  // the last CheckAndBuildModel warned
    std::string tuFault_;      // why the last toxic units could not be computed
};

}  // namespace aquarix
