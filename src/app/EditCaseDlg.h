// "Edit Table": the values of one record, found by its key values; new
// records are added by typing keys that do not exist yet.
#pragma once
#include <string>
#include <vector>

#include "app/MyDlg.h"

class QComboBox;
class QPushButton;
class QTableWidget;

namespace kerno {

class TKernoTable;
class TVariable;

class TEditCaseDialog : public TMyDialog {
    Q_OBJECT
public:
    explicit TEditCaseDialog(QWidget* parent = nullptr);

    QComboBox* TablesCombo = nullptr;
    QTableWidget* UniqueGrid = nullptr;
    QTableWidget* AdditionalGrid = nullptr;
    QPushButton* BitBtn1 = nullptr;  // New Variable
    bool Changed = false;
    // Something was written into the table since the dialog was opened.
    bool DataSaved = false;

    void SetTable(TKernoTable* aTable);
    // The record of these full-ID values, the cursor on data field Row (on
    // the first key when Row is negative).
    void SetTableAndCase(TKernoTable* aTable, const std::vector<std::string>& values, int Row);
    TKernoTable* Table() const { return FTable; }
    // The variable a row of a grid stands for.
    TVariable* RowVariable(const QTableWidget* grid, int row) const;
    // Writes the changed values of the record shown into the table.
    void SaveRecord();

protected:
    void accept() override;

private:
    void KeysChanged();
    std::vector<std::string> KeyValues() const;
    TKernoTable* FTable = nullptr;
    bool FFilling = false;
    // The keys of the record the value grid shows: its edits belong to that
    // record, whatever the key cells say by the time they are saved.
    std::vector<std::string> FShownKeys;
};

}  // namespace kerno
