/*
 * Shows gradient plots: for each response group, picked by tab, the predicted class probabilities
 * are drawn as stacked areas over a logarithmic axis of concentration or toxic units. Observed
 * classes appear as dots on a right-hand axis. The dialog owns the step data (toxic units,
 * observations, predictions), which TGradDataDialog and TGradTableDialog read and change through
 * its accessors. PageChange is the single refresh. FillPred runs the costly GradientSweep only
 * when the toxic units differ from the last swept list, then copies the active group's values, and
 * the series are rebuilt from them. Double-clicks are hit-tested to open the properties dialog on
 * the matching tab.
 */
#include "domain_app/GradDlg.h"

#include <QAbstractAxis>
#include <QAction>
#include <QApplication>
#include <QAreaSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressDialog>
#include <QScatterSeries>
#include <QTabBar>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "app/QtPlatform.h"
#include "cbr/KerModel.h"
#include "cbr/KerModelVar.h"
#include "core/FileContent.h"
#include "core/KerStr.h"
#include "core/ScopeGuard.h"
#include "domain/AquBase.h"
#include "domain/AquGroups.h"
#include "domain_app/GradDatDlg.h"
#include "domain_app/GradTableDlg.h"
#include "domain_app/TePropDlg.h"
#include "plot/QtCanvas.h"

namespace aquarix {

using kerno::QStr;

namespace {

// Labels for the five-class and the three-class schemes, indexed by class from 0.
const char* const FiveLabels[5] = {"no effect", "slight effect", "clear effect - recovery <8 weeks",
                                   "clear effect - recovery unknown", "clear effect - recovery >8 weeks"};
const char* const ThreeLabels[3] = {"no effect", "slight effect", "clear effect"};

// Sized in pixels, so the text does not depend on the screen's point scaling.
QFont PixelFont(int pixels) {
    QFont f;
    f.setPixelSize(pixels);
    return f;
}

}  // namespace

QString ClassLabel(int c, int nClasses) {
    // Any class count other than 3 uses the five labels; an index out of range gives an empty
    // label.
    if (nClasses == 3) return c >= 0 && c < 3 ? ThreeLabels[c] : "";
    return c >= 0 && c < 5 ? FiveLabels[c] : "";
}

void TGradChartView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A left double-click goes to OnDoubleClick when one is set; other buttons keep the view's own
    // handling.
    if (event->button() == Qt::LeftButton && OnDoubleClick) {
        OnDoubleClick(event->position().toPoint());
        return;
    }
    QChartView::mouseDoubleClickEvent(event);
}

