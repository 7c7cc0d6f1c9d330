/*
 * A graph properties dialog that edits a TPlot in place. The controls are filled from the plot
 * with Updating set, so their change signals do not write back. Series controls are applied at
 * once, through SeriesControlChanged, to the series shown in the combo. Axis values are written
 * when the user moves to another axis page and by UpdatePlot, which also writes every other page.
 * A single axis panel is moved into whichever axis page is shown; CurrentScale names the scale it
 * last loaded, and WriteScale writes the panel into that scale. The title edits offer a menu that
 * wraps the selection in label markup, taken from the font dialog as well.
 */
#include "app/GPropDlg.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <numbers>

#include "app/Ascitable.h"
#include "app/FontTagDlg.h"
#include "app/QtPlatform.h"
#include "core/KerStr.h"
#include "core/KerTypes.h"
#include "plot/Plotform.h"
#include "plot/QtCanvas.h"

namespace kerno {

namespace {

// Side in pixels of one colour cell; TColorGrid lays out 16 of them, 8 across and 2 down.
constexpr int Cell = 18;
// A combo index is the stored style number itself, so these lists must stay in the order of the
// stored styles: 6 line styles, 14 fill styles and 10 markers.
const QStringList LineStyles = {"Solid", "Dash", "Dot", "Dash dot", "Dash dot dot", "No line"};
const QStringList FillStyles = {"Solid",      "75% filled", "50% filled",        "25% filled",
                                "12% filled", "6% filled",  "3% filled",         "Not filled",
                                "Horizontal", "Vertical",   "Forward diagonal",  "Backward diagonal",
                                "Cross",      "Diagonal cross"};
const QStringList Markers = {"No marker", "Pixel",   "Circle", "Rectangle", "Triangle",
                             "Diamond",   "Plus",    "Plus,thick", "Cross", "Cross,thick"};
const QStringList Transformations = {"None", "Logarithmic, log (x)", "Log (x + 1)", "Inverse, 1 / x", "1 / (x + 1)"};
// Maps the Transformations combo's items to scale transformations, index for index.
constexpr TTransformation TransformationOfItem[5] = {Tr_None, Tr_Logarithmic, Tr_LogPlus, Tr_Inverse,
                                                      Tr_InversePlus};
const QStringList TitleRows = {"Main title", "Subtitle", "X axis", "Y axis", "Z axis"};

int ItemOfTransformation(TTransformation t) {
    for (int i = 0; i < 5; ++i)
        if (TransformationOfItem[i] == t) return i;
    // A transformation not in the table shows as "None".
    return 0;
}

QComboBox* NewCombo(QWidget* parent, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->addItems(items);
    return c;
}

QSpinBox* NewSpin(QWidget* parent, int lo, int hi, int value) {
    auto* s = new QSpinBox(parent);
    s->setRange(lo, hi);
    s->setValue(value);
    return s;
}

// Clamps to 0..255 before narrowing, so a value of 300 is stored as 255 and -1 as 0, never
// wrapped.
std::uint8_t Byte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

TColorGrid::TColorGrid(QWidget* parent) : QWidget(parent) { setFixedSize(sizeHint()); }

// The colour of the selected cell, looked up through ColorOfId.
TColorRef TColorGrid::SelectedColor() const { return ColorOfId(static_cast<std::uint8_t>(selected_)); }

void TColorGrid::SetColor(TColorRef color) {
    int cell = 0;
    // Only the low 24 bits of the colour are compared. A colour not among the 16 selects cell 0.
    for (int i = 0; i < 16; ++i)
        if (ColorOfId(static_cast<std::uint8_t>(i)) == (color & 0xFFFFFF)) {
            cell = i;
            break;
        }
    // Unlike Select, this emits no Changed, so loading a series into the grid writes nothing back.
    selected_ = cell;
    update();
}

void TColorGrid::Select(int cell) {
    // Out-of-range cells and the cell already selected emit nothing.
    if (cell < 0 || cell > 15 || cell == selected_) return;
    selected_ = cell;
    update();
    emit Changed();
}

void TColorGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (int i = 0; i < 16; ++i) {
        // Cell i sits at column i % 8 and row i / 8. Example: cell 10 is at (36, 18).
        const QRect r((i % 8) * Cell, (i / 8) * Cell, Cell, Cell);
        // The swatch is inset 2 pixels inside its cell, leaving room for the selection frame drawn
        // around it.
        p.fillRect(r.adjusted(2, 2, -2, -2), ToQColor(ColorOfId(static_cast<std::uint8_t>(i))));
        p.setPen(Qt::gray);
        p.drawRect(r.adjusted(2, 2, -3, -3));
        if (i == selected_) {
            p.setPen(QPen(Qt::black, 2));
            p.drawRect(r.adjusted(1, 1, -1, -1));
        }
    }
}

void TColorGrid::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const int col = at.x() / Cell, row = at.y() / Cell;
    // Clicks beyond the 8 by 2 cells are ignored.
    if (col >= 0 && col < 8 && row >= 0 && row < 2) Select(row * 8 + col);
}

