// "Select cases dialog": a filter expression built from buttons and lists of
// the language's operators, functions, variables and values; "Calculated
// variable" is the same dialog for an expression of a new variable.
#pragma once
#include <QString>
#include <memory>

#include "app/MyDlg.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace kerno {

class TKerno;
class TKernoParser;

class TKernoTable;

// Checks the expression typed in `edit` on `table`'s variables: on a fault
// shows the parser's message, puts the cursor at the fault and returns
// false. An empty expression passes.
bool CheckExpressionEdit(QLineEdit* edit, TKernoTable* table);

class TFilterDialog : public TMyDialog {
    Q_OBJECT
public:
    explicit TFilterDialog(TKerno& db, QWidget* parent = nullptr);
    ~TFilterDialog() override;

    QLabel* Label1 = nullptr;
    QLineEdit* EquationEdit = nullptr;
    QGroupBox* OperandsBox = nullptr;
    QComboBox* FunctionsCombo = nullptr;
    QLabel* DescriptLabel = nullptr;
    QComboBox* VarCombo = nullptr;
    QLabel* ValuesLabel = nullptr;
    QComboBox* ValuesCombo = nullptr;
    QPushButton* ValuesAdd = nullptr;

    // Puts T into the expression at the selection (see the dialog's rules
    // for a text with a bracket).
    void InsertText(const QString& T);
    // Fills the values list for the variable chosen.
    void VarComboChange();
    // Checks the expression; on a fault says why, puts the cursor where the
    // parser stopped and keeps the dialog open.
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Whether the text must give a truth value.
    virtual bool NeedsCondition() const { return true; }
    TKerno& FDatabase;

private:
    std::unique_ptr<TKernoParser> Parser;
};

class TExprDialog : public TFilterDialog {
    Q_OBJECT
public:
    explicit TExprDialog(TKerno& db, QWidget* parent = nullptr);

protected:
    bool NeedsCondition() const override { return false; }
};

}  // namespace kerno
