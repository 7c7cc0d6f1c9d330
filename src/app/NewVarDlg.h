// "Enter new variable" and "Change variable": a variable's name, full name,
// table, type, expression and (for an ordinal) the order of its categories.
#pragma once
#include "app/MyDlg.h"
#include "core/KerTypes.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;

namespace kerno {

class TKerno;
class TKernoTable;
class TVariable;

class TNewVarDialog : public TMyDialog {
    Q_OBJECT
public:
    explicit TNewVarDialog(TKerno& db, QWidget* parent = nullptr);

    QLabel* VarLabel = nullptr;
    QLineEdit* VarEdit = nullptr;
    QLineEdit* FullNameEdit = nullptr;
    QComboBox* TablesCombo = nullptr;
    QComboBox* TypeCombo = nullptr;
    QLabel* ExprLabel = nullptr;
    QLineEdit* ExprEdit = nullptr;
    QPushButton* ExprButton = nullptr;
    QLabel* CategoriesLabel = nullptr;
    QListWidget* CategoriesList = nullptr;

    void SetTable(TKernoTable* aTable);
    TKernoTable* Table() const;
    TValType Type() const;
    // Shows the expression for calculated types, the categories for an ordinal.
    void TypeComboChange();
    // The new variable, after OK.
    TVariable* Created() const { return FCreated; }

protected:
    void accept() override;
    QGridLayout* Grid = nullptr;
    TKerno& FDatabase;

private:
    TVariable* FCreated = nullptr;
};

}  // namespace kerno
