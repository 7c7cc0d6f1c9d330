// "Table": a grid window other windows show numbers in, with per-cell
// formats (dates, decimals, significant digits) over the text written into
// each cell, and an optional spreadsheet look with lettered columns.
#pragma once
#include <QString>
#include <QStringList>
#include <iosfwd>

#include "app/MyChld.h"

class QTableWidget;

namespace kerno {

enum TCellFormat {
    fmtUnchanged,
    fmtFullDate,
    fmtExcelDate,
    fmtASODate,
    fmtDecimals0,
    fmtDecimals1,
    fmtDecimals2,
    fmtDecimals3,
    fmtDecimals4,
    fmtAuto5
};

// "Unchanged" .. "5 significant digits", in the order of TCellFormat.
QStringList CellFormatTexts();
// The text shown for a cell written as `original`; a text that is no number
// is shown as it is.
QString FormatCell(const QString& original, TCellFormat format);
// Spreadsheet column letters of data column i (from 0): " A" .. " Z", "AA" ..
QString ColumnLetters(int i);

class TMyTable : public TMyChild {
    Q_OBJECT
public:
    explicit TMyTable(QWidget* parent = nullptr);

    QTableWidget* StringGrid1 = nullptr;
    QAction* Formatcells1 = nullptr;

    QString Cells(int col, int row) const;
    // Writing a cell starts it afresh: its original text, unformatted.
    void SetCells(int col, int row, const QString& text);
    QString OriginalCells(int col, int row) const;
    TCellFormat Formats(int col, int row) const;
    void SetFormats(int col, int row, TCellFormat format);
    bool ExcelLook() const { return FExcelLook; }
    void SetExcelLook(bool on);
    int ColCount() const;
    int RowCount() const;
    void SetColCount(int n);
    void SetRowCount(int n);
    // Splits the line at the delimiter into the row's cells from column 0; a
    // cell shown as a full date stays so.
    void WriteRow(int aRow, const QString& aLine, QChar Delimit);
    // Every row as its shown texts separated by ", ".
    void SaveAscii(std::ostream& F);
    // The cells' original texts, tab-separated, on the clipboard.
    void GraphCopy() override;
    // Opens "Cell format" for the selection.
    void Formatcells1Click();
    // A table's properties are its cells' formats.
    void SetProperties() override { Formatcells1Click(); }
    void FullPaint1(TCanvas*) override {}
    void UpdateData() override {}

private:
    void RefreshHeaders();
    bool FExcelLook = false;
};

}  // namespace kerno
