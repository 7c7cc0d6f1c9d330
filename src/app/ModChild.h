// The model window ("CBR Model"): the case to predict with its values,
// transformations and weights, the responses with their transformations,
// the selection and the case's name. It edits a private copy of the
// database's current model and writes it back before every action; the
// actions that belong to the main window go through TModelCommands.
#pragma once
#include <QStyledItemDelegate>
#include <functional>
#include <memory>

#include "app/MyChld.h"

class QAction;
class QLineEdit;
class QTableWidget;
class QToolBar;

namespace kerno {

class TKernoModel;
class TKernoModelBase;

// What the model window asks of the main window; an empty command does
// nothing. Prediction and cross-validation plots default to the model plot
// windows.
struct TModelCommands {
    std::function<void()> Predict, PredictionPlots, CrossValidationPlots, Optimize, Options, ChangeModel,
        NewModel, Open, Save, PlotRelations, StepwisePredict;
};

class TModelChild : public TMyChild {
    Q_OBJECT
public:
    TModelChild(TKernoModelBase& db, TModelCommands commands = {}, QWidget* parent = nullptr);
    ~TModelChild() override;

    TKernoModel& TheModel() const { return *FModel; }
    QTableWidget* ConditionalGrid = nullptr;
    QTableWidget* ResponseGrid = nullptr;
    QLineEdit* FilterEdit = nullptr;
    QLineEdit* ProblemEdit = nullptr;
    QAction *PredictItem, *PredPlotItem, *StepPredictItem, *CrossValItem, *OptimizeItem, *OptionsItem,
        *ChangeModelItem, *NewModelItem, *HelpItem, *OpenItem, *SaveItem, *PlotRelationsItem, *CopyItem,
        *PasteItem;

    // Commits an open editor; an empty value either asks for it (and gives
    // false) or takes the variable's default.
    bool CheckValues(bool ask);
    // The database's current model becomes the window's copy as edited,
    // with a warning for each value far outside the data; then it predicts.
    // A value or weight that is no number is refused with a message and the
    // cursor on its cell, and nothing is applied (false).
    bool ApplyToModel();
    // Fills the grids from the window's copy.
    void FormShow();

    void PredictClick();
    void PredictionPlotsClick();
    void StepwisePredictClick();
    void CrossValidationClick();
    void OptimizeClick();
    void OptionsClick();
    void ChangeModelClick();
    void NewModelClick();
    void OpenClick();
    void SaveClick();
    void PlotRelationsClick();
    // The guide's page of the model window.
    void HelpClick();
    // The selected text of an open editor, else the selected cells.
    void CopyClick();
    // The clipboard into the open editor, else into the current cell.
    void PasteClick();

    // The window's copy becomes the database's current model again.
    void TakeModel();

    void FullPaint1(TCanvas*) override {}
    // After the data changed: when the database reset its model (a file
    // opened, New, a variable of the model deleted) the copy holds freed
    // variables and is replaced by the current model before anything reads it.
    void UpdateData() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // F1 opens this window's page: the main window's F1 (the contents)
    // gives way to it.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Shows the first cell whose text the model cannot take; false when none.
    bool RefuseBadCells();
    void Layout();
    TKernoModelBase& db_;
    std::unique_ptr<TKernoModel> FModel;
    // The database's model resets when the copy was taken.
    unsigned resets_ = 0;
    TModelCommands commands_;
    QToolBar* toolBar_ = nullptr;
};

// The in-place editors of the model window's grids: a list of categories or
// of transformations, or a line for numbers; the text goes into every
// selected row of the column.
class TModelCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TModelCellDelegate(TModelChild* window, QTableWidget* grid);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    TModelChild* window_;
    QTableWidget* grid_;
};

}  // namespace kerno
