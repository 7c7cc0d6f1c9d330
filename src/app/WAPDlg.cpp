/*
 * Adds a first tab, "Equations/lines", to the graph properties dialog for a scatter series' filter
 * equation, line pen and line visibility. current_ is the index in FPlot->Series that the tab's
 * fields belong to: UpdateDialog refills the series combo and clamps that index, LoadLines copies
 * the series into the fields and ApplyLines writes the fields back. Choosing another series,
 * adding one and accepting all apply first through TryApplyLines, which shows any exception,
 * points at the filter and refuses. AddSeriesClick appends a copy of the last series and turns the
 * dialog to it.
 */
#include "app/WAPDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include "app/FilterDlg.h"
#include "cbr/KerModel.h"
#include "core/KerBase.h"
#include "core/KerTable.h"
#include "platform/Platform.h"
#include "plot/KerPlot.h"

namespace kerno {

TWAPPropertiesDlg::TWAPPropertiesDlg(QWidget* parent) : TGraphPropertiesDlg(parent) {
    setWindowTitle("WAP Graph Properties");
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    auto* top = new QHBoxLayout;
    SelectSeriesCombo = new QComboBox(page);
    AddSeriesButton = new QPushButton("Add series", page);
    top->addWidget(SelectSeriesCombo, 1);
    top->addWidget(AddSeriesButton);
    form->addRow("Select Series", top);
    FilterEdit = new QLineEdit(page);
    FilterButton = new QPushButton("...", page);
    FilterButton->setAutoDefault(false);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(FilterEdit, 1);
    filterRow->addWidget(FilterButton);
    form->addRow("Filter equation:", filterRow);
    WapColorGrid = new TColorGrid(page);
    form->addRow("Color of line:", WapColorGrid);
    WapStyleCombo = new QComboBox(page);
    // ApplyLines stores the combo index as the pen style and LoadLines reads it back, so this item
    // order follows those style values.
    WapStyleCombo->addItems({"Solid", "Dash", "Dot", "Dash dot", "Dash dot dot", "No line"});
    form->addRow("Line style", WapStyleCombo);
    WapSizeSpin = new QSpinBox(page);
    WapSizeSpin->setRange(0, 20);
    form->addRow("Line size", WapSizeSpin);
    VisibleCheck = new QCheckBox("Visible line", page);
    form->addRow(VisibleCheck);
    PageControl1->insertTab(0, page, "Equations/lines");
    PageControl1->setCurrentIndex(0);
    connect(SelectSeriesCombo, &QComboBox::activated, this, [this](int i) {
        // The edits belong to the series shown until now; when they are
        // refused, that series stays in the combo and in the fields.
        if (!TryApplyLines()) {
            SelectSeriesCombo->setCurrentIndex(current_);
            return;
        }
        current_ = i;
        // The base dialog's series combo follows to the same series when it has that many entries.
        if (SeriesCombo && i < SeriesCombo->count()) SeriesCombo->setCurrentIndex(i);
        LoadLines();
    });
    connect(AddSeriesButton, &QPushButton::clicked, this, [this] { AddSeriesClick(); });
    connect(FilterButton, &QPushButton::clicked, this, [this] { FilterButtonClick(); });
}

void TWAPPropertiesDlg::FilterButtonClick() {
    auto* plot = dynamic_cast<TKernoPlot*>(FPlot);
    // The filter dialog needs the TKerno behind a TKernoPlot; for any other plot the button does
    // nothing.
    auto* db = plot ? dynamic_cast<TKerno*>(&plot->ModelHost()) : nullptr;
    if (!db) return;
    TFilterDialog dialog(*db, this);
    dialog.EquationEdit->setText(FilterEdit->text());
    if (dialog.exec() == QDialog::Accepted) FilterEdit->setText(dialog.EquationEdit->text());
}

TScatterSeries* TWAPPropertiesDlg::Current() const {
    // Null when there is no plot, the index is outside the series or the series is no
    // TScatterSeries.
    if (!FPlot || current_ < 0 || current_ >= static_cast<int>(FPlot->Series.size())) return nullptr;
    return dynamic_cast<TScatterSeries*>(FPlot->Series[current_].get());
}

void TWAPPropertiesDlg::UpdateDialog() {
    TGraphPropertiesDlg::UpdateDialog();
    if (!FPlot) return;
    SelectSeriesCombo->clear();
    for (size_t i = 0; i < FPlot->Series.size(); ++i)
        SelectSeriesCombo->addItem(QString::number(i) + ": " + QString::fromStdString(FPlot->Series[i]->GetTitle()));
    // E.g. current_ 4 with now 3 series gives 2; with no series it gives 0.
    current_ = std::clamp(current_, 0, std::max(0, SelectSeriesCombo->count() - 1));
    SelectSeriesCombo->setCurrentIndex(current_);
    LoadLines();
}

void TWAPPropertiesDlg::LoadLines() {
    TScatterSeries* s = Current();
    if (!s) return;
    FilterEdit->setText(QString::fromStdString(s->Filter()));
    const TMarkedPen& pen = s->WAPPen();
    // Styles above 5 show as index 5, "No line".
    WapStyleCombo->setCurrentIndex(std::min<int>(pen.Pen.Style, 5));
    WapSizeSpin->setValue(pen.Pen.Width);
    WapColorGrid->SetColor(pen.Pen.Color());
    VisibleCheck->setChecked(s->ShowWap());
}

void TWAPPropertiesDlg::ApplyLines() {
    TScatterSeries* s = Current();
    if (!s) return;
    const std::string filter = FilterEdit->text().trimmed().toStdString();
    s->SetFilter(filter);
    // An empty filter titles the series with its Y variable's name, or leaves the title empty when
    // there is none.
    const std::string title = filter.empty() && s->YVar() ? s->YVar()->Name() : filter;
    s->SetTitle(title);
    // The series page, applied next, must not put the old title back.
    if (SeriesCombo && TitleEdit && SeriesCombo->currentIndex() == current_)
        TitleEdit->setText(QString::fromStdString(title));
    TMarkedPen& pen = s->WAPPen();
    // The spin box keeps the width within 0..20, so it fits the byte it is cast to.
    pen.Pen.SetAttributes(static_cast<std::uint8_t>(WapStyleCombo->currentIndex()),
                          static_cast<std::uint8_t>(WapSizeSpin->value()), ColorToId(WapColorGrid->SelectedColor()));
    s->SetShowWap(VisibleCheck->isChecked());
}

bool TWAPPropertiesDlg::TryApplyLines() {
    try {
        ApplyLines();
        return true;
    } catch (const std::exception& e) {
        Platform().ShowMessage(e.what());
        // A refused edit brings the first tab forward with the filter text selected, so it can be
        // corrected at once.
        PageControl1->setCurrentIndex(0);
        FilterEdit->setFocus();
        FilterEdit->selectAll();
        return false;
    }
}

void TWAPPropertiesDlg::accept() {
    // A bad filter is told while the dialog is open, so the edit is not lost.
    if (!TryApplyLines()) return;
    TGraphPropertiesDlg::accept();
}

// Unlike accept, a failed apply here is only reported; the base update runs anyway.
void TWAPPropertiesDlg::UpdatePlot() {
    try {
        ApplyLines();
    } catch (const std::exception& e) {
        Platform().ShowMessage(e.what());
    }
    TGraphPropertiesDlg::UpdatePlot();
}

void TWAPPropertiesDlg::AddSeriesClick() {
    // A last series that is a scatter series is needed as the model for the copy.
    if (!FPlot || FPlot->Series.empty()) return;
    auto* last = dynamic_cast<TScatterSeries*>(FPlot->Series.back().get());
    if (!last) return;
    if (!TryApplyLines()) return;
    try {
        // The count before adding is the index the new series gets, so current_ points at it
        // afterwards.
        const int number = static_cast<int>(FPlot->Series.size());
        FPlot->NewSeries(TScatterSeries::CreateLike(*last, number));
        FPlot->SetHasOneScale(true);
        current_ = number;
        SetPlot(FPlot);
    } catch (const std::exception& e) {
        Platform().ShowMessage(e.what());
    }
}

}  // namespace kerno
