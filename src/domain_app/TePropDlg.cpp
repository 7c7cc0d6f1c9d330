/*
 * Builds a four-tab dialog that edits a Qt chart's series names and colours, its legend, its axes
 * and its title lines. Free helpers keep extra state on the chart and its axes as dynamic
 * properties ("titleLines", "autoScale", "autoMin", "autoMax"). The constructor fills the widgets
 * from the chart and wires the signals. A series title is written back when the combo moves to
 * another series or on OK, and axis edits are applied when another axis is picked or on OK.
 * ApplyAxis can swap an axis between linear and logarithmic through ReplaceAxis, which deletes the
 * old axis, so every axis pointer must be taken from its result.
 */
#include "domain_app/TePropDlg.h"

#include <QAbstractAxis>
#include <QAreaSeries>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScatterSeries>
#include <QTabWidget>
#include <QValueAxis>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "app/NumEdit.h"
#include "app/QtPlatform.h"
#include "core/KerStr.h"

namespace aquarix {

using kerno::QStr;
using kerno::StdStr;

// Returns the lines stored by SetChartTitleLines, or an empty list when the property was never
// set.
QStringList ChartTitleLines(const QChart* chart) { return chart->property("titleLines").toStringList(); }

// The plain lines are kept in a property because the visible title is HTML built from them and
// cannot be read back as lines.
void SetChartTitleLines(QChart* chart, const QStringList& lines) {
    chart->setProperty("titleLines", lines);
    QStringList escaped;
    // Each line is escaped so text such as "<8" shows literally, and the lines are joined with
    // <br>.
    for (const auto& l : lines) escaped << l.toHtmlEscaped();
    chart->setTitle("<div align=\"center\">" + escaped.join("<br>") + "</div>");
}

// Legend markers draw their labels as rich text, so each label is reset to its series' escaped
// name, and markers without a series are skipped. Call this after any series rename.
void RefreshLegendLabels(QChart* chart) {
    for (auto* m : chart->legend()->markers())
        if (m->series()) m->setLabel(m->series()->name().toHtmlEscaped());
}

// Needs an exact alignment match and returns the first such axis.
QAbstractAxis* ChartAxis(const QChart* chart, Qt::Alignment side) {
    for (auto* a : chart->axes())
        if (a->alignment() == side) return a;
    return nullptr;
}

bool AxisAutomatic(const QAbstractAxis* axis) {
    const QVariant v = axis->property("autoScale");
    // An axis whose property was never set has an invalid QVariant and counts as automatic.
    return !v.isValid() || v.toBool();
}

void SetAxisAutomatic(QAbstractAxis* axis, bool automatic) { axis->setProperty("autoScale", automatic); }

namespace {

// Only value and log axes have numeric ranges, and any other axis type is left unchanged.
void SetRange(QAbstractAxis* axis, double lo, double hi) {
    if (auto* v = qobject_cast<QValueAxis*>(axis)) v->setRange(lo, hi);
    if (auto* l = qobject_cast<QLogValueAxis*>(axis)) l->setRange(lo, hi);
}

double AxisMin(const QAbstractAxis* axis) {
    if (auto* v = qobject_cast<const QValueAxis*>(axis)) return v->min();
    if (auto* l = qobject_cast<const QLogValueAxis*>(axis)) return l->min();
    // Other axis types report 0 here and 1 from AxisMax, so the dialog shows a range of 0..1 for
    // them.
    return 0;
}

double AxisMax(const QAbstractAxis* axis) {
    if (auto* v = qobject_cast<const QValueAxis*>(axis)) return v->max();
    if (auto* l = qobject_cast<const QLogValueAxis*>(axis)) return l->max();
    return 1;
}

// An area series gives both its boundary lines so that auto-scaling covers the filled region.
// Other series kinds give no points.
QList<QPointF> SeriesPoints(const QAbstractSeries* s) {
    if (auto* xy = qobject_cast<const QXYSeries*>(s)) return xy->points();
    QList<QPointF> points;
    if (auto* area = qobject_cast<const QAreaSeries*>(s)) {
        if (area->upperSeries()) points += area->upperSeries()->points();
        if (area->lowerSeries()) points += area->lowerSeries()->points();
    }
    return points;
}

// ok reports whether the text parsed. On failure the result is 0, so callers must check ok before
// using it.
double Number(const QLineEdit* e, bool& ok) {
    const auto v = kerno::ParseNumber(StdStr(e->text()));
    ok = v.has_value();
    return v.value_or(0);
}

QString NumberText(double x) { return QStr(kerno::FormatGeneral(4, x)); }

}  // namespace

// A full autoMin/autoMax pair wins over the data. When only one of the two is set, it is ignored
// and the data extent is used.
void AutoScaleAxis(QChart* chart, QAbstractAxis* axis) {
    if (!axis) return;
    const QVariant fixedMin = axis->property("autoMin"), fixedMax = axis->property("autoMax");
    if (fixedMin.isValid() && fixedMax.isValid()) {
        SetRange(axis, fixedMin.toDouble(), fixedMax.toDouble());
        return;
    }
    const bool horizontal = axis->orientation() == Qt::Horizontal;
    const bool log = qobject_cast<QLogValueAxis*>(axis) != nullptr;
    // lo starts at +inf and hi at -inf, so the first qualifying point sets both. If no point
    // qualifies, lo stays above hi.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (auto* s : chart->series()) {
        if (!s->isVisible() || !s->attachedAxes().contains(axis)) continue;
        for (const QPointF& p : SeriesPoints(s)) {
            const double v = horizontal ? p.x() : p.y();
            // Values that are not finite are skipped, and so are non-positive values on a log
            // axis, which it cannot show.
            if (!std::isfinite(v) || (log && v <= 0)) continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    // Is true when no point was found, so the axis keeps its current range.
    if (!(lo <= hi)) return;
    // A single value would give a range of zero width, so it is widened: on a log axis 5 becomes
    // 2.5..10, on a linear axis 4.5..5.5.
    if (lo == hi) {
        if (log) {
            lo /= 2;
            hi *= 2;
        } else {
            lo -= 0.5;
            hi += 0.5;
        }
    }
    SetRange(axis, lo, hi);
}

// Returns the same axis when it is already of the requested kind. Otherwise the old axis is
// deleted, so the caller must drop its pointer and use the returned one.
QAbstractAxis* ReplaceAxis(QChart* chart, QAbstractAxis* axis, bool logarithmic) {
    const bool isLog = qobject_cast<QLogValueAxis*>(axis) != nullptr;
    if (isLog == logarithmic) return axis;
    QAbstractAxis* made = nullptr;
    if (logarithmic) {
        auto* l = new QLogValueAxis;
        l->setBase(10);
        l->setLabelFormat("%g");
        l->setMinorTickCount(0);
        made = l;
    } else {
        auto* v = new QValueAxis;
        v->setLabelFormat("%g");
        made = v;
    }
    made->setTitleText(axis->titleText());
    made->setTitleFont(axis->titleFont());
    made->setLabelsFont(axis->labelsFont());
    made->setGridLineVisible(axis->isGridLineVisible());
    made->setLineVisible(axis->isLineVisible());
    made->setVisible(axis->isVisible());
    // Copying the dynamic properties keeps the automatic flag and any fixed automatic range across
    // the swap.
    for (const char* p : {"autoScale", "autoMin", "autoMax"}) made->setProperty(p, axis->property(p));
    const Qt::Alignment side = axis->alignment();
    // The attached series must be collected before removeAxis detaches them from the old axis.
    const auto attached = [&] {
        QList<QAbstractSeries*> list;
        for (auto* s : chart->series())
            if (s->attachedAxes().contains(axis)) list << s;
        return list;
    }();
    // The range is read before the deletion so that a manual range can be carried over.
    const double lo = AxisMin(axis), hi = AxisMax(axis);
    chart->removeAxis(axis);
    delete axis;
    chart->addAxis(made, side);
    for (auto* s : attached) s->attachAxis(made);
    // A manual range is kept unless the new log axis cannot show a minimum at or below zero. For
    // example, a manual range of -1..10 switched to log is auto-scaled instead.
    if (!AxisAutomatic(made) && (!logarithmic || lo > 0))
        SetRange(made, lo, hi);
    else
        AutoScaleAxis(chart, made);
    return made;
}

// For an area series the colour is its fill colour, and series that are neither area nor XY report
// black.
QColor TTePropDialog::SeriesColor(const QAbstractSeries* series) {
    if (auto* a = qobject_cast<const QAreaSeries*>(series)) return a->color();
    if (auto* xy = qobject_cast<const QXYSeries*>(series)) return xy->color();
    return Qt::black;
}

// The area's brush is copied and only its colour changed, so its fill style is kept.
void TTePropDialog::SetSeriesColor(QAbstractSeries* series, const QColor& color) {
    if (auto* a = qobject_cast<QAreaSeries*>(series)) {
        QBrush b = a->brush();
        b.setColor(color);
        a->setBrush(b);
    } else if (auto* xy = qobject_cast<QXYSeries*>(series)) {
        xy->setColor(color);
    }
}

// aTab is the index of the tab shown first, anAxis is the axis shown on the Axes tab (the left
// axis when null), and aSeries is the series preselected.
TTePropDialog::TTePropDialog(QChart* aChart, int aTab, QWidget* parent, QAbstractAxis* anAxis,
                             QAbstractSeries* aSeries)
    : TMyDialog(parent), FChart(aChart) {
    setWindowTitle("Graph properties");
    auto* layout = new QVBoxLayout(Client);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl = new QTabWidget(Client);
    layout->addWidget(PageControl);

    auto* seriesPage = new QWidget;
    auto* sf = new QFormLayout(seriesPage);
    SeriesCombo = new QComboBox(seriesPage);
    SeriesTitleEdit = new QLineEdit(seriesPage);
    ColorSwatch = new QLabel(seriesPage);
    ColorSwatch->setFixedSize(40, 20);
    ColorSwatch->setFrameShape(QFrame::Box);
    ColorSwatch->setAutoFillBackground(true);
    ColorButton = new QPushButton("Color", seriesPage);
    // Turning off auto-default keeps this button from acting as the dialog's default button when
    // Enter is pressed.
    ColorButton->setAutoDefault(false);
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(ColorSwatch);
    colourRow->addWidget(ColorButton);
    colourRow->addStretch(1);
    sf->addRow("Series", SeriesCombo);
    sf->addRow("Title", SeriesTitleEdit);
    sf->addRow("", colourRow);
    PageControl->addTab(seriesPage, "Series");

    auto* legendPage = new QWidget;
    auto* lv = new QVBoxLayout(legendPage);
    LegendVisible = new QCheckBox("Visible", legendPage);
    auto* posBox = new QGroupBox("Position", legendPage);
    auto* pl = new QVBoxLayout(posBox);
    // Button ids 0..3 follow the order Left, Right, Top, Bottom. The alignment mapping below and
    // the sides array in OKBtnClick rely on this order.
    LegendPosition = new QButtonGroup(this);
    const char* positions[] = {"Left", "Right", "Top", "Bottom"};
    for (int i = 0; i < 4; ++i) {
        auto* r = new QRadioButton(positions[i], posBox);
        LegendPosition->addButton(r, i);
        pl->addWidget(r);
    }
    LegendFontButton = new QPushButton("Font", legendPage);
    LegendFontButton->setAutoDefault(false);
    lv->addWidget(LegendVisible);
    lv->addWidget(posBox);
    lv->addWidget(LegendFontButton, 0, Qt::AlignLeft);
    lv->addStretch(1);
    PageControl->addTab(legendPage, "Legend");

    auto* axesPage = new QWidget;
    auto* ag = new QGridLayout(axesPage);
    auto* sideBox = new QGroupBox(axesPage);
    auto* sl = new QVBoxLayout(sideBox);
    // As with the legend, ids 0..3 index the sides arrays used in the idClicked handler and in the
    // enabling loop.
    AxisGroup = new QButtonGroup(this);
    const char* sides[] = {"Left axis", "Right axis", "Top axis", "Bottom axis"};
    for (int i = 0; i < 4; ++i) {
        auto* r = new QRadioButton(sides[i], sideBox);
        AxisGroup->addButton(r, i);
        sl->addWidget(r);
    }
    AxisTitleEdit = new QLineEdit(axesPage);
    AxisTitleFontButton = new QPushButton("Font", axesPage);
    auto* scaleBox = new QGroupBox("Scale", axesPage);
    auto* scf = new QFormLayout(scaleBox);
    MinEdit = new QLineEdit(scaleBox);
    MaxEdit = new QLineEdit(scaleBox);
    IncrementEdit = new QLineEdit(scaleBox);
    // The key filter only limits what can be typed, and ApplyAxis still parses and checks the
    // text.
    for (auto* e : {MinEdit, MaxEdit, IncrementEdit}) kerno::InstallNumberKeyFilter(e, kerno::fkDigits | kerno::fkReal);
    AxisLabelFontButton = new QPushButton("Font", scaleBox);
    LogCheck = new QCheckBox("Logarithmic", scaleBox);
    scf->addRow("Minimum", MinEdit);
    scf->addRow("Maximum", MaxEdit);
    scf->addRow("Increment", IncrementEdit);
    scf->addRow(AxisLabelFontButton, LogCheck);
    for (auto* b : {AxisTitleFontButton, AxisLabelFontButton}) b->setAutoDefault(false);
    ag->addWidget(sideBox, 0, 0, 3, 1);
    ag->addWidget(new QLabel("Title", axesPage), 0, 1);
    ag->addWidget(AxisTitleEdit, 0, 2);
    ag->addWidget(AxisTitleFontButton, 0, 3);
    ag->addWidget(scaleBox, 1, 1, 2, 3);
    PageControl->addTab(axesPage, "Axes");

    auto* titlesPage = new QWidget;
    auto* tv = new QVBoxLayout(titlesPage);
    tv->addWidget(new QLabel("Titles:", titlesPage));
    TitlesMemo = new QPlainTextEdit(titlesPage);
    TitlesFontButton = new QPushButton("Font", titlesPage);
    TitlesFontButton->setAutoDefault(false);
    tv->addWidget(TitlesMemo);
    tv->addWidget(TitlesFontButton, 0, Qt::AlignLeft);
    PageControl->addTab(titlesPage, "Titles");

    // The opening state: automatic left and bottom axes, every active series.
    for (auto side : {Qt::AlignLeft, Qt::AlignBottom})
        if (auto* a = ChartAxis(FChart, side)) {
            // Opening the dialog resets the left and bottom axes to automatic and rescales them,
            // so any earlier manual range on them is discarded.
            SetAxisAutomatic(a, true);
            AutoScaleAxis(FChart, a);
        }
    // Only visible series are listed. FSeries indices match combo indices, and every handler
    // relies on that.
    for (auto* s : FChart->series())
        if (s->isVisible()) FSeries << s;
    for (int i = 0; i < FSeries.size(); ++i)
        SeriesCombo->addItem(EntryText(static_cast<int>(FChart->series().indexOf(FSeries[i])), FSeries[i]->name()));
    LegendVisible->setChecked(FChart->legend()->isVisible());
    const Qt::Alignment la = FChart->legend()->alignment();
    // Any alignment other than left, right or top maps to the Bottom button.
    LegendPosition->button(la == Qt::AlignLeft ? 0 : la == Qt::AlignRight ? 1 : la == Qt::AlignTop ? 2 : 3)
        ->setChecked(true);
    TitlesMemo->setPlainText(ChartTitleLines(FChart).join('\n'));

    // The title edit still belongs to the previously shown series (FSeriesShown), so it is saved
    // before the new series is shown.
    connect(SeriesCombo, &QComboBox::currentIndexChanged, this, [this](int) {
        ApplySeriesTitle();
        ShowSeries();
    });
    // Only the combo text changes while typing, and the series name itself is set later by
    // ApplySeriesTitle.
    connect(SeriesTitleEdit, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int i = SeriesCombo->currentIndex();
        if (i < 0) return;
        SeriesCombo->setItemText(i, EntryText(static_cast<int>(FChart->series().indexOf(FSeries[i])), t));
    });
    connect(ColorButton, &QPushButton::clicked, this, [this] {
        const int i = SeriesCombo->currentIndex();
        if (i < 0) return;
        const QColor c = QColorDialog::getColor(SeriesColor(FSeries[i]), this, "Color");
        // An invalid colour means the colour dialog was cancelled.
        if (!c.isValid()) return;
        SetSeriesColor(FSeries[i], c);
        // Repaints the swatch with the new colour.
        ShowSeries();
    });
    connect(LegendFontButton, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, FChart->legend()->font(), this, "Font");
        if (ok) FChart->legend()->setFont(f);
    });
    // When the chosen side has no axis, a message is shown and the radio selection is put back on
    // the current axis. Otherwise the move happens only after the current axis's edits are
    // applied.
    connect(AxisGroup, &QButtonGroup::idClicked, this, [this](int id) {
        static const Qt::Alignment sides[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignTop, Qt::AlignBottom};
        QAbstractAxis* next = ChartAxis(FChart, sides[id]);
        if (!next) {
            kerno::Platform().ShowMessage("The chart has no " + StdStr(AxisGroup->button(id)->text().toLower()));
            SelectAxis(FCurrentAxis);
            return;
        }
        if (ApplyAxis()) SelectAxis(next);
    });
    connect(AxisTitleFontButton, &QPushButton::clicked, this, [this] {
        if (!FCurrentAxis) return;
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, FCurrentAxis->titleFont(), this, "Font");
        if (ok) FCurrentAxis->setTitleFont(f);
    });
    connect(AxisLabelFontButton, &QPushButton::clicked, this, [this] {
        if (!FCurrentAxis) return;
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, FCurrentAxis->labelsFont(), this, "Font");
        if (ok) FCurrentAxis->setLabelsFont(f);
    });
    connect(TitlesFontButton, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, FChart->titleFont(), this, "Font");
        if (ok) FChart->setTitleFont(f);
    });
    // OK goes through OKBtnClick, which calls accept itself only after validation. The direct
    // connection to accept is removed so that invalid axis input keeps the dialog open.
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    disconnect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

    for (int i = 0; i < 4; ++i) {
        static const Qt::Alignment sides[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignTop, Qt::AlignBottom};
        // Sides without an axis are disabled, and the handler's null check still covers them.
        AxisGroup->button(i)->setEnabled(ChartAxis(FChart, sides[i]) != nullptr);
    }
    // When the chart has no left axis and anAxis is null, FCurrentAxis stays null and the axis
    // fields are left empty.
    SelectAxis(anAxis ? anAxis : ChartAxis(FChart, Qt::AlignLeft));
    if (aSeries)
        SelectSeries(aSeries);
    else
        ShowSeries();
    // aTab is read as a TTab value.
    PageControl->setCurrentIndex(aTab);
    resize(460, 360);
}

