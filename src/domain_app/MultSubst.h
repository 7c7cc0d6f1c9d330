// The first page of the multiple-substances wizard: a table of substances
// with their concentrations and toxic units in place of the one substance.
// Leaving it builds the mixture model, one sub-model per mode of action.
#pragma once
#include <QVariant>
#include <cstdint>
#include <vector>

#include "domain/AquMixture.h"
#include "domain_app/SubstDlg.h"

class QComboBox;
class QLabel;
class QTableWidget;

namespace aquarix {

class TMultSubstDialog : public TSubstDialog {
    Q_OBJECT
public:
    enum TColumn : int {
        col_Substance,
        col_CAS,
        col_Type,
        col_MOA,
        col_Concentration,
        col_Peak,
        col_TWA7,
        col_TWA21,
        col_Count
    };
    // The entry of the substance list that empties the row being edited.
    static constexpr const char* DeleteRowEntry = "->Delete current row<-";

    explicit TMultSubstDialog(TAquarix& db, QWidget* parent = nullptr);

    // The current model was read from a file and nothing changed since:
    // Next keeps it as read.
    bool hasLoaded = false;

    QLabel* CasLabel = nullptr;
    QComboBox* TypeSubCombo = nullptr;
    QTableWidget* SubsGrid = nullptr;

    // The record of "Chemical characteristics" in the row, 0 for none.
    std::int32_t RowSubstance(int row) const;
    // Puts the substance (0: none) into the row and fills it.
    void PlaceSubstance(int row, std::int32_t id);
    // The row's cells from its substance; its toxic units when it has a
    // concentration. A row without a substance is emptied.
    void FillRow(int row);
    // Takes what was typed in the row's "Concentration" or "Peak" cell and
    // computes the row's toxic units.
    void TypedInRow(int row, int column);
    // The row's toxic units from its concentration (and a peak typed).
    void ComputeRowToxicUnits(int row);
    // The exposure scheme all substances share, from the exposure type's
    // number of applications and the interval.
    TExposureScheme Scheme() const;
    // The shared scheme; the substances' own concentrations are in the
    // report's table.
    std::vector<TReportItem> ReportExposure(TToxicUnitKind kind) const override;
    // What the row gives the toxic units: the substance, the full
    // concentration and a peak typed; the cells show them rounded.
    TMixtureInput RowInput(int row) const;
    std::vector<TMixtureInput> Inputs() const;
    // The mixture's toxic units of a kind, from full values.
    TMixtureToxicUnits MixtureUnits(TToxicUnitKind kind) const;
    // What a click on the cell does: the in-place editor of its column.
    void CellClicked(int row, int column);
    void HideEditors();
    // The type shared by the substances in the table, "Combined" when they
    // differ, empty without substances.
    QString CommonType() const;
    TMixtureChoice MixtureChoice() const;

    void AddNewSubstance();
    void EditRowSubstance();
    void DeleteRowSubstance();

    // By name (1) or CAS (2), without the substances of other rows nor of
    // other types than the one chosen.
    void FillSubstanceList(int aMode) override;
    void Reset() override;
    // The table from the mixture model's lines.
    void ShowModelSettings() override;
    bool CheckAndBuildModel() override;
    void BuildModel() override;
    void LoadSettings(const QString& fileName) override;

protected:
    // Enter and Escape in the table's editors, Enter on a cell.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void SubstanceChanged() override;
    void ExposureTypeChanged() override;
    void ConcentrationChanged() override;
    void FormHide() override;
    QString HelpKeyword() const override;

private:
    void BuildTablePage();
    void TypeChanged();
    void SetType(const QString& type);
    void InitRow(int row);
    void EmptyRow(int row);
    void ClearRows();
    // The number a row keeps in a cell's data (the full concentration, a
    // typed peak); missing when none.
    double StoredNumber(int row, int column) const;
    void Store(int row, int column, double value);
    void RefillRows();
    void UpdateTotals();
    void FollowDissipation();
    QString SubstanceText(std::int32_t id, kerno::TVariable* v) const;
    double SubstanceNumber(std::int32_t id, kerno::TVariable* v) const;
    // The table's and lists' checks, then the mixture model with the range
    // check of its sub-models; a warning is shown once, in one message.
    TBuilt BuildMixtureChecked();

    void RestoreEditedRow();

    int editRow_ = -1, editCol_ = -1;
    // "Concentration" and "Peak" of the row as the editor opened on it.
    struct TCellState {
        QString Text;
        QVariant Value;
    };
    TCellState editStart_[2];
    bool listEditing_ = false, concEditing_ = false;
    bool placing_ = false, typeUpdating_ = false;
};

}  // namespace aquarix
