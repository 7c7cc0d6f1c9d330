// The gradient plots: the predicted effect classes of the current model over
// a series of toxic units, one stacked-area chart per organism group, with
// observed classes the user types in drawn over them.
#pragma once
#include <QChartView>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

#include "app/MyDlg.h"
#include "domain/AquGradient.h"

class QAbstractAxis;
class QAbstractSeries;
class QAction;
class QAreaSeries;
class QLineSeries;
class QMenu;
class QScatterSeries;
class QTabBar;

namespace aquarix {

class TAquarix;

// Label of effect class c (from 0) with 3 or 5 classes.
QString ClassLabel(int c, int nClasses);

// What a point of the chart shows.
struct TChartHit {
    enum TKind { hitBackground, hitAxis, hitSeries, hitLegend } Kind = hitBackground;
    QAbstractAxis* Axis = nullptr;
    QAbstractSeries* Series = nullptr;
};

class TGradChartView : public QChartView {
public:
    using QChartView::QChartView;
    std::function<void(QPoint)> OnDoubleClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class TGradDialog : public kerno::TMyDialog {
    Q_OBJECT
public:
    // Raises "No toxic unit found" for a model that neither weighs nor
    // selects by toxic units; then the window does not open.
    explicit TGradDialog(TAquarix& db, QWidget* parent = nullptr);
    ~TGradDialog() override;

    bool FShowTU = false;
    kerno::TConditionalVar* ToxUnitCondVar = nullptr;
    kerno::TSelectionVar* ToxUnitSelVar = nullptr;
    double OldTu;

    QTabBar* PageControl = nullptr;
    TGradChartView* ChartView = nullptr;
    QChart* Chart = nullptr;
    std::array<QAreaSeries*, 5> ClassSeries{};
    QAreaSeries* Series7 = nullptr;     // "not enough data", for the legend only
    QScatterSeries* Series6 = nullptr;  // observed classes
    QMenu* PopupMenu = nullptr;
    QAction *CopyAction = nullptr, *ToxicUnitsAction = nullptr, *RangeAction = nullptr, *TablesAction = nullptr,
            *PropertiesAction = nullptr;

    TAquarix& Database() const { return db; }
    int NClasses() const;
    int NGroups() const { return static_cast<int>(FGroups.size()); }
    // Group g as shown on its tab and in titles ("Insects"), not its variable.
    QString GroupName(int g) const { return FGroups[static_cast<size_t>(g)]; }
    int ActiveGroup() const;

    // Steps. Entries past nConc are kept, so that a number of steps lowered
    // and raised again gives back what was typed.
    int nConc() const { return FNConc; }
    void SetnConc(int n);
    double TU(int i) const { return FTU[static_cast<size_t>(i)]; }
    void SetTU(int i, double tu);
    double ConcMug(int i) const;
    void SetConc(int i, double mug);
    double Conc(int i) const { return ConcMug(i) / UnitDivisor(); }
    QString UnitText() const;
    double UnitDivisor() const;
    void SetLogTU(int Start, double Value);

    // Observed class of step i for group g; 0 is none.
    double Obs(int i, int g) const;
    void SetObs(int i, int g, double cls);
    // Steps with a stored observation entry of group g (at least nConc).
    int ObsCount(int g) const;

    // Class c (0 to 4) of step i of the group last filled; 0 where the model
    // had no prediction.
    double Pred(int i, int c) const { return FPred[static_cast<size_t>(i * 5 + c)]; }
    double Pred5(int i, int c) const { return FPred5[static_cast<size_t>(i * 5 + c)]; }
    double Pred95(int i, int c) const { return FPred95[static_cast<size_t>(i * 5 + c)]; }

    // The predictions of all steps for group g. The sweep runs only when the
    // steps changed since the last one; it shows its progress and may be
    // stopped, which leaves the earlier numbers and returns false.
    bool FillPred(int g);
    // Fills the chart for the active tab.
    void PageChange();

    TChartHit HitAt(QPoint viewPos) const;
    void OpenProperties(int tab, QAbstractAxis* axis = nullptr, QAbstractSeries* series = nullptr);
    void ChartDoubleClick(QPoint viewPos);
    void CopyToClipboard();
    void ShowTables();
    void ChangeRange();
    void ToggleToxicUnits();
    // Draws the chart at the given size.
    void PaintChart(QPainter& painter, QSize size);

    QAbstractAxis* BottomAxis() const;
    QAbstractAxis* LeftAxis() const;
    QAbstractAxis* RightAxis() const;
    // Called with the sweep's steps (for tests that stop it).
    std::function<bool(int, int)> ProgressHook;

private:
    void BuildChart();
    double XOf(int i) const;
    TAquarix& db;
    std::vector<std::string> FGroupVars;  // the groups' variables, "(Is) Insects"
    QStringList FGroups;                 // and their names as shown
    int FNConc = 0;
    std::vector<double> FTU;
    std::vector<std::vector<double>> FObs;  // per group, per step
    std::vector<double> FPred, FPred5, FPred95;
    std::vector<TGradientStep> FSweep;
    std::vector<double> FSweptTU;
    bool FLimits = false;
    bool FSweeping = false;
};

// Opens the gradient window on the current model; a model without toxic
// units gets the message instead.
void ShowGradientDialog(TAquarix& db, QWidget* parent);

}  // namespace aquarix
