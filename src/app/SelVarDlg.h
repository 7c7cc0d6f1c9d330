// "Select variables": the wizard page on which the model's conditional and
// response variables and its selection conditions are chosen.
#pragma once
#include <QString>
#include <memory>
#include <set>
#include <vector>

#include "app/MyWhiz.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QTabWidget;
class QVBoxLayout;

namespace kerno {

class TKernoModel;
class TKernoModelBase;
class TSelectionVar;
class TVariable;

class TSelVarDialog : public TMyWhizard {
    Q_OBJECT
public:
    TSelVarDialog(TKernoModelBase& db, bool MustBeFilled, QWidget* parent = nullptr);
    ~TSelVarDialog() override;

    QTabWidget* PageControl1 = nullptr;
    QWidget* ListsPanel = nullptr;  // the group and variable lists, on the tab shown
    QLabel* GroupLabel = nullptr;
    QListWidget* VarGroupList = nullptr;
    QMenu* GroupMenu = nullptr;
    QLineEdit* SelectFilterEdit = nullptr;
    QListWidget* VarsList = nullptr;
    QPushButton* CondButton = nullptr;
    QPushButton* RespButton = nullptr;
    QPushButton* ResetButton = nullptr;
    QListWidget* ConditionalList = nullptr;
    QListWidget* ResponseList = nullptr;
    QPushButton* SelectButton = nullptr;
    QPushButton* ComplexButton = nullptr;
    QListWidget* SelectionList = nullptr;
    QPushButton* SkipBtn = nullptr;
    QString selTxt, condTxt, respTxt;
    QListWidget* LastList = nullptr;

    // The conditions in the order of SelectionList.
    const std::vector<std::unique_ptr<TSelectionVar>>& Conditions() const { return FConditions; }
    // The list "Select ->" makes conditions for.
    virtual QListWidget* ConditionSource() const { return VarsList; }
    // Fills the variables list from the groups chosen; with `all` the chosen
    // variables go back first.
    virtual void ResetList(bool all);

    void MoveSelected(QListWidget* from, QListWidget* to);
    void CondButtonClick();
    void RespButtonClick();
    void SelectButtonClick();
    void ComplexButtonClick();
    // Shows only the names that contain the text typed (any case) and selects
    // them; an empty text shows every name and selects none.
    static void SearchList(QListWidget* list, const QString& text);
    // Hides the names that do not contain the text; keeps the selection of
    // those still shown.
    static void FilterList(QListWidget* list, const QString& text);
    // Applies the search boxes again after names came into the lists.
    virtual void RefilterLists();
    // Opens the condition dialog for the variable; null when cancelled.
    std::unique_ptr<TSelectionVar> AskCondition(TVariable* v, bool first);
    void AddCondition(std::unique_ptr<TSelectionVar> c);
    void RenameGroups();
    void MakeGroupOfSelected();

protected:
    void FormShow() override;
    void FormHide() override;
    // Variables chosen in these lists count as moved.
    void ListChanged();
    void FillGroups();
    static QListWidgetItem* NewItem(TVariable* v);
    TVariable* VariableOf(const QListWidgetItem* item) const;
    TKernoModelBase& FDatabase;
    TKernoModel& Model() const;
    // The variables in the conditional and response lists.
    std::set<TVariable*> ChosenVariables() const;
    QVBoxLayout* ListsLayout = nullptr;
    bool FMustBeFilled;
    // Builds the lists; descendants call it after their own controls exist.
    void Init();
    // With an empty first or second list, says so, goes back to the lists and
    // keeps the dialog open; true when both hold a variable.
    bool ListsFilled(const char* noFirst, const char* noSecond);

private:
    void DeleteConditions();
    void EditCondition(int row);
    void RefreshConditionTexts();
    std::vector<std::unique_ptr<TSelectionVar>> FConditions;
};

}  // namespace kerno