TGradDialog::TGradDialog(TAquarix& aDb, QWidget* parent) : TMyDialog(parent), db(aDb) {
    setWindowTitle("Gradient Plots");
    setSizeGripEnabled(true);
    const TGradientTarget target = FindGradientTarget(db);
    ToxUnitCondVar = target.ToxUnitCondVar;
    ToxUnitSelVar = target.ToxUnitSelVar;
    OldTu = target.OldTu;
    // Confidence limits are swept only when bootstrapping is enabled.
    FLimits = db.AdvancedOptions().NBootstrap > 0;
    // Without the substance's HC50 there are no concentrations to show.
    FShowTU = kerno::IsMissingFloat(db.CurrentHC50()) || !(db.CurrentHC50() > 0);
    // Only original response variables that have a Variable become groups. FGroupVars keeps the
    // names the sweep results are matched by, and FGroups keeps the tab captions.
    for (const auto* orig : db.Model()->FOriginalRespVars)
        if (orig->Variable()) {
            FGroupVars.push_back(orig->Variable()->Name());
            FGroups << QStr(GroupDisplayName(orig->Variable()->Name(), orig->Variable()->FullName()));
        }
    // FObs is sized before SetnConc, which pads each group's list to the step count.
    FObs.resize(FGroupVars.size());
    SetnConc(GradientDefaultSteps);
    // Seeds the steps from the second one (index 1) with 0.025, after SetnConc has made room for
    // them.
    SetLogTU(1, 0.025);

    auto* layout = new QVBoxLayout(Client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PageControl = new QTabBar(Client);
    PageControl->setExpanding(false);
    PageControl->setDrawBase(true);
    for (const auto& g : FGroups) PageControl->addTab(g);
    layout->addWidget(PageControl);
    ChartView = new TGradChartView(Client);
    ChartView->setRenderHint(QPainter::Antialiasing);
    layout->addWidget(ChartView, 1);
    // The chart and its series must exist before PageChange fills them.
    BuildChart();

    PopupMenu = new QMenu(this);
    CopyAction = PopupMenu->addAction("Copy to clipboard");
    PopupMenu->addSeparator();
    ToxicUnitsAction = PopupMenu->addAction("Toxic Units");
    ToxicUnitsAction->setCheckable(true);
    ToxicUnitsAction->setChecked(FShowTU);
    RangeAction = PopupMenu->addAction("Change Concentration Range");
    TablesAction = PopupMenu->addAction("Tables");
    PopupMenu->addSeparator();
    PropertiesAction = PopupMenu->addAction("Properties");
    ChartView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ChartView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu->popup(ChartView->mapToGlobal(p)); });
    connect(CopyAction, &QAction::triggered, this, [this] { CopyToClipboard(); });
    connect(ToxicUnitsAction, &QAction::triggered, this, [this] { ToggleToxicUnits(); });
    connect(RangeAction, &QAction::triggered, this, [this] { ChangeRange(); });
    connect(TablesAction, &QAction::triggered, this, [this] { ShowTables(); });
    connect(PropertiesAction, &QAction::triggered, this, [this] { OpenProperties(TTePropDialog::tabSeries); });
    ChartView->OnDoubleClick = [this](QPoint p) { ChartDoubleClick(p); };
    connect(PageControl, &QTabBar::currentChanged, this, [this](int) { PageChange(); });
    resize(900, 620);
    // The first PageChange runs the sweep for the first tab.
    PageChange();
}

TGradDialog::~TGradDialog() = default;

// Any class count other than 3 is treated as 5.
int TGradDialog::NClasses() const { return db.NClasses() == 3 ? 3 : 5; }

// Gives -1 while the tab bar does not exist yet, and also when it has no tabs.
int TGradDialog::ActiveGroup() const { return PageControl ? PageControl->currentIndex() : -1; }

void TGradDialog::BuildChart() {
    Chart = new QChart;
    // The view made a chart of its own, which it releases without freeing.
    QChart* own = ChartView->chart();
    ChartView->setChart(Chart);
    delete own;
    Chart->setBackgroundBrush(Qt::white);
    Chart->setPlotAreaBackgroundBrush(Qt::white);
    Chart->setPlotAreaBackgroundVisible(true);
    Chart->setTitleFont(PixelFont(18));
    Chart->setTitleBrush(Qt::black);
    Chart->legend()->setFont(PixelFont(17));
    Chart->legend()->setAlignment(Qt::AlignRight);
    Chart->legend()->setMarkerShape(QLegend::MarkerShapeRectangle);
    SetChartTitleLines(Chart, {"Effect of", "on ..."});

    auto* bottom = new QLogValueAxis;
    bottom->setBase(10);
    bottom->setLabelFormat("%g");
    bottom->setMinorTickCount(0);
    bottom->setGridLineVisible(false);
    bottom->setLineVisible(false);
    bottom->setTitleText("Concentration");
    bottom->setTitleFont(PixelFont(17));
    Chart->addAxis(bottom, Qt::AlignBottom);
    auto* left = new QValueAxis;
    left->setRange(0, 1);
    left->setTickType(QValueAxis::TicksDynamic);
    left->setTickAnchor(0);
    left->setTickInterval(0.2);
    left->setLabelFormat("%.1f");
    left->setMinorTickCount(0);
    left->setGridLineVisible(false);
    left->setLineVisible(false);
    left->setTitleText("Probability");
    left->setTitleFont(PixelFont(17));
    // Dynamic properties on the axis; PageChange sets the same pair on the right axis.
    left->setProperty("autoMin", 0.0);
    left->setProperty("autoMax", 1.0);
    Chart->addAxis(left, Qt::AlignLeft);
    auto* right = new QValueAxis;
    right->setTickType(QValueAxis::TicksDynamic);
    right->setTickAnchor(1);
    right->setTickInterval(1);
    right->setLabelFormat("%.0f");
    right->setMinorTickCount(0);
    right->setGridLineVisible(false);
    right->setLineVisible(false);
    right->setTitleText("Observed class");
    right->setTitleFont(PixelFont(17));
    // The right axis stays hidden until a group has observations.
    right->setVisible(false);
    Chart->addAxis(right, Qt::AlignRight);

    const int n = NClasses();
    // Five bands always exist. With n = 3, bands 4 and 5 are hidden, named "class 4" and "class
    // 5", coloured like class 3, and later filled with zero heights.
    for (int c = 0; c < 5; ++c) {
        auto* area = new QAreaSeries(new QLineSeries(this), new QLineSeries(this));
        const TClassColor col = ColorOfClass(std::min(c, n - 1), n);
        area->setBrush(QColor(col.Red, col.Green, col.Blue));
        area->setPen(Qt::NoPen);
        area->setPointsVisible(false);
        area->setName(c < n ? ClassLabel(c, n) : QString("class %1").arg(c + 1));
        Chart->addSeries(area);
        area->attachAxis(bottom);
        area->attachAxis(left);
        area->setVisible(c < n);
        ClassSeries[static_cast<size_t>(c)] = area;
    }
    Series7 = new QAreaSeries(new QLineSeries(this));
    Series7->setName("not enough data");
    Series7->setBrush(Qt::white);
    Series7->setPen(QPen(Qt::black, 1));
    Chart->addSeries(Series7);
    Series7->attachAxis(bottom);
    Series7->attachAxis(left);
    Series6 = new QScatterSeries;
    Series6->setName("observed class");
    Series6->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    Series6->setMarkerSize(8);
    Series6->setColor(Qt::black);
    Series6->setBorderColor(Qt::black);
    Chart->addSeries(Series6);
    Series6->attachAxis(bottom);
    Series6->attachAxis(right);
    // The observed-class legend entry stays hidden until PageChange finds observations.
    for (auto* m : Chart->legend()->markers(Series6)) m->setVisible(false);
    RefreshLegendLabels(Chart);
}