void TPenSample::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // Without a pen the sample stays white.
    if (!Pen) return;
    TQtCanvas canvas(p);
    canvas.SetAntialiasing(true);
    const int w = width(), y = height() / 2;
    // The pen's buffer is cleared before the segments and flushed to the canvas after them.
    Pen->ClearBuffer();
    Pen->DrawLine(&canvas, {0, y}, {w / 8, y});
    Pen->DrawLine(&canvas, {7 * w / 8, y}, {w, y});
    // The first and last eighths are plain line; the six middle eighths are drawn as marked
    // segments, so markers and arrows show between them.
    for (int k = 1; k < 7; ++k) Pen->DrawMarkedLine(&canvas, {k * w / 8, y}, {(k + 1) * w / 8, y});
    Pen->FlushBuffer(&canvas);
}

TGraphPropertiesDlg::TGraphPropertiesDlg(QWidget* parent) : TMyDialog(parent) {
    setWindowTitle("Graph properties");
    MarkupMenu = new QMenu(this);
    // Menu commands act on the edit that last opened the menu, falling back to the series title
    // edit.
    const auto target = [this] { return menuTarget_ ? menuTarget_ : TitleEdit; };
    connect(MarkupMenu->addAction("Insert ASCII symbol"), &QAction::triggered, this,
            [this, target] { InsertSymbol(target()); });
    for (const char* caption : {"Italic  <I>", "Superscript  <SUP>", "Subscript  <SUB>", "Bold  <B>"})
        connect(MarkupMenu->addAction(caption), &QAction::triggered, this,
                [this, target, c = QString(caption)] { WrapSelection(target(), c); });
    connect(MarkupMenu->addAction("Font.."), &QAction::triggered, this, [this, target] { ChooseFont(target()); });

    auto* layout = new QVBoxLayout(Client);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(Client);
    layout->addWidget(PageControl1);
    // Tabs are, in order: 0 Series, 1 Graph settings, 2 Titles, then the three axis pages, which
    // start empty and borrow AxisPanel when shown.
    PageControl1->addTab(BuildSeriesPage(), "Series");
    PageControl1->addTab(BuildSettingsPage(), "Graph settings");
    PageControl1->addTab(BuildTitlesPage(), "Titles");
    BuildAxisPanel();
    for (const char* name : {"X axis", "Y axis", "Z axis"}) {
        auto* page = new QWidget;
        new QVBoxLayout(page);
        axisPages_.push_back(page);
        PageControl1->addTab(page, name);
    }
    PageControl1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PageControl1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Only the titles grid's cell editor is kept as the target; any other focus sends markup
        // to the series title.
        menuTarget_ = qobject_cast<QLineEdit*>(focusWidget());
        if (menuTarget_ != TitleCellEdit) menuTarget_ = TitleEdit;
        MarkupMenu->exec(PageControl1->mapToGlobal(at));
    });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) { PageChanged(i); });
    resize(560, 460);
}

