// The options of the current model and of every model (bootstrap,
// optimisation ranges), and the font of the windows, on four tabs. The frame
// edits the database's objects directly when it is closed with OK.
#pragma once
#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace kerno {

class TKernoModelBase;
struct TFontDesc;
struct TOptionLimit;

// What the options tell the main window; unset while there is none.
struct TMainWindowHooks {
    std::function<void()> FontChanged;
    std::function<void()> UpdateChildWindows;
};
TMainWindowHooks& MainWindowHooks();

// The windows' font: the application's, as the settings file keeps it.
QFont FontOfDesc(const TFontDesc& desc);
void DescOfFont(const QFont& font, TFontDesc& desc);

class TOptionsFrame : public QWidget {
    Q_OBJECT
public:
    // The framework's tabs, in order.
    enum { PredictionTab, BootstrapTab, OptimizeTab, FontTab };

    // A null database leaves the fields empty and stores nothing.
    explicit TOptionsFrame(TKernoModelBase* db, QWidget* parent = nullptr);

    QTabWidget* PageControl = nullptr;
    QWidget *PredictionSheet = nullptr, *BootstrapSheet = nullptr, *OptimizeSheet = nullptr,
            *FontSheet = nullptr;
    QComboBox *StandCombo = nullptr, *DistCombo = nullptr, *PredictionMethodCombo = nullptr,
              *GofMethodCombo = nullptr;
    // An edit with its up-down buttons.
    QSpinBox *NearestPointsUpDown = nullptr, *CritDissimPercUpDown = nullptr, *NBootstrapUpDown = nullptr,
             *VaseSizeUpDown = nullptr, *ThreadsUpDown = nullptr;
    QLineEdit *DistancePowerEdit = nullptr, *MinDistanceEdit = nullptr, *MaxDistanceEdit = nullptr;
    QLineEdit *BootFractEdit = nullptr, *CL_pEdit = nullptr;
    // Percentiles or bias-corrected percentiles, in the order of TLimitsRule;
    // the label says what the limits of the p typed are.
    QComboBox* LimitsRuleCombo = nullptr;
    QLabel* LimitsLabel = nullptr;
    QLineEdit *ConvCritEdit = nullptr, *GOFIncEdit = nullptr;
    QGroupBox* RangesGroup = nullptr;
    QLineEdit *minWeightEdit = nullptr, *MaxWeightEdit = nullptr, *MinRangeEdit = nullptr,
              *MaxRangeEdit = nullptr, *MinDistPowerEdit = nullptr, *MaxDistPowerEdit = nullptr,
              *MinNearestPoinstEdit = nullptr, *MaxNearestPointsEdit = nullptr;
    QLabel* TheFontPanel = nullptr;
    QPushButton* ChangeFontButton = nullptr;

    // Stores the fields when modalResult is QDialog::Accepted. A field that
    // is not a number raises an error naming it before anything is stored.
    virtual void FormClose(int modalResult);
    // Fills the fields from the database.
    virtual void FormShow();
    // The first field whose text cannot be stored, with the reason; null
    // when all can.
    virtual QWidget* CheckFields(QString& reason) const;

    // The current model's defaults (at once), then the fields again.
    void SetDefaults();
    void ChangeDialogFontClick();
    // One of the framework's tabs in front, whatever pages a descendant adds.
    void ShowTab(int index);
    // Number fields also check the ranges of the substance page.
    void SetRangeChecks(bool on) { FRangeChecks = on; }
    bool RangeChecks() const { return FRangeChecks; }

    void IntegerEditKeyPress(char& Key);
    void NanEditKeyPress(char& Key);
    void NumEditKeyPress(char& Key);
    // The field's text must be a number (or NAN for the distances); the
    // input box asks until it is, and the text that passes is written back.
    void NumEditExit(QLineEdit* edit);

protected:
    TKernoModelBase* Database() const { return FDb; }
    // Checks a number text on leaving its field; false when the user gave up.
    bool CheckNumberText(QLineEdit* edit, bool nanAllowed, double min, double max);

private:
    struct TFieldRule {
        QLineEdit* Edit;
        bool NanAllowed;
        bool Integer;
        double Min, Max;  // the substance page's range
        // What the settings file reads back; always checked.
        const TOptionLimit* Limit = nullptr;
    };
    void BuildPrediction();
    void BuildBootstrap();
    void BuildOptimize();
    void BuildFont();
    QLineEdit* NumEdit(QWidget* parent, int keyFlags);
    const TFieldRule* RuleOf(const QLineEdit* edit) const;

    TKernoModelBase* FDb;
    bool FRangeChecks = false;
    std::vector<TFieldRule> FRules;
};

}  // namespace kerno
