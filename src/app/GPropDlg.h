// "Graph properties": every series' pen, marker and arrows (applied at
// once), the plot's settings, its titles, and range, ticks, digits, exponent
// and transformation of each axis. The title boxes offer markup helpers.
#pragma once
#include <QWidget>
#include <vector>

#include "app/MyDlg.h"
#include "plot/Canvas.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QGroupBox;

namespace kerno {

class TPlot;
class TScale;
class TMarkedPen;

// The 16 colours of the colour-id table as an 8 by 2 grid to pick from.
class TColorGrid : public QWidget {
    Q_OBJECT
public:
    explicit TColorGrid(QWidget* parent = nullptr);
    int Selected() const { return selected_; }
    TColorRef SelectedColor() const;
    // Selects the cell of that colour, else the first.
    void SetColor(TColorRef color);
    void Select(int cell);
    QSize sizeHint() const override { return {8 * 18 + 1, 2 * 18 + 1}; }

signals:
    void Changed();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int selected_ = 0;
};

// A sample of a series' pen: plain ends and a marked middle part.
class TPenSample : public QWidget {
public:
    explicit TPenSample(QWidget* parent = nullptr) : QWidget(parent) { setMinimumSize(120, 24); }
    TMarkedPen* Pen = nullptr;

protected:
    void paintEvent(QPaintEvent*) override;
};

class TGraphPropertiesDlg : public TMyDialog {
    Q_OBJECT
public:
    explicit TGraphPropertiesDlg(QWidget* parent = nullptr);

    TPlot* Plot() const { return FPlot; }
    // Fills the dialog from the plot.
    void SetPlot(TPlot* aPlot);
    // Writes the series page back and shows the chosen series.
    virtual void UpdateSeries();
    virtual void UpdateDialog();
    // Writes the whole dialog into the plot and repaints it.
    virtual void UpdatePlot();

    QTabWidget* PageControl1 = nullptr;
    // Series page.
    QComboBox* SeriesCombo = nullptr;
    QLineEdit* TitleEdit = nullptr;
    TColorGrid* LineColorGrid = nullptr;
    QComboBox* LineStyleCombo = nullptr;
    QSpinBox* LineSizeSpin = nullptr;
    TPenSample* Sample = nullptr;
    TColorGrid* FillColorGrid = nullptr;
    QComboBox* FillStyleCombo = nullptr;
    QComboBox* MarkerCombo = nullptr;
    QSpinBox* MarkerSizeSpin = nullptr;
    QSpinBox* ArrowSizeSpin = nullptr;
    QSpinBox* SkipSpin = nullptr;
    // Graph settings page.
    QButtonGroup* ScalingGroup = nullptr;  // 0 one scale, 1 more scales
    QSpinBox* AveragingSpin = nullptr;
    QCheckBox* HideAveragingCheck = nullptr;
    QSpinBox* RotationSpin = nullptr;
    QSpinBox* TiltSpin = nullptr;
    QSpinBox* ScaleFactorSpin = nullptr;
    QButtonGroup* LegendGroup = nullptr;  // 0 none, 1 top, 2 right, 3 bottom, 4 window
    QCheckBox* StackCheck = nullptr;
    QCheckBox* AutoRescaleCheck = nullptr;
    QCheckBox* PercentilesCheck = nullptr;
    QCheckBox* TimeBreakCheck = nullptr;
    // Titles page.
    QTableWidget* TitlesGrid = nullptr;
    QLineEdit* TitleCellEdit = nullptr;
    // The axis controls, shared by the axis pages.
    QWidget* AxisPanel = nullptr;
    QLineEdit* MinimumEdit = nullptr;
    QLineEdit* MaximumEdit = nullptr;
    QSpinBox* TicsSpin = nullptr;
    QSpinBox* SubTicsSpin = nullptr;
    QComboBox* TransformationCombo = nullptr;
    QSpinBox* DigitsSpin = nullptr;
    QSpinBox* ExponentSpin = nullptr;
    QCheckBox* PolarCheck = nullptr;
    QLineEdit* PolarPeriodEdit = nullptr;
    QMenu* MarkupMenu = nullptr;

    // The markup helpers on a title box.
    void WrapSelection(QLineEdit* edit, const QString& caption);
    void InsertSymbol(QLineEdit* edit);
    void ChooseFont(QLineEdit* edit);
    // Tag texts for a font chosen over the plot's font: the FONT tag (empty
    // when nothing differs) and the style tags to add.
    static QString FontTag(const TFontSpec& chosen, const TFontSpec& plotFont, int dpi = 96);
    static QStringList StyleTags(const TFontSpec& chosen, const TFontSpec& plotFont);
    static QString WrapText(const QString& text, const QString& openTag);

protected:
    TPlot* FPlot = nullptr;
    int CurrentSeries = -1;
    TScale* CurrentScale = nullptr;
    bool Updating = false;
    // The range texts as the current scale's page showed them: a range the
    // user typed differs, and holds until the user rescales.
    QString LoadedMinimum, LoadedMaximum;

private:
    QWidget* BuildSeriesPage();
    QWidget* BuildSettingsPage();
    QWidget* BuildTitlesPage();
    void BuildAxisPanel();
    void PageChanged(int index);
    void ApplySeriesControls();
    void SeriesControlChanged();
    void LoadSeries();
    void WriteScale();
    void LoadScale(TScale* scale, bool isX);
    void CommitTitleCell();
    void PlaceTitleEditor(int row);
    void AttachMarkupMenu(QLineEdit* edit);
    TScale* ScaleOfPage(int index) const;
    std::vector<QWidget*> axisPages_;
    QLineEdit* menuTarget_ = nullptr;
    int titleRow_ = -1;
};

}  // namespace kerno
