// One table of the database in a grid: a table model that reads the data
// core only for the cells on screen, and the frame with its pop-up commands.
#pragma once
#include <QAbstractTableModel>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QTableView;

namespace kerno {

class TKernoTable;
class TVariable;

// Rows are the table's records in ID order, without those the table's
// filter hides (one empty row when none is left); columns are given; a
// sort orders the rows by a column's values, for the view only. Protected
// texts show as "****".
class TRecordsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumnKind { ckID, ckFullID, ckValue };
    struct TColumn {
        TColumnKind Kind = ckValue;
        int FullID = 0;                // ckFullID: which full-ID value
        TVariable* Variable = nullptr;  // ckFullID, ckValue
        QString Header;
    };

    explicit TRecordsModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Takes the table's records afresh; the columns may change with them.
    void Fill(TKernoTable* table, std::vector<TColumn> columns);
    TKernoTable* Table() const { return FTable; }
    const TColumn& Column(int column) const { return FColumns.at(static_cast<size_t>(column)); }
    int ColumnCount() const { return static_cast<int>(FColumns.size()); }
    // The record ID of a row, or -1 for the empty row.
    std::int32_t RecordID(int row) const;
    int RowOfID(std::int32_t id) const;
    // The text of a cell as shown.
    QString Text(int row, int column) const;
    // Records shown, and records of the table whether shown or not.
    int Shown() const { return static_cast<int>(FIDs.size()); }
    int Total() const { return FTotal; }
    // Numbers in numeric order before texts, empty cells last; kept through
    // later fills.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TKernoTable* FTable = nullptr;
    std::vector<TColumn> FColumns;
    void SortRows();
    std::vector<std::int32_t> FIDs;
    int FTotal = 0;
    int FSortColumn = -1;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
};

// The shown form of a stored text: "****" for a protected one.
QString ShownText(const std::string& text);
// A grid over a records model: fixed row height, no row numbers, ranges.
QTableView* NewRecordsGrid(QWidget* parent, TRecordsModel* model);
// Column widths from the header and the first rows, so that a long table
// is not read to size its columns.
void FitColumns(QTableView* grid);
// The selected range as tab-separated lines, or the whole grid (header row
// first) when at most one cell is selected.
QString GridText(QTableView* grid);

class TTableFrame : public QWidget {
    Q_OBJECT
public:
    explicit TTableFrame(QWidget* parent = nullptr);

    QTableView* TableGrid = nullptr;
    TRecordsModel* Model = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction *Copy1, *Edit1, *Paste1, *Add1, *Find1, *ClearTable1, *N1, *Protect1, *Free1, *Protecttable1, *Freetable1;
    // "shown N of M cases" (or records, in the other tables).
    QLabel* CountLabel = nullptr;
    int DataChangeCount = -1;

    // Fills the grid for the table; the same table again only refills
    // after the data changed.
    void SetTable(TKernoTable* Value);
    TKernoTable* Table() const { return FTable; }

    void Copy1Click();
    void Edit1Click();
    void Add1Click();
    // Asks for a text and moves to the next cell after the current one that
    // holds it (any case), going round at the end.
    void Find1Click();
    // The cell found, from the cell after `from`; invalid when none holds it.
    QModelIndex FindText(const QString& text, const QModelIndex& from) const;
    void ClearTable1Click();
    // Protects or frees the value under the cursor.
    void ProtectItem(bool prot);
    void ProtectTable(bool prot);

private:
    void TableGridContextPopup(const QPoint& pos);
    void ShowCount();
    TKernoTable* FTable = nullptr;
    std::string FFilterShown;
    QString FLastFind;
};

// "This record is protected, cannot edit" when the cell shows "****".
bool RefuseProtectedCell(const QString& shown);
// The manager's commands are shown once manager mode is on.
void ShowManagerItems(const QList<QAction*>& items);

}  // namespace kerno