QWidget* TGraphPropertiesDlg::BuildSeriesPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    SeriesCombo = new QComboBox(page);
    form->addRow("Select series:", SeriesCombo);
    TitleEdit = new QLineEdit(page);
    AttachMarkupMenu(TitleEdit);
    form->addRow("Edit title:", TitleEdit);

    auto* lines = new QGroupBox("Lines:", page);
    auto* lf = new QFormLayout(lines);
    LineColorGrid = new TColorGrid(lines);
    LineColorGrid->setToolTip("Color of Lines");
    lf->addRow("Color:", LineColorGrid);
    LineStyleCombo = NewCombo(lines, LineStyles);
    lf->addRow("Style:", LineStyleCombo);
    LineSizeSpin = NewSpin(lines, 0, 20, 0);
    lf->addRow("Size:", LineSizeSpin);
    Sample = new TPenSample(lines);
    lf->addRow("Sample:", Sample);

    auto* marker = new QGroupBox("Marker:", page);
    auto* mf = new QFormLayout(marker);
    FillColorGrid = new TColorGrid(marker);
    mf->addRow("Color:", FillColorGrid);
    FillStyleCombo = NewCombo(marker, FillStyles);
    mf->addRow("Style:", FillStyleCombo);
    MarkerCombo = NewCombo(marker, Markers);
    mf->addRow("Marker:", MarkerCombo);
    MarkerSizeSpin = NewSpin(marker, 0, 50, 6);
    mf->addRow("Size:", MarkerSizeSpin);
    auto* arrows = new QHBoxLayout;
    ArrowSizeSpin = NewSpin(marker, 0, 100, 0);
    SkipSpin = NewSpin(marker, 1, 1000, 1);
    SkipSpin->setToolTip("An arrow after every so many rows");
    arrows->addWidget(ArrowSizeSpin);
    arrows->addWidget(SkipSpin);
    mf->addRow("Arrow:", arrows);

    auto* panels = new QHBoxLayout;
    panels->addWidget(lines);
    panels->addWidget(marker);
    form->addRow(panels);

    // Refilling the combo in UpdateSeries fires this signal again; Updating stops it from looping.
    connect(SeriesCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (!Updating) UpdateSeries();
    });
    connect(TitleEdit, &QLineEdit::editingFinished, this, [this] { SeriesControlChanged(); });
    for (TColorGrid* g : {LineColorGrid, FillColorGrid})
        connect(g, &TColorGrid::Changed, this, [this] { SeriesControlChanged(); });
    for (QComboBox* c : {LineStyleCombo, FillStyleCombo})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { SeriesControlChanged(); });
    connect(MarkerCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (Updating || !FPlot || CurrentSeries < 0) return;
        // A marker chosen where there was none gets a size to be seen by.
        const TMarkedPen& pen = *FPlot->Series[CurrentSeries]->ThePen;
        if (pen.Marker <= 1 && pen.MarkerSize == 0) {
            // Updating keeps the spin's own signal quiet; the new size is written once, by
            // SeriesControlChanged below.
            Updating = true;
            MarkerSizeSpin->setValue(5);
            Updating = false;
        }
        SeriesControlChanged();
    });
    for (QSpinBox* s : {LineSizeSpin, MarkerSizeSpin, ArrowSizeSpin, SkipSpin})
        connect(s, &QSpinBox::valueChanged, this, [this] { SeriesControlChanged(); });
    return page;
}

QWidget* TGraphPropertiesDlg::BuildSettingsPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    auto* scaling = new QGroupBox("Kind of scaling of series", page);
    auto* sl = new QVBoxLayout(scaling);
    ScalingGroup = new QButtonGroup(page);
    int id = 0;
    for (const char* text : {"One scale for all series", "More scales"}) {
        auto* r = new QRadioButton(text, scaling);
        // Button ids 0 and 1 are read back by UpdateDialog and UpdatePlot: 0 is one scale for all
        // series.
        ScalingGroup->addButton(r, id++);
        sl->addWidget(r);
    }
    grid->addWidget(scaling, 0, 0);

    auto* legend = new QGroupBox("Legend", page);
    auto* ll = new QVBoxLayout(legend);
    LegendGroup = new QButtonGroup(page);
    id = 0;
    // Ids 0..4 in this order are the legend codes used in UpdateDialog and UpdatePlot.
    for (const char* text : {"No legend", "Top", "Right", "Bottom", "Window"}) {
        auto* r = new QRadioButton(text, legend);
        LegendGroup->addButton(r, id++);
        ll->addWidget(r);
    }
    ll->addStretch(1);
    grid->addWidget(legend, 0, 1, 3, 1);

    auto* form = new QFormLayout;
    AveragingSpin = NewSpin(page, 0, 5000, 0);
    form->addRow("Moving averaging days:", AveragingSpin);
    HideAveragingCheck = new QCheckBox("Hide averaging window", page);
    form->addRow(HideAveragingCheck);
    RotationSpin = NewSpin(page, 0, 360, 0);
    // Wrapping lets the rotation step from 360 round to 0.
    RotationSpin->setWrapping(true);
    form->addRow("Rotation (°):", RotationSpin);
    TiltSpin = NewSpin(page, 0, 90, 90);
    form->addRow("Tilt (°):", TiltSpin);
    ScaleFactorSpin = NewSpin(page, 1, 1000, 1);
    form->addRow("Scale factor (%):", ScaleFactorSpin);
    grid->addLayout(form, 1, 0);

    auto* checks = new QVBoxLayout;
    StackCheck = new QCheckBox("Stack data", page);
    AutoRescaleCheck = new QCheckBox("Auto rescale", page);
    PercentilesCheck = new QCheckBox("Percentiles", page);
    TimeBreakCheck = new QCheckBox("Connect time breaks", page);
    for (QCheckBox* c : {StackCheck, AutoRescaleCheck, PercentilesCheck, TimeBreakCheck}) checks->addWidget(c);
    grid->addLayout(checks, 2, 0);
    grid->setRowStretch(3, 1);
    return page;
}

