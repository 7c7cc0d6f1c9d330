// The dialogs of one selection condition: the operator joining it to the
// conditions before it, and either a range of the variable ("Range of
// variable") or a choice of its classes ("Select one or more classes").
#pragma once
#include "app/MyDlg.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;

namespace kerno {

class TSelectionVar;
class TVariable;

class TOperDialog : public TMyDialog {
    Q_OBJECT
public:
    explicit TOperDialog(QWidget* parent = nullptr);
    QLabel* OperLabel = nullptr;
    QComboBox* OperCombo = nullptr;

    // The first condition has no operator.
    void SetNoOper();
    virtual void SetSelectVar(TSelectionVar& ASelectVar);
    // Writes the dialog into the condition; false when a field is not a number.
    virtual bool UpdateSelectionVar(TSelectionVar& SelectionVar);

protected:
    void showEvent(QShowEvent* event) override;
    // The variable's full name above the fields.
    QLabel* VarName = nullptr;
};

class TMinMaxDialog : public TOperDialog {
    Q_OBJECT
public:
    explicit TMinMaxDialog(TVariable* aVariable, QWidget* parent = nullptr);
    QTabWidget* PageControl1 = nullptr;
    QLineEdit* MinEdit = nullptr;
    QLineEdit* MaxEdit = nullptr;
    QLineEdit* MeanEdit = nullptr;
    QLineEdit* FactorEdit = nullptr;
    QCheckBox* CrossValCheck = nullptr;

    void SetSelectVar(TSelectionVar& ASelectVar) override;
    bool UpdateSelectionVar(TSelectionVar& SelectionVar) override;
};

class TClassesDialog : public TOperDialog {
    Q_OBJECT
public:
    explicit TClassesDialog(TVariable* aVariable, QWidget* parent = nullptr);
    QListWidget* ClassesCheckList = nullptr;
    QPushButton* CheckAllBtn = nullptr;
    QPushButton* UncheckAllBtn = nullptr;
    QCheckBox* CrossValCheck = nullptr;

    void SetSelectVar(TSelectionVar& ASelectVar) override;
    bool UpdateSelectionVar(TSelectionVar& SelectionVar) override;

private:
    void ClassesChanged();
};

}  // namespace kerno
