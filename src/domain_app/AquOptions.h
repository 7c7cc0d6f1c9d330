// The domain's options: the framework's options with a first page for the
// default weight and transformation of every feature a prediction may use and
// the range factor of the nearby-toxic-units selection; the dialog that shows
// them, and the same frame as a page of the substance dialog.
#pragma once
#include <QString>
#include <QWidget>

#include "app/OptionsDlg.h"
#include "app/OptionsFrame.h"
#include "domain/AquFeatures.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace aquarix {

class TAquarix;

class TAquOptionsFrame : public kerno::TOptionsFrame {
    Q_OBJECT
public:
    // The grid's columns.
    enum { VariableColumn, WeightColumn, TransformColumn };
    static constexpr int FeatureCount = wh_Count;

    explicit TAquOptionsFrame(TAquarix* db, QWidget* parent = nullptr);

    QWidget* AquarixSheet = nullptr;
    QTableWidget* WeightsGrid = nullptr;
    // The in-place editors, hidden until a cell is clicked.
    QLineEdit* ValueEdit = nullptr;
    QComboBox* TransformCombo = nullptr;
    QLineEdit* FTuEdit = nullptr;

    // The inherited closing; with OK the grid and the range factor become the
    // database's default feature settings.
    void FormClose(int modalResult) override;
    void FormShow() override;
    QWidget* CheckFields(QString& reason) const override;

    // What a click on a cell does: the editors go, the cell's own comes up.
    void WeightsGridClick(int row, int column);
    // The editor's text into its column of every selected row, when the
    // user changed it; then the editor hides.
    void ValueEditExit();
    void TransformComboExit();
    // The transformation a row stands for (a value the list cannot name
    // survives until another is chosen).
    int RowTransformation(int row) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WriteSelection(int column, const QString& text, int transformation);
    TAquarix* FAquDb;
    int FEditColumn = -1;
    bool FValueEdited = false, FTransformEdited = false;
};

class TAquOptionsDialog : public kerno::TOptionsDialog {
    Q_OBJECT
public:
    explicit TAquOptionsDialog(TAquarix& db, QWidget* parent = nullptr);
    TAquOptionsFrame* AquFrame() const { return static_cast<TAquOptionsFrame*>(OptionsFrame); }
};

// The "Options" page of the substance dialog: the frame without its font
// page, checking the ranges of the substance page, and a "Defaults" button.
// Showing the page loads the options, leaving it stores them.
class TAquOptionsPage : public QWidget {
    Q_OBJECT
public:
    explicit TAquOptionsPage(TAquarix& db, QWidget* parent = nullptr);

    TAquOptionsFrame* OptionsFrame = nullptr;
    QPushButton* DefaultsButton = nullptr;

    // Follows the page control this page lies on.
    void Attach(QTabWidget* tabs);
    void Load();
    // Stores the options; false (with a message, the page in front) when a
    // field cannot be stored.
    bool Commit();

private:
    QTabWidget* FTabs = nullptr;
    bool FOnShow = false;
    bool FReturning = false;
};

}  // namespace aquarix