QWidget* TGraphPropertiesDlg::BuildTitlesPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // Column 0 holds the row names and column 1 the title texts. Cells are never edited in place;
    // TitleCellEdit is laid over the clicked cell instead.
    TitlesGrid = new QTableWidget(0, 2, page);
    TitlesGrid->horizontalHeader()->hide();
    TitlesGrid->verticalHeader()->hide();
    TitlesGrid->horizontalHeader()->setStretchLastSection(true);
    TitlesGrid->setColumnWidth(0, 110);
    TitlesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(TitlesGrid);
    // Placing the editor in the viewport makes its geometry match visualItemRect, which is given
    // in viewport coordinates.
    TitleCellEdit = new QLineEdit(TitlesGrid->viewport());
    TitleCellEdit->hide();
    AttachMarkupMenu(TitleCellEdit);
    connect(TitlesGrid, &QTableWidget::cellClicked, this, [this](int row, int col) {
        if (col == 1) PlaceTitleEditor(row);
    });
    connect(TitleCellEdit, &QLineEdit::editingFinished, this, [this] { CommitTitleCell(); });
    return page;
}

void TGraphPropertiesDlg::BuildAxisPanel() {
    // The dialog owns the panel until an axis page takes it, so that a dialog
    // closed before any axis page was shown frees it too.
    AxisPanel = new QWidget(this);
    AxisPanel->hide();
    auto* form = new QFormLayout(AxisPanel);
    MinimumEdit = new QLineEdit(AxisPanel);
    form->addRow("Minimum", MinimumEdit);
    MaximumEdit = new QLineEdit(AxisPanel);
    form->addRow("Maximum", MaximumEdit);
    TicsSpin = NewSpin(AxisPanel, 0, 1000, 0);
    form->addRow("Number of tics", TicsSpin);
    SubTicsSpin = NewSpin(AxisPanel, 0, 1000, 0);
    form->addRow("Number of sub-divisions", SubTicsSpin);
    TransformationCombo = NewCombo(AxisPanel, Transformations);
    form->addRow("Transformation:", TransformationCombo);
    DigitsSpin = NewSpin(AxisPanel, 0, 10, 0);
    form->addRow("Number of digits", DigitsSpin);
    ExponentSpin = NewSpin(AxisPanel, -30000, 30000, 0);
    form->addRow("Exponent", ExponentSpin);
    PolarCheck = new QCheckBox("Polar projection", AxisPanel);
    form->addRow(PolarCheck);
    PolarPeriodEdit = new QLineEdit(AxisPanel);
    form->addRow("Polar period:", PolarPeriodEdit);
}

void TGraphPropertiesDlg::AttachMarkupMenu(QLineEdit* edit) {
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edit, &QWidget::customContextMenuRequested, this, [this, edit](const QPoint& at) {
        // Records which edit opened the menu, so the menu's commands insert into it.
        menuTarget_ = edit;
        MarkupMenu->exec(edit->mapToGlobal(at));
    });
}

void TGraphPropertiesDlg::SetPlot(TPlot* aPlot) {
    FPlot = aPlot;
    // Clears the scale left from a previous plot, so the next WriteScale does not write the panel
    // into it.
    CurrentScale = nullptr;
    UpdateDialog();
}