// Builds the label "Series <position>: <title>" for a combo entry.
QString TTePropDialog::EntryText(int position, const QString& title) const {
    return "Series " + QString::number(position) + ": " + title;
}

// FSeriesShown records which series the title edit shows, so ApplySeriesTitle writes to that
// series even after the combo has moved. It is -1 when the combo is empty.
void TTePropDialog::ShowSeries() {
    const int i = SeriesCombo->currentIndex();
    FSeriesShown = i;
    if (i < 0) return;
    FCurrentSeries = FSeries[i];
    SeriesTitleEdit->setText(FCurrentSeries->name());
    QPalette pal = ColorSwatch->palette();
    pal.setColor(QPalette::Window, SeriesColor(FCurrentSeries));
    ColorSwatch->setPalette(pal);
}

void TTePropDialog::ApplySeriesTitle() {
    // The bounds check covers an empty combo and the state before any series was shown.
    if (FSeriesShown < 0 || FSeriesShown >= FSeries.size()) return;
    FSeries[FSeriesShown]->setName(SeriesTitleEdit->text());
    RefreshLegendLabels(FChart);
}

// A series not in the list, for example a hidden one, is ignored. When it is already current,
// setCurrentIndex would emit no signal, so ShowSeries is called directly.
void TTePropDialog::SelectSeries(QAbstractSeries* series) {
    const auto i = FSeries.indexOf(series);
    if (i < 0) return;
    if (SeriesCombo->currentIndex() == i)
        ShowSeries();
    else
        SeriesCombo->setCurrentIndex(static_cast<int>(i));
}

