// The page that browses the cases within the critical dissimilarity one by
// one: the conditional variables beside the model's target values, the
// responses, or every variable of the case.
#pragma once
#include "app/MyWhiz.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedLayout;
class QTableWidget;
class QToolButton;

namespace kerno {

class TKernoModel;
class TKernoModelBase;

// The difference of a case value from the target: plain for a target of
// 1e-30 or less, else in percent of the target; 4 significant digits.
QString CaseDifference(double caseValue, double target);

class TCasesDialog : public TMyWhizard {
    Q_OBJECT
public:
    explicit TCasesDialog(TKernoModelBase& db, QWidget* parent = nullptr);

    int MaxCases = 0;
    int CurrentCase = 0;
    bool HasProtect = false;

    QLineEdit* Edit1 = nullptr;
    QToolButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr, *SpeedButton3 = nullptr,
                *SpeedButton4 = nullptr;
    QLabel *Caselabe = nullptr, *DissimilarityLabel = nullptr, *HeaderLabel = nullptr;
    QTableWidget *CondGrid = nullptr, *ResponseGrid = nullptr, *FullGrid = nullptr;
    QPushButton* Button2 = nullptr;  // Full information
    QMenu* PopupMenu1 = nullptr;
    QAction* Copy1 = nullptr;
    QTableWidget* PopupGrid = nullptr;

    void ShowCase(int k);
    void Button2Click();
    void Copy1Click(QTableWidget* grid);
    bool FullShown() const;

protected:
    void FormShow() override;
    QString HelpKeyword() const override { return "Cases dialog"; }

private:
    TKernoModel& Model() const;
    void Edit1Change(const QString& text);

    TKernoModelBase& db;
    QStackedLayout* Pages = nullptr;
};

}  // namespace kerno