void TGraphPropertiesDlg::UpdateDialog() {
    if (!FPlot) return;
    // Setting the controls below fires their change signals; Updating stops those from writing
    // half-loaded values back into the plot.
    Updating = true;
    ScalingGroup->button(FPlot->HasOneScale() ? 0 : 1)->setChecked(true);
    // Button 0 when there is no legend; any legend type other than window, right or top shows as
    // Bottom.
    int legend = 0;
    if (FPlot->HasLegend()) {
        switch (FPlot->TypeOfLegend()) {
        case ltWindow: legend = 4; break;
        case ltRight: legend = 2; break;
        case ltTop: legend = 1; break;
        default: legend = 3; break;
        }
    }
    LegendGroup->button(legend)->setChecked(true);
    AveragingSpin->setValue(FPlot->AveragingDays());
    HideAveragingCheck->setChecked(FPlot->HideAveraging());
    StackCheck->setChecked(FPlot->StackData());
    PercentilesCheck->setChecked(FPlot->Percentiles());
    // Percentiles can still be turned off when it is on, even on a plot that can no longer have
    // them.
    PercentilesCheck->setEnabled(FPlot->Percentiles() || FPlot->CanHavePercentiles());
    TimeBreakCheck->setChecked(FPlot->ConnectTimeBreak());
    PolarCheck->setChecked(FPlot->PolarProjection());
    PolarPeriodEdit->setText(QStr(FormatGeneral(7, FPlot->PolarPeriod)));
    AutoRescaleCheck->setChecked(FPlot->AutoRescalable());
    // Radians to whole degrees, with a full turn shown as 0. Example: 2π gives 360, shown as 0.
    RotationSpin->setValue(static_cast<int>(std::lround(FPlot->GetRotation() * 180 / std::numbers::pi)) % 360);
    TiltSpin->setValue(static_cast<int>(std::lround(FPlot->Tilt * 180 / std::numbers::pi)));
    // The zoom factor is shown in percent: 1.5 gives 150.
    ScaleFactorSpin->setValue(static_cast<int>(std::lround(FPlot->ZoomFactor() * 100)));
    Updating = false;
    if (!FPlot->Series.empty()) {
        // -1 stops UpdateSeries from first writing the controls into the new plot's series; it
        // then loads series 0.
        CurrentSeries = -1;
        UpdateSeries();
    }
    TScale* z = FPlot->ZScale();
    // The Z axis row is offered only for a plot with a Z scale.
    TitlesGrid->setRowCount(z ? 5 : 4);
    const std::string titles[5] = {FPlot->MainHeader(), FPlot->SubHeader(),
                                   FPlot->XScale() ? FPlot->XScale()->Title : "",
                                   FPlot->YScale() ? FPlot->YScale()->Title : "", z ? z->Title : ""};
    for (int r = 0; r < TitlesGrid->rowCount(); ++r) {
        auto* name = new QTableWidgetItem(TitleRows[r]);
        // Only enabled, so the name column can be neither selected nor edited.
        name->setFlags(Qt::ItemIsEnabled);
        TitlesGrid->setItem(r, 0, name);
        TitlesGrid->setItem(r, 1, new QTableWidgetItem(QStr(titles[r])));
    }
    // Pages are found by themselves: a dialog built on this one may add pages before them.
    PageControl1->setTabVisible(PageControl1->indexOf(axisPages_[2]), z != nullptr);
    PageControl1->setTabVisible(PageControl1->indexOf(axisPages_[0]), FPlot->XScale() != nullptr);
    PageControl1->setTabVisible(PageControl1->indexOf(axisPages_[1]), FPlot->YScale() != nullptr);
}

void TGraphPropertiesDlg::ApplySeriesControls() {
    // Without a valid current series the controls write nothing.
    if (!FPlot || CurrentSeries < 0 || CurrentSeries >= static_cast<int>(FPlot->Series.size())) return;
    TSeries& s = *FPlot->Series[CurrentSeries];
    TMarkedPen& pen = *s.ThePen;
    s.SetTitle(StdStr(TitleEdit->text()));
    // A combo with no item keeps the pen's current style instead of writing -1.
    const std::uint8_t style = LineStyleCombo->currentIndex() >= 0 ? Byte(LineStyleCombo->currentIndex()) : pen.Pen.Style;
    const std::uint8_t fill = FillStyleCombo->currentIndex() >= 0 ? Byte(FillStyleCombo->currentIndex()) : pen.Brush.Style;
    if (MarkerCombo->currentIndex() >= 0) pen.Marker = Byte(MarkerCombo->currentIndex());
    pen.Pen.SetAttributes(style, Byte(LineSizeSpin->value()), ColorToId(LineColorGrid->SelectedColor()));
    pen.Brush.SetAttributes(fill, ColorToId(FillColorGrid->SelectedColor()));
    pen.MarkerSize = Byte(MarkerSizeSpin->value());
    s.Arrows = ArrowSizeSpin->value();
    s.SkipArrowCount = SkipSpin->value();
}

void TGraphPropertiesDlg::LoadSeries() {
    TSeries& s = *FPlot->Series[CurrentSeries];
    const TMarkedPen& pen = *s.ThePen;
    TitleEdit->setText(QStr(s.GetTitle()));
    // Stored styles beyond the lists show as their last item. Example: a line style of 7 shows as
    // "No line", and applying the controls then stores 5.
    LineStyleCombo->setCurrentIndex(std::min<int>(pen.Pen.Style, 5));
    MarkerCombo->setCurrentIndex(std::min<int>(pen.Marker, 9));
    FillStyleCombo->setCurrentIndex(std::min<int>(pen.Brush.Style, 13));
    LineSizeSpin->setValue(pen.Pen.Width);
    MarkerSizeSpin->setValue(pen.MarkerSize);
    ArrowSizeSpin->setValue(s.Arrows);
    SkipSpin->setValue(std::max(1, s.SkipArrowCount));
    // SetColor emits nothing, but the combos and spins above do fire; callers hold Updating while
    // this runs.
    LineColorGrid->SetColor(pen.Pen.Color());
    FillColorGrid->SetColor(pen.Brush.Color());
    // The sample borrows the series' pen and paints with it directly.
    Sample->Pen = s.ThePen.get();
    Sample->update();
}

