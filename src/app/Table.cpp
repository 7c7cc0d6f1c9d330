/*
 * Keeps a grid window whose cells each store the text written into them and a format in two item
 * data roles, and show that text through FormatCell. SetCells resets a cell to its original text
 * and fmtUnchanged; SetFormats redraws it from the stored original, so formats can be changed
 * again and again without losing the text. Writing past the last row or column grows the grid, and
 * each change of size redraws the lettered and numbered headers while the spreadsheet look is on.
 * SaveAscii writes the shown texts, while GraphCopy copies the originals.
 */
#include "app/Table.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <ostream>

#include "app/CellFmtDlg.h"
#include "app/QtPlatform.h"
#include "core/KerStr.h"
#include "plot/Windate.h"

namespace kerno {

namespace {
// Roles above Qt::UserRole hold each item's original text and format beside the text it shows.
constexpr int OriginalRole = Qt::UserRole + 1;
constexpr int FormatRole = Qt::UserRole + 2;
}  // namespace

// The order matches TCellFormat, since Formatcells1Click turns the combo index straight into a
// format.
QStringList CellFormatTexts() {
    return {"Unchanged",  "Full Date",  "Excel Date", "Decimal date", "0 decimals",
            "1 decimals", "2 decimals", "3 decimals", "4 decimals",   "5 significant digits"};
}

QString FormatCell(const QString& original, TCellFormat format) {
    if (format == fmtUnchanged) return original;
    // Leading and trailing blanks are ignored when parsing; a text that does not parse comes back
    // as it was.
    const auto x = ParseNumber(StdStr(original.trimmed()));
    if (!x) return original;
    if (format == fmtFullDate || format == fmtExcelDate || format == fmtASODate) {
        TMyDate date;
        // The number is rounded to the nearest integer and read as a date through SetLongdat.
        date.SetLongdat(static_cast<std::int32_t>(std::lround(*x)));
        if (format == fmtFullDate) return QStr(date.DToS(DD_MM_YYYY));
        if (format == fmtExcelDate) return QString::number(date.DToExcel());
        char buf[40];
        // The decimal date less 1900, printed with "%.6g", i.e. up to six significant digits.
        std::snprintf(buf, sizeof buf, "%.6g", date.DToDec() - 1900);
        return QString::fromLatin1(buf);
    }
    if (format == fmtAuto5) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%5g", *x);
        return QString::fromLatin1(buf);
    }
    // The distance from fmtDecimals0 is the count of decimals, e.g. fmtDecimals2 gives 2, in a
    // field of width 10.
    return QStr(FormatFixed(10, format - fmtDecimals0, *x));
}

// E.g. 0 gives " A", 25 gives " Z", 26 gives "AA", 27 "AB" and 52 "BA"; single letters get a
// leading blank.
QString ColumnLetters(int i) {
    if (i < 26) return QString(" ") + QChar('A' + i);
    return QString(QChar('A' + i / 26 - 1)) + QChar('A' + i % 26);
}

TMyTable::TMyTable(QWidget* parent) : TMyChild(parent) {
    setWindowTitle("Table");
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    StringGrid1 = new QTableWidget(this);
    StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setMouseTracking(true);
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(StringGrid1);
    ChildPopupMenu->addSeparator();
    Formatcells1 = ChildPopupMenu->addAction("Format cells", this, [this] { Formatcells1Click(); });
    connect(StringGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { ChildPopupMenu->popup(StringGrid1->viewport()->mapToGlobal(p)); });
    SetExcelLook(false);
}

QString TMyTable::Cells(int col, int row) const {
    auto* item = StringGrid1->item(row, col);
    return item ? item->text() : QString();
}

void TMyTable::SetCells(int col, int row, const QString& text) {
    // Writing outside the grid grows it, and each growth also refreshes the headers.
    if (row >= RowCount()) SetRowCount(row + 1);
    if (col >= ColCount()) SetColCount(col + 1);
    auto* item = new QTableWidgetItem(text);
    item->setData(OriginalRole, text);
    item->setData(FormatRole, int(fmtUnchanged));
    // The original text shows when the mouse is over the cell.
    item->setToolTip(text);
    StringGrid1->setItem(row, col, item);
}