QAbstractAxis* TGradDialog::BottomAxis() const { return ChartAxis(Chart, Qt::AlignBottom); }
QAbstractAxis* TGradDialog::LeftAxis() const { return ChartAxis(Chart, Qt::AlignLeft); }
QAbstractAxis* TGradDialog::RightAxis() const { return ChartAxis(Chart, Qt::AlignRight); }

void TGradDialog::SetnConc(int n) {
    // A negative count becomes 0.
    n = std::max(n, 0);
    FNConc = n;
    const auto size = static_cast<size_t>(n);
    // FTU and FObs only grow, so values beyond a smaller count are kept for a later increase. The
    // predictions, five per step, are cleared.
    if (FTU.size() < size) FTU.resize(size, 0);
    for (auto& obs : FObs)
        if (obs.size() < size) obs.resize(size, 0);
    FPred.assign(size * 5, 0);
    FPred5.assign(size * 5, 0);
    FPred95.assign(size * 5, 0);
}

void TGradDialog::SetTU(int i, double tu) {
    // Indices outside the current steps are ignored.
    if (i >= 0 && i < FNConc) FTU[static_cast<size_t>(i)] = tu;
}

double TGradDialog::ConcMug(int i) const {
    if (kerno::IsMissingFloat(db.CurrentHC50())) return kerno::MissingFloat();
    // For example, 0.5 toxic units with an HC50 of 40 gives 20; a missing HC50 gives a missing
    // value.
    return TU(i) * db.CurrentHC50();
}

void TGradDialog::SetConc(int i, double mug) {
    // Without a positive HC50 no toxic unit can be derived, so nothing changes.
    if (kerno::IsMissingFloat(db.CurrentHC50()) || !(db.CurrentHC50() > 0)) return;
    SetTU(i, mug / db.CurrentHC50());
}

QString TGradDialog::UnitText() const {
    // The unit is chosen from the last step's concentration. A last step of 25000 gives " (mg/l)",
    // and UnitDivisor gives 1000 for the same thresholds.
    const double m = FNConc > 0 ? ConcMug(FNConc - 1) : 0;
    if (kerno::IsMissingFloat(m) || m <= 9999) return " (" + QStr(ConcentrationUnit()) + ")";
    if (m <= 9999999) return " (mg/l)";
    if (m <= 9999999999.0) return " (g/l)";
    return " (kg/l)";
}

