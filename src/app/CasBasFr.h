// The "Tables" window's content: a tab per table and the "Combined" tab with
// every variable of every case, the cases' IDs kept in view on the left.
#pragma once
#include <QWidget>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QSplitter;
class QTabWidget;
class QTableView;

namespace kerno {

class TKerno;
class TRecordsModel;
class TTableFrame;

class TCaseBaseFrame : public QWidget {
    Q_OBJECT
public:
    explicit TCaseBaseFrame(QWidget* parent = nullptr);

    QTabWidget* PageControl1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QTableView* IDGrid = nullptr;
    QTableView* AllStringGrid = nullptr;
    TRecordsModel* IDModel = nullptr;
    TRecordsModel* AllModel = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction *CopyStringGrid1, *Edit1, *Paste1, *Add1;
    int DataChangeCount = -1;
    // The cases Select Cases keeps, as the grids show them ("" for all).
    static std::string SelectionText(TKerno& db);
    std::string FFilterShown;
    std::vector<TTableFrame*> FramesList;

    // Refills the tab shown and the combined view when the data changed;
    // otherwise the grids only repaint what they show.
    void UpdateData();
    // The two grids side by side, row by row.
    void CopyStringGrid1Click();
    // Opens "Edit Table" on the record and variable under the cursor.
    void Edit1Click();
    void Add1Click();
    void Splitter1Moved();

private:
    void FillCombined();
    void PageControl1Change();
    QTableView* FActiveGrid = nullptr;
};

}  // namespace kerno