void TGraphPropertiesDlg::UpdateSeries() {
    if (!FPlot || FPlot->Series.empty()) return;
    Updating = true;
    int next = 0;
    if (CurrentSeries >= 0) {
        // The controls still show the old series, so they are saved into it before the combo's new
        // choice is loaded. Example: picking series 2 while 0 is current saves into 0, then loads
        // 2.
        ApplySeriesControls();
        next = std::max(0, SeriesCombo->currentIndex());
    }
    // The list is rebuilt so a title just edited shows in its "index: title" item.
    SeriesCombo->clear();
    for (std::size_t i = 0; i < FPlot->Series.size(); ++i)
        SeriesCombo->addItem(QString::number(i) + ": " + QStr(FPlot->Series[i]->GetTitle()));
    next = std::min(next, SeriesCombo->count() - 1);
    SeriesCombo->setCurrentIndex(next);
    // With a single series there is nothing to choose.
    SeriesCombo->setEnabled(FPlot->Series.size() > 1);
    // Reloading only on a change keeps edits in progress when the same series stays current.
    if (next != CurrentSeries) {
        CurrentSeries = next;
        LoadSeries();
    }
    Updating = false;
}

void TGraphPropertiesDlg::SeriesControlChanged() {
    if (Updating || !FPlot) return;
    ApplySeriesControls();
    Sample->update();
    if (FPlot->Host) FPlot->Host->Invalidate();
}

// The indexes are the fixed axis tab numbers 3, 4 and 5, which PageChanged passes as axis + 3
// wherever the tabs sit.
TScale* TGraphPropertiesDlg::ScaleOfPage(int index) const {
    if (!FPlot) return nullptr;
    switch (index) {
    case 3: return FPlot->XScale();
    case 4: return FPlot->YScale();
    case 5: return FPlot->ZScale();
    default: return nullptr;
    }
}

void TGraphPropertiesDlg::PageChanged(int index) {
    const auto found = std::find(axisPages_.begin(), axisPages_.end(), PageControl1->widget(index));
    // Only the axis pages carry the shared panel; other tabs change nothing here.
    if (found == axisPages_.end() || !FPlot) return;
    const int axis = static_cast<int>(found - axisPages_.begin());
    // Runs while CurrentScale still names the axis being left, so its panel values are written to
    // that scale first.
    UpdatePlot();
    QWidget* page = *found;
    // Reparenting moves the one panel into the page now shown; it stays there until another axis
    // page takes it.
    AxisPanel->setParent(page);
    page->layout()->addWidget(AxisPanel);
    AxisPanel->show();
    CurrentScale = ScaleOfPage(axis + 3);
    LoadScale(CurrentScale, axis == 0);
}

void TGraphPropertiesDlg::WriteScale() {
    auto* s = dynamic_cast<TSimpleNumScale*>(CurrentScale);
    if (!s) return;
    bool typed = false;
    // A bound is written only when its text differs from what LoadScale showed and parses as a
    // number. Unchanged text is not written back, so the 7-digit form cannot round the stored
    // value.
    if (MinimumEdit->text().trimmed() != LoadedMinimum)
        if (const auto v = ParseNumber(StdStr(MinimumEdit->text()))) {
            s->SetMinimum(static_cast<float>(*v));
            typed = true;
        }
    if (MaximumEdit->text().trimmed() != LoadedMaximum)
        if (const auto v = ParseNumber(StdStr(MaximumEdit->text()))) {
            s->SetMaximum(static_cast<float>(*v));
            typed = true;
        }
    // Following the data would throw the typed range away at the next paint.
    if (typed) AutoRescaleCheck->setChecked(false);
    // Remembers the texts just written, so a later WriteScale does not apply them a second time.
    LoadedMinimum = MinimumEdit->text().trimmed();
    LoadedMaximum = MaximumEdit->text().trimmed();
    // While the scale's tics are unset, the spin's value is not written, so showing 0 does not set
    // 0 tics.
    if (s->NTics != UnsetTics) s->SetNTics(TicsSpin->value());
    // Time scales keep their own sub-divisions and transformation.
    if (!s->IsTimeScale()) s->NSubTics = SubTicsSpin->value();
    s->Comma = DigitsSpin->value();
    s->SetExponent(ExponentSpin->value());
    if (!s->IsTimeScale()) s->SetTransformation(TransformationOfItem[TransformationCombo->currentIndex()]);
    // Re-enabled after each write, so a time scale cannot leave them disabled for a later scale
    // that LoadScale does not load.
    SubTicsSpin->setEnabled(true);
    TransformationCombo->setEnabled(true);
}

