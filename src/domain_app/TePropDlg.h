// The chart's properties: series titles and colours, the legend, the axes
// and the title lines. Works on any chart; the gradient window uses it.
#pragma once
#include <QChart>
#include <QStringList>

#include "app/MyDlg.h"

class QAbstractAxis;
class QAbstractSeries;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

namespace aquarix {

// The chart's title as lines (kept beside the rich-text title).
QStringList ChartTitleLines(const QChart* chart);
void SetChartTitleLines(QChart* chart, const QStringList& lines);

// The legend draws its labels as rich text: series names such as
// "recovery <8 weeks" are shown escaped.
void RefreshLegendLabels(QChart* chart);

// The chart's axis at one side, or null.
QAbstractAxis* ChartAxis(const QChart* chart, Qt::Alignment side);
// Whether the axis takes its range from the data ("autoScale", true unless
// switched off); the range it then takes.
bool AxisAutomatic(const QAbstractAxis* axis);
void SetAxisAutomatic(QAbstractAxis* axis, bool automatic);
// An automatic axis gets the range of the visible series' points along it,
// or its fixed automatic range ("autoMin", "autoMax") when it has one.
void AutoScaleAxis(QChart* chart, QAbstractAxis* axis);
// A logarithmic axis in place of a linear one or the reverse, with the same
// title, fonts, side and series.
QAbstractAxis* ReplaceAxis(QChart* chart, QAbstractAxis* axis, bool logarithmic);

class TTePropDialog : public kerno::TMyDialog {
    Q_OBJECT
public:
    enum TTab { tabSeries, tabLegend, tabAxes, tabTitles };
    TTePropDialog(QChart* aChart, int aTab, QWidget* parent = nullptr, QAbstractAxis* anAxis = nullptr,
                  QAbstractSeries* aSeries = nullptr);

    QChart* FChart;
    QAbstractAxis* FCurrentAxis = nullptr;
    QAbstractSeries* FCurrentSeries = nullptr;

    QTabWidget* PageControl = nullptr;
    QComboBox* SeriesCombo = nullptr;
    QLineEdit* SeriesTitleEdit = nullptr;
    QLabel* ColorSwatch = nullptr;
    QPushButton* ColorButton = nullptr;
    QCheckBox* LegendVisible = nullptr;
    QButtonGroup* LegendPosition = nullptr;
    QPushButton* LegendFontButton = nullptr;
    QButtonGroup* AxisGroup = nullptr;
    QLineEdit *AxisTitleEdit = nullptr, *MinEdit = nullptr, *MaxEdit = nullptr, *IncrementEdit = nullptr;
    QPushButton *AxisTitleFontButton = nullptr, *AxisLabelFontButton = nullptr;
    QCheckBox* LogCheck = nullptr;
    QPlainTextEdit* TitlesMemo = nullptr;
    QPushButton* TitlesFontButton = nullptr;

    // Applies the edits to the current axis; false (with a message) when a
    // number is not valid.
    bool ApplyAxis();
    void ApplySeriesTitle();
    void SelectSeries(QAbstractSeries* series);
    void SelectAxis(QAbstractAxis* axis);
    static QColor SeriesColor(const QAbstractSeries* series);
    static void SetSeriesColor(QAbstractSeries* series, const QColor& color);

protected:
    void OKBtnClick();

private:
    void ShowSeries();
    void ShowAxis();
    QString EntryText(int position, const QString& title) const;
    QList<QAbstractSeries*> FSeries;
    int FSeriesShown = -1;
};

}  // namespace aquarix