void TTePropDialog::SelectAxis(QAbstractAxis* axis) {
    // Set even when null, so the font handlers and ApplyAxis see that there is no axis.
    FCurrentAxis = axis;
    if (!axis) return;
    const Qt::Alignment side = axis->alignment();
    AxisGroup->button(side == Qt::AlignLeft ? 0 : side == Qt::AlignRight ? 1 : side == Qt::AlignTop ? 2 : 3)
        ->setChecked(true);
    ShowAxis();
}

// Requires a non-null FCurrentAxis.
void TTePropDialog::ShowAxis() {
    AxisTitleEdit->setText(FCurrentAxis->titleText());
    MinEdit->setText(NumberText(AxisMin(FCurrentAxis)));
    MaxEdit->setText(NumberText(AxisMax(FCurrentAxis)));
    // With dynamic ticks the increment is the tick interval. With fixed ticks it is
    // span/(count-1): 0..10 with 5 ticks gives 2.5, and max(1,…) avoids division by zero when
    // there is a single tick. Log axes show "1".
    if (auto* v = qobject_cast<QValueAxis*>(FCurrentAxis))
        IncrementEdit->setText(v->tickType() == QValueAxis::TicksDynamic
                                   ? NumberText(v->tickInterval())
                                   : NumberText((v->max() - v->min()) / std::max(1, v->tickCount() - 1)));
    else
        IncrementEdit->setText("1");
    LogCheck->setChecked(qobject_cast<QLogValueAxis*>(FCurrentAxis) != nullptr);
}