void TGraphPropertiesDlg::LoadScale(TScale* scale, bool isX) {
    PolarCheck->setVisible(isX);
    PolarPeriodEdit->setVisible(isX);
    // The label of the polar period row is hidden with its field.
    if (auto* label = qobject_cast<QFormLayout*>(AxisPanel->layout())->labelForField(PolarPeriodEdit))
        label->setVisible(isX);
    auto* s = dynamic_cast<TSimpleNumScale*>(scale);
    // A scale that is not a simple numeric one leaves the other fields showing their last values.
    if (!s) return;
    TransformationCombo->setCurrentIndex(ItemOfTransformation(s->Transformation()));
    DigitsSpin->setValue(s->Comma);
    ExponentSpin->setValue(s->Exponent());
    TicsSpin->setValue(s->NTics == UnsetTics ? 0 : s->NTics);
    SubTicsSpin->setValue(s->NSubTics);
    // A missing bound shows as empty.
    const auto text = [](float v) { return IsMissingSingle(v) ? QString() : QStr(FormatGeneral(7, v)); };
    MinimumEdit->setText(text(s->Minimum()));
    MaximumEdit->setText(text(s->Maximum()));
    // The shown texts are kept to compare against in WriteScale.
    LoadedMinimum = MinimumEdit->text();
    LoadedMaximum = MaximumEdit->text();
    SubTicsSpin->setEnabled(!s->IsTimeScale());
    TransformationCombo->setEnabled(!s->IsTimeScale());
}

void TGraphPropertiesDlg::PlaceTitleEditor(int row) {
    // The row the editor is leaving is written into its cell before the editor moves.
    CommitTitleCell();
    titleRow_ = row;
    TitleCellEdit->setGeometry(TitlesGrid->visualItemRect(TitlesGrid->item(row, 1)));
    TitleCellEdit->setText(TitlesGrid->item(row, 1)->text());
    TitleCellEdit->show();
    TitleCellEdit->setFocus();
}

void TGraphPropertiesDlg::CommitTitleCell() {
    // Nothing is written while no row has been placed.
    if (titleRow_ < 0 || titleRow_ >= TitlesGrid->rowCount()) return;
    TitlesGrid->item(titleRow_, 1)->setText(TitleCellEdit->text());
}

void TGraphPropertiesDlg::UpdatePlot() {
    if (!FPlot) return;
    TPlot& p = *FPlot;
    // WriteScale comes first because a typed bound unchecks Auto rescale, which is applied below.
    WriteScale();
    ApplySeriesControls();
    p.SetRotation(static_cast<float>(RotationSpin->value() * std::numbers::pi / 180),
                  static_cast<float>(TiltSpin->value() * std::numbers::pi / 180));
    p.SetHasOneScale(ScalingGroup->checkedId() == 0);
    p.SetZoomFactor(ScaleFactorSpin->value() / 100.0f);
    // A legend group with no button checked (-1) leaves the legend unchanged.
    switch (LegendGroup->checkedId()) {
    case 0: p.SetLegend(false, ltBottom); break;
    case 1: p.SetLegend(true, ltTop); break;
    case 2: p.SetLegend(true, ltRight); break;
    case 3: p.SetLegend(true, ltBottom); break;
    case 4: p.SetLegend(true, ltWindow); break;
    default: break;
    }
    // The spin's range of 0..5000 fits the 16-bit field.
    p.SetAveragingDays(static_cast<std::uint16_t>(AveragingSpin->value()));
    p.SetHideAveraging(HideAveragingCheck->isChecked());
    // Switching these rescales the plot, so only a change is applied.
    if (StackCheck->isChecked() != p.StackData()) p.SetStackData(StackCheck->isChecked());
    if (PolarCheck->isChecked() != p.PolarProjection()) p.SetPolarProjection(PolarCheck->isChecked());
    // A period that does not parse or is 0 keeps the current one.
    if (const auto period = ParseNumber(StdStr(PolarPeriodEdit->text())); period && *period != 0)
        p.PolarPeriod = static_cast<float>(*period);
    p.SetAutoRescalable(AutoRescaleCheck->isChecked());
    // Text still open in the cell editor counts as part of the titles.
    CommitTitleCell();
    const auto title = [this](int row) {
        // Rows the grid does not have, such as the Z row without a Z scale, give an empty title.
        return row < TitlesGrid->rowCount() && TitlesGrid->item(row, 1) ? StdStr(TitlesGrid->item(row, 1)->text())
                                                                         : std::string();
    };
    p.SetMainHeader(title(0));
    p.SetSubHeader(title(1));
    if (TScale* x = p.XScale()) x->SetTitle(title(2));
    if (TScale* y = p.YScale()) y->SetTitle(title(3));
    if (TScale* z = p.ZScale()) z->SetTitle(title(4));
    if (PercentilesCheck->isChecked() != p.Percentiles()) p.SetPercentiles(PercentilesCheck->isChecked());
    p.SetConnectTimeBreak(TimeBreakCheck->isChecked());
    // The layout is marked stale before the host is told to repaint.
    p.InvalidateLayout();
    if (p.Host) p.Host->Invalidate();
}