QString TMyTable::OriginalCells(int col, int row) const {
    auto* item = StringGrid1->item(row, col);
    return item ? item->data(OriginalRole).toString() : QString();
}

TCellFormat TMyTable::Formats(int col, int row) const {
    auto* item = StringGrid1->item(row, col);
    return item ? static_cast<TCellFormat>(item->data(FormatRole).toInt()) : fmtUnchanged;
}

void TMyTable::SetFormats(int col, int row, TCellFormat format) {
    auto* item = StringGrid1->item(row, col);
    // Formatting a cell that was never written creates it first with empty text.
    if (!item) {
        SetCells(col, row, {});
        item = StringGrid1->item(row, col);
    }
    item->setData(FormatRole, int(format));
    // The shown text is rebuilt from the original, so formats never apply on top of one another.
    item->setText(FormatCell(item->data(OriginalRole).toString(), format));
}

void TMyTable::SetExcelLook(bool on) {
    FExcelLook = on;
    StringGrid1->horizontalHeader()->setVisible(on);
    StringGrid1->verticalHeader()->setVisible(on);
    RefreshHeaders();
}

void TMyTable::RefreshHeaders() {
    if (!FExcelLook) return;
    QStringList letters, numbers;
    for (int c = 0; c < ColCount(); ++c) letters << ColumnLetters(c);
    for (int r = 0; r < RowCount(); ++r) numbers << QString::number(r + 1);
    StringGrid1->setHorizontalHeaderLabels(letters);
    StringGrid1->setVerticalHeaderLabels(numbers);
}

int TMyTable::ColCount() const { return StringGrid1->columnCount(); }
int TMyTable::RowCount() const { return StringGrid1->rowCount(); }

void TMyTable::SetColCount(int n) {
    StringGrid1->setColumnCount(n);
    RefreshHeaders();
}

void TMyTable::SetRowCount(int n) {
    StringGrid1->setRowCount(n);
    RefreshHeaders();
}

void TMyTable::WriteRow(int aRow, const QString& aLine, QChar Delimit) {
    const QStringList pieces = aLine.split(Delimit);
    for (int c = 0; c < pieces.size(); ++c) {
        // The format is read before SetCells resets it to fmtUnchanged; only a full date is put
        // back, any other format is lost.
        const bool date = Formats(c, aRow) == fmtFullDate;
        SetCells(c, aRow, pieces[c]);
        if (date) SetFormats(c, aRow, fmtFullDate);
    }
}

void TMyTable::SaveAscii(std::ostream& F) {
    for (int r = 0; r < RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < ColCount(); ++c) cells << Cells(c, r);
        F << StdStr(cells.join(", ")) << "\n";
    }
}

void TMyTable::GraphCopy() {
    TBusyCursor busy;
    QString text;
    for (int r = 0; r < RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < ColCount(); ++c) cells << OriginalCells(c, r);
        text += cells.join('\t') + "\n";
    }
    QApplication::clipboard()->setText(text);
}

void TMyTable::Formatcells1Click() {
    const auto ranges = StringGrid1->selectedRanges();
    if (ranges.isEmpty()) return;
    TCellFormatDlg dialog(this);
    // The dialog starts at the format of the top-left cell of the first selected range.
    dialog.FormatCombo->setCurrentIndex(Formats(ranges[0].leftColumn(), ranges[0].topRow()));
    if (dialog.exec() != QDialog::Accepted) return;
    const auto format = static_cast<TCellFormat>(dialog.FormatCombo->currentIndex());
    // Each cell of each selected range gets the format, including cells never written, which are
    // created empty.
    for (const QTableWidgetSelectionRange& r : ranges)
        for (int row = r.topRow(); row <= r.bottomRow(); ++row)
            for (int col = r.leftColumn(); col <= r.rightColumn(); ++col) SetFormats(col, row, format);
}

}  // namespace kerno
