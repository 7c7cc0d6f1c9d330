// The first page of the multiple-substances wizard: a table of substances
// with their concentrations and toxic units in place of the one substance.
// Leaving it builds the mixture model, one sub-model per mode of action.
#pragma once
#include <cstdint>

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
    // The row's toxic units after typing in "Concentration" or "Peak".
    void ComputeRowToxicUnits(int row, int typedColumn);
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
    void ClearRows();
    void RefillRows();
    void UpdateTotals();
    void FollowDissipation();
    QString SubstanceText(std::int32_t id, kerno::TVariable* v) const;
    double SubstanceNumber(std::int32_t id, kerno::TVariable* v) const;
    bool CheckRanges();

    int editRow_ = -1, editCol_ = -1;
    bool listEditing_ = false, concEditing_ = false;
    bool placing_ = false, typeUpdating_ = false;
};

}  // namespace aquarix