double TGradDialog::UnitDivisor() const {
    const double m = FNConc > 0 ? ConcMug(FNConc - 1) : 0;
    if (kerno::IsMissingFloat(m) || m <= 9999) return 1;
    if (m <= 9999999) return 1000;
    if (m <= 9999999999.0) return 1000000;
    return 1000000000;
}

void TGradDialog::SetLogTU(int Start, double Value) {
    // Only the current steps are passed to the free SetLogTU; values kept beyond FNConc stay
    // untouched.
    std::vector<double> tu(FTU.begin(), FTU.begin() + FNConc);
    aquarix::SetLogTU(tu, Start, Value);
    std::copy(tu.begin(), tu.end(), FTU.begin());
}

double TGradDialog::Obs(int i, int g) const {
    // A group or step out of range reads as 0, which means no observation.
    if (g < 0 || g >= NGroups() || i < 0) return 0;
    const auto& obs = FObs[static_cast<size_t>(g)];
    return static_cast<size_t>(i) < obs.size() ? obs[static_cast<size_t>(i)] : 0;
}

void TGradDialog::SetObs(int i, int g, double cls) {
    if (g < 0 || g >= NGroups() || i < 0) return;
    auto& obs = FObs[static_cast<size_t>(g)];
    // The group's list grows to hold step i, with 0 in any new gaps.
    if (obs.size() <= static_cast<size_t>(i)) obs.resize(static_cast<size_t>(i) + 1, 0);
    obs[static_cast<size_t>(i)] = cls;
}

int TGradDialog::ObsCount(int g) const {
    if (g < 0 || g >= NGroups()) return 0;
    return static_cast<int>(FObs[static_cast<size_t>(g)].size());
}

bool TGradDialog::FillPred(int g) {
    const std::vector<double> tu(FTU.begin(), FTU.begin() + FNConc);
    bool complete = true;
    // The progress window lets events through; a second sweep must not
    // start inside the first.
    if (FSweeping) return false;
    // The sweep runs only when the toxic units differ from the last completed sweep; otherwise the
    // cached FSweep is reused.
    if (tu != FSweptTU) {
        FSweeping = true;
        // The guard clears FSweeping on every exit, exceptions included.
        const kerno::ScopeGuard done([this] { FSweeping = false; });
        kerno::TBusyCursor busy;
        QProgressDialog progress("Computing the predictions at each concentration...", "Stop", 0, FNConc, this);
        progress.setWindowTitle("Computing gradient");
        progress.setWindowModality(Qt::ApplicationModal);
        // The progress window appears only if the sweep takes more than 400 ms.
        progress.setMinimumDuration(400);
        try {
            // The callback stops the sweep when it returns false, either because ProgressHook
            // refuses or because Stop was pressed. A stopped sweep leaves FSweep and FSweptTU as
            // they were, so the next call sweeps again.
            FSweep = GradientSweep(db, tu, FLimits, [&](int done, int all) {
                progress.setValue(done);
                QApplication::processEvents();
                if (ProgressHook && !ProgressHook(done, all)) return false;
                return !progress.wasCanceled();
            });
            FSweptTU = tu;
        } catch (const EGradientStopped&) {
            complete = false;
        }
    }
    // Starts from zeros, so groups and steps without a result draw with zero height.
    FPred.assign(static_cast<size_t>(FNConc) * 5, 0);
    FPred5 = FPred;
    FPred95 = FPred;
    // An invalid group returns with every prediction at zero.
    if (g < 0 || g >= NGroups()) return complete;
    const std::string& var = FGroupVars[static_cast<size_t>(g)];
    // A missing limit counts as 0.
    auto present = [](double v) { return kerno::IsMissingFloat(v) ? 0.0 : v; };
    for (int i = 0; i < FNConc; ++i) {
        // After a stop only the steps computed at these very toxic units count.
        const auto s = static_cast<size_t>(i);
        if (s >= FSweep.size() || s >= FSweptTU.size() || FSweptTU[s] != tu[s]) continue;
        for (const auto& group : FSweep[s].Groups) {
            if (group.Variable != var) continue;
            for (size_t c = 0; c < 5; ++c) {
                if (kerno::IsMissingFloat(group.Pred[c])) continue;
                // Five values per step: step 2, class 1 is at index 11.
                FPred[s * 5 + c] = group.Pred[c];
                FPred5[s * 5 + c] = present(group.Pred5[c]);
                FPred95[s * 5 + c] = present(group.Pred95[c]);
            }
        }
    }
    return complete;
}

