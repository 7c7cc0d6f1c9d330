/*
 * Edits an irregular application scheme as a two-column grid of times and added concentrations,
 * with the time unit chosen in a combo. The grid's texts are read row by row into ReadSchemeRows,
 * which either fills a TExposureScheme or names the first faulty row; Fault, Scheme and accept all
 * use that one reading. A snapshot of the cells and the unit is taken at construction, at each
 * accepted OK and by SetScheme. Cancel puts that snapshot back, so a reused dialog shows the last
 * accepted scheme.
 */
#include "domain_app/IrregApplDlg.h"

#include <algorithm>

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include "app/NumEdit.h"
#include "app/QtPlatform.h"
#include "core/KerStr.h"
#include "core/KerTypes.h"
#include "domain/AquProfile.h"

namespace aquarix {

std::vector<double> TIrregularScheme::IntervalsInDays() const {
    std::vector<double> d(Times.size(), 0.0);
    // Hours become days through division by 24. Times 0, 12 and 36 hours give intervals 0.5 and 1,
    // plus a final 0.
    const double factor = Hours ? 1.0 / 24.0 : 1.0;
    for (size_t i = 0; i + 1 < Times.size(); ++i) d[i] = (Times[i + 1] - Times[i]) * factor;
    return d;
}

TIrregApplDialog::TIrregApplDialog(QWidget* parent) : TMyDialog(parent) {
    setWindowTitle("Irregular applications");
    auto* grid = new QGridLayout(Client);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel("Enter scheme of applications: ", Client), 0, 0, 1, 2);
    grid->addWidget(new QLabel("Time unit:", Client), 1, 0);
    TimeUnitCombo = new QComboBox(Client);
    TimeUnitCombo->addItems({"days", "hours"});
    grid->addWidget(TimeUnitCombo, 1, 1);
    Grid = new QTableWidget(Rows, 2, Client);
    // A comma typed or pasted in a cell is the decimal point.
    kerno::InstallNumberCells(Grid, kerno::fkDigits | kerno::fkReal);
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    Grid->verticalHeader()->setDefaultSectionSize(Grid->fontMetrics().height() + 8);
    // The first time is preset to 0.
    Grid->setItem(0, 0, new QTableWidgetItem("0"));
    grid->addWidget(Grid, 2, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
    connect(TimeUnitCombo, &QComboBox::currentIndexChanged, this, [this] { UnitChanged(); });
    // Called once by hand: setting up the combo emitted no change signal, and the headers still
    // need their units.
    UnitChanged();
    // The starting cells are what Cancel returns to until an OK is first accepted.
    accepted_ = Cells();
    resize(440, 480);
}

void TIrregApplDialog::UnitChanged() {
    Grid->setHorizontalHeaderLabels({"Time (" + TimeUnitCombo->currentText() + ")", "Concentration added (" + kerno::QStr(ConcentrationUnit()) + ")"});
}

std::optional<TSchemeFault> TIrregApplDialog::Read(TExposureScheme& scheme) const {
    std::vector<TSchemeRow> rows;
    for (int r = 0; r < Grid->rowCount(); ++r) {
        auto* t = Grid->item(r, 0);
        auto* c = Grid->item(r, 1);
        // A row is kept only where both cells have items; cells never touched have none. The row
        // number passed on counts from 1, as fault messages show it.
        if (!t || !c) continue;
        rows.push_back({r + 1, kerno::StdStr(t->text()), kerno::StdStr(c->text())});
    }
    return ReadSchemeRows(rows, scheme);
}

std::optional<TSchemeFault> TIrregApplDialog::Fault() const {
    TExposureScheme scheme;
    return Read(scheme);
}

TIrregularScheme TIrregApplDialog::Scheme() const {
    TExposureScheme scheme;
    if (auto fault = Read(scheme))
        throw kerno::EKernoError("Row " + std::to_string(fault->Row) + ": " + fault->Message);
    TIrregularScheme s;
    // Index 1 is "hours", the combo's second item. The times are kept in that unit, not converted.
    s.Hours = TimeUnitCombo->currentIndex() == 1;
    s.Times = scheme.Times;
    s.Added = scheme.Added;
    return s;
}

TIrregApplDialog::TCells TIrregApplDialog::Cells() const {
    TCells cells;
    cells.Unit = TimeUnitCombo->currentIndex();
    // The texts are flat, two per row: the time of row r sits at 2r and its concentration at 2r +
    // 1.
    cells.Texts.reserve(static_cast<size_t>(Grid->rowCount()) * 2);
    for (int r = 0; r < Grid->rowCount(); ++r)
        for (int c = 0; c < 2; ++c) cells.Texts.push_back(Grid->item(r, c) ? Grid->item(r, c)->text() : QString());
    return cells;
}

void TIrregApplDialog::SetCells(const TCells& cells) {
    TimeUnitCombo->setCurrentIndex(cells.Unit);
    size_t i = 0;
    for (int r = 0; r < Grid->rowCount(); ++r)
        for (int c = 0; c < 2; ++c, ++i) {
            // Entries past the end of the snapshot clear their cells. Empty text creates no new
            // item, so an empty cell stays without one and Read skips its row.
            const QString text = i < cells.Texts.size() ? cells.Texts[i] : QString();
            if (Grid->item(r, c))
                Grid->item(r, c)->setText(text);
            else if (!text.isEmpty())
                Grid->setItem(r, c, new QTableWidgetItem(text));
        }
}

void TIrregApplDialog::accept() {
    if (auto fault = Fault()) {
        kerno::Platform().ShowMessage("Row " + std::to_string(fault->Row) + ": " + fault->Message);
        // Fault rows count from 1 and grid rows from 0; the cell kind picks column 0 or 1.
        Grid->setCurrentCell(fault->Row - 1, fault->Cell == TSchemeCell::Time ? 0 : 1);
        Grid->setFocus();
        return;
    }
    // Only a scheme that reads without fault becomes the snapshot that Cancel restores.
    accepted_ = Cells();
    TMyDialog::accept();
}

void TIrregApplDialog::reject() {
    // Restored before closing, so the next opening shows the last accepted cells.
    SetCells(accepted_);
    TMyDialog::reject();
}

void TIrregApplDialog::SetScheme(const TExposureScheme& scheme) {
    TCells cells;
    cells.Unit = scheme.TimeUnit == TTimeUnit::Hours ? 1 : 0;
    const std::size_t n = std::min(scheme.Times.size(), scheme.Added.size());
    // Pairs stop at the shorter of the two lists and at the grid's 500 rows.
    for (std::size_t i = 0; i < n && i < static_cast<std::size_t>(Rows); ++i) {
        cells.Texts.push_back(kerno::QStr(kerno::FormatExact(scheme.Times[i])));
        cells.Texts.push_back(kerno::QStr(kerno::FormatExact(scheme.Added[i])));
    }
    SetCells(cells);
    accepted_ = cells;
}

}  // namespace aquarix