bool TTePropDialog::ApplyAxis() {
    // With no axis there is nothing to apply, so it reports success.
    if (!FCurrentAxis) return true;
    bool okMin = false, okMax = false, okInc = false;
    const double lo = Number(MinEdit, okMin), hi = Number(MaxEdit, okMax), inc = Number(IncrementEdit, okInc);
    // The first invalid field, checked in the order minimum, maximum, increment, gets the message
    // and the focus.
    for (auto [ok, edit] : {std::pair{okMin, MinEdit}, std::pair{okMax, MaxEdit}, std::pair{okInc, IncrementEdit}})
        if (!ok) {
            kerno::Platform().ShowMessage("'" + StdStr(edit->text()) + "' is not a valid floating point value");
            PageControl->setCurrentIndex(tabAxes);
            edit->setFocus();
            return false;
        }
    // The negated comparisons also reject NaN. A log axis additionally needs a minimum above zero.
    if (!(lo < hi) || (LogCheck->isChecked() && !(lo > 0))) {
        kerno::Platform().ShowMessage(LogCheck->isChecked() ? "A logarithmic axis needs a minimum above 0"
                                                            : "The maximum must lie above the minimum");
        PageControl->setCurrentIndex(tabAxes);
        return false;
    }
    FCurrentAxis->setTitleText(AxisTitleEdit->text());
    const bool wasLog = qobject_cast<QLogValueAxis*>(FCurrentAxis) != nullptr;
    // ReplaceAxis deletes the old axis, so FCurrentAxis must be reassigned from its result.
    if (wasLog != LogCheck->isChecked()) FCurrentAxis = ReplaceAxis(FChart, FCurrentAxis, LogCheck->isChecked());
    // The increment is applied only to linear axes, only when it is positive, and only when it
    // gives at most 1000 steps. For example, 0..10 by 0.001 gives 10000 steps and is ignored.
    // Ticks are anchored at the minimum.
    if (auto* v = qobject_cast<QValueAxis*>(FCurrentAxis); v && inc > 0 && (hi - lo) / inc <= 1000) {
        v->setTickType(QValueAxis::TicksDynamic);
        v->setTickAnchor(lo);
        v->setTickInterval(inc);
    }
    // The range is set, and the axis switched to manual, only when the typed minimum and maximum
    // together differ from the current range by more than 1e-4. Otherwise the automatic setting is
    // kept.
    if (std::fabs(hi - AxisMax(FCurrentAxis)) + std::fabs(lo - AxisMin(FCurrentAxis)) > 1e-4) {
        SetAxisAutomatic(FCurrentAxis, false);
        SetRange(FCurrentAxis, lo, hi);
    }
    return true;
}

void TTePropDialog::OKBtnClick() {
    // Axis validation runs first, so a failure leaves the series title, legend and titles
    // unapplied and the dialog open.
    if (!ApplyAxis()) return;
    ApplySeriesTitle();
    static const Qt::Alignment sides[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignTop, Qt::AlignBottom};
    const int pos = LegendPosition->checkedId();
    // checkedId is -1 when no button is checked, and then the legend keeps its alignment.
    if (pos >= 0) FChart->legend()->setAlignment(sides[pos]);
    FChart->legend()->setVisible(LegendVisible->isChecked());
    // Splitting on '\n' turns an empty memo into a single empty line.
    SetChartTitleLines(FChart, TitlesMemo->toPlainText().split('\n'));
    // Relabels the legend so that names renamed in this dialog show escaped.
    RefreshLegendLabels(FChart);
    accept();
}

}  // namespace aquarix