double TGradDialog::XOf(int i) const { return FShowTU ? TU(i) : Conc(i); }

void TGradDialog::PageChange() {
    const int g = ActiveGroup();
    FillPred(g);
    std::string title = db.Model()->Title();
    // Keeps the model title up to any '=', which is then trimmed.
    if (const auto eq = title.find('='); eq != std::string::npos) title.erase(eq);
    const QString line2 = g >= 0 ? GroupName(g) : QString("...");
    SetChartTitleLines(Chart, {"Effect of " + QStr(kerno::TrimText(title)) + " on", line2});
    QAbstractAxis* bottom = BottomAxis();
    if (bottom) bottom->setTitleText(FShowTU ? QString("Toxic units") : "Concentration" + UnitText());

    // A logarithmic axis cannot show zero or negative steps; the table does.
    std::vector<int> order;
    for (int i = 0; i < FNConc; ++i) {
        const double x = XOf(i);
        if (!kerno::IsMissingFloat(x) && std::isfinite(x) && x > 0) order.push_back(i);
    }
    // stable_sort keeps steps with equal x in their step order.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return XOf(a) < XOf(b); });
    const int n = NClasses();
    // Bands are stacked: each class spans from the running total to the total plus its
    // probability. Probabilities 0.6, 0.3 and 0.1 give bands 0–0.6, 0.6–0.9 and 0.9–1.0.
    std::vector<double> base(order.size(), 0);
    for (int c = 0; c < 5; ++c) {
        QList<QPointF> lower, upper;
        for (size_t k = 0; k < order.size(); ++k) {
            const double x = XOf(order[k]);
            // Classes beyond n get zero height, so their hidden bands stay flat.
            const double y = c < n ? Pred(order[k], c) : 0;
            lower << QPointF(x, base[k]);
            base[k] += y;
            upper << QPointF(x, base[k]);
        }
        QAreaSeries* s = ClassSeries[static_cast<size_t>(c)];
        s->lowerSeries()->replace(lower);
        s->upperSeries()->replace(upper);
    }
    QList<QPointF> observed;
    for (int i : order)
        if (g >= 0 && Obs(i, g) > 1e-30) observed << QPointF(XOf(i), Obs(i, g));
    Series6->replace(observed);
    const bool anyObserved = !observed.isEmpty();
    if (auto* right = qobject_cast<QValueAxis*>(RightAxis())) {
        // Classes 1 to n from 1 % to 99 % of the height.
        const double span = (n - 1) / 0.98;
        right->setRange(1 - 0.01 * span, n + 0.01 * span);
        right->setProperty("autoMin", 1 - 0.01 * span);
        right->setProperty("autoMax", n + 0.01 * span);
        right->setVisible(anyObserved);
    }
    for (auto* m : Chart->legend()->markers(Series6)) m->setVisible(anyObserved);
    for (int c = 0; c < 5; ++c)
        for (auto* m : Chart->legend()->markers(ClassSeries[static_cast<size_t>(c)])) m->setVisible(c < n);
    // Each axis is rescaled only while AxisAutomatic reports it as automatic, so a scale the user
    // has set is kept.
    if (bottom && AxisAutomatic(bottom)) AutoScaleAxis(Chart, bottom);
    if (auto* left = LeftAxis(); left && AxisAutomatic(left)) AutoScaleAxis(Chart, left);
}