QString TGraphPropertiesDlg::WrapText(const QString& text, const QString& openTag) {
    // The closing tag names the opening one up to its first blank or ">".
    QString name = openTag.mid(1);
    // Example: "<FONT SIZE=\"12\">" closes with "</FONT>", and "<B>" closes with "</B>".
    const qsizetype end = name.indexOf(QRegularExpression("[ >]"));
    if (end >= 0) name = name.left(end);
    return openTag + text + "</" + name + ">";
}

void TGraphPropertiesDlg::WrapSelection(QLineEdit* edit, const QString& caption) {
    if (!edit) return;
    // Example: the caption "Bold  <B>" gives the tag "<B>".
    const QString tag = caption.mid(caption.indexOf('<'));
    const QString selected = edit->selectedText();
    // insert replaces the selection. With nothing selected, an empty pair such as "<B></B>" goes
    // in at the cursor.
    edit->insert(WrapText(selected, tag));
}

void TGraphPropertiesDlg::InsertSymbol(QLineEdit* edit) {
    if (!edit || !FPlot) return;
    // The symbol table is shown in the plot's font, so the symbols look as they will in the label.
    TAsciTableDialog dlg(this, FPlot->GetFont());
    if (dlg.exec() == QDialog::Accepted) edit->insert(dlg.SelectedText());
}

QString TGraphPropertiesDlg::FontTag(const TFontSpec& chosen, const TFontSpec& plotFont, int dpi) {
    QString tag;
    if (chosen.Face != plotFont.Face) tag += " FACE=\"" + QStr(chosen.Face) + "\"";
    // Heights are converted to whole points, ignoring their sign. Example: at 96 dpi, a Height of
    // -16 or 16 gives 16 * 72 / 96 = 12 points.
    const auto points = [dpi](const TFontSpec& f) { return static_cast<int>(std::lround(std::abs(f.Height) * 72.0 / dpi)); };
    if (points(chosen) != points(plotFont)) tag += " SIZE=\"" + QString::number(points(chosen)) + "\"";
    // The colour is written as a decimal number.
    if (chosen.Color != plotFont.Color) tag += " COLOR=\"" + QString::number(chosen.Color) + "\"";
    // When face, size and colour all match the plot font, no FONT tag is made.
    return tag.isEmpty() ? QString() : "<FONT" + tag + ">";
}

QStringList TGraphPropertiesDlg::StyleTags(const TFontSpec& chosen, const TFontSpec& plotFont) {
    QStringList tags;
    // A style is only ever added: one the plot font already has gives no tag, and turning it off
    // in the dialog adds nothing.
    if (chosen.Bold && !plotFont.Bold) tags << "<B>";
    if (chosen.Italic && !plotFont.Italic) tags << "<I>";
    if (chosen.Underline && !plotFont.Underline) tags << "<U>";
    if (chosen.StrikeOut && !plotFont.StrikeOut) tags << "<STRIKE>";
    return tags;
}

void TGraphPropertiesDlg::ChooseFont(QLineEdit* edit) {
    if (!edit || !FPlot) return;
    const TFontSpec plotFont = FPlot->GetFont()->FNormalFont;
    TFontTagDialog dlg(this);
    // The dialog starts from the plot's normal font, so only what the user changes becomes markup.
    dlg.SetFont(plotFont);
    if (dlg.exec() != QDialog::Accepted) return;
    const TFontSpec chosen = dlg.Font();
    QString text = edit->selectedText();
    const QString font = FontTag(chosen, plotFont);
    if (!font.isEmpty()) text = WrapText(text, font);
    // Style tags wrap around the FONT tag in the order B, I, U, STRIKE, each outside the last.
    // Example: bold and italic on "x" with no FONT tag gives "<I><B>x</B></I>".
    for (const QString& tag : StyleTags(chosen, plotFont)) text = WrapText(text, tag);
    edit->insert(text);
}

}  // namespace kerno