TChartHit TGradDialog::HitAt(QPoint viewPos) const {
    TChartHit hit;
    const QPointF p = Chart->mapFromScene(ChartView->mapToScene(viewPos));
    // The checks run in order: legend, then observed dots, then class bands, then axes, and the
    // first match wins.
    if (Chart->legend()->isVisible() && Chart->legend()->geometry().contains(p)) {
        hit.Kind = TChartHit::hitLegend;
        return hit;
    }
    for (const QPointF& pt : Series6->points()) {
        const QPointF at = Chart->mapToPosition(pt, Series6);
        // A dot counts as hit within 6 px of its drawn centre.
        if (QLineF(at, p).length() <= 6) {
            hit.Kind = TChartHit::hitSeries;
            hit.Series = Series6;
            return hit;
        }
    }
    const QRectF area = Chart->plotArea();
    if (area.contains(p)) {
        for (auto* s : ClassSeries) {
            if (!s->isVisible()) continue;
            QPolygonF poly;
            // Builds the band's outline from the upper line forward and the lower line backward.
            for (const QPointF& pt : s->upperSeries()->points()) poly << Chart->mapToPosition(pt, s);
            const auto lower = s->lowerSeries()->points();
            for (auto it = lower.rbegin(); it != lower.rend(); ++it) poly << Chart->mapToPosition(*it, s);
            if (poly.size() > 2 && poly.containsPoint(p, Qt::OddEvenFill)) {
                hit.Kind = TChartHit::hitSeries;
                hit.Series = s;
                return hit;
            }
        }
        // Inside the plot area but on no band, the hit is returned as it was default-constructed.
        return hit;
    }
    const bool besideArea = p.y() >= area.top() && p.y() <= area.bottom();
    QAbstractAxis* axis = nullptr;
    // Left of the area, the left axis is hit. Right of it, the right axis is hit only while it is
    // visible. Below it, the bottom axis is hit.
    if (besideArea && p.x() < area.left())
        axis = LeftAxis();
    else if (besideArea && p.x() > area.right() && RightAxis() && RightAxis()->isVisible())
        axis = RightAxis();
    else if (p.y() > area.bottom() && p.x() >= area.left() && p.x() <= area.right())
        axis = BottomAxis();
    if (axis) {
        hit.Kind = TChartHit::hitAxis;
        hit.Axis = axis;
    }
    return hit;
}

void TGradDialog::OpenProperties(int tab, QAbstractAxis* axis, QAbstractSeries* series) {
    TTePropDialog dlg(Chart, tab, this, axis, series);
    dlg.exec();
    // The legend labels are refreshed from the chart after the dialog closes.
    RefreshLegendLabels(Chart);
}

void TGradDialog::ChartDoubleClick(QPoint viewPos) {
    const TChartHit hit = HitAt(viewPos);
    switch (hit.Kind) {
        case TChartHit::hitAxis: OpenProperties(TTePropDialog::tabAxes, hit.Axis); break;
        case TChartHit::hitSeries: OpenProperties(TTePropDialog::tabSeries, nullptr, hit.Series); break;
        case TChartHit::hitLegend: OpenProperties(TTePropDialog::tabLegend); break;
        case TChartHit::hitBackground: OpenProperties(TTePropDialog::tabTitles); break;
    }
}

void TGradDialog::PaintChart(QPainter& painter, QSize size) {
    // Renders the whole viewport scaled into the given size.
    ChartView->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), ChartView->viewport()->rect());
}

void TGradDialog::CopyToClipboard() {
    const QSize size = ChartView->viewport()->size();
    // The clipboard text is the window title followed by the chart's title lines joined by spaces.
    kerno::CopyPictureToClipboard(size, windowTitle() + " - " + ChartTitleLines(Chart).join(' '),
                                  [&](QPainter& p) { PaintChart(p, size); });
}

void TGradDialog::ToggleToxicUnits() {
    FShowTU = !FShowTU;
    ToxicUnitsAction->setChecked(FShowTU);
    PageChange();
}

void TGradDialog::ChangeRange() {
    {
        // The inner scope destroys the data dialog before the refresh.
        TGradDataDialog dlg(this);
        dlg.exec();
    }
    // The refresh sweeps again only if the toxic units changed.
    PageChange();
}

void TGradDialog::ShowTables() {
    TGradTableDialog dlg(this);
    dlg.SetDialog(this);
    dlg.exec();
}

void ShowGradientDialog(TAquarix& db, QWidget* parent) {
    std::unique_ptr<TGradDialog> dlg;
    try {
        dlg = std::make_unique<TGradDialog>(db, parent);
    } catch (const kerno::EKernoError& e) {
        kerno::Platform().ShowMessage(e.what());
        return;
    }
    dlg->exec();
}

}  // namespace aquarix
