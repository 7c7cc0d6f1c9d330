// "WAP Graph Properties": the graph properties of a relation plot with a
// first page "Equations/lines" for each relation series' filter and the pen
// and visibility of its weighted-average-prediction line.
#pragma once
#include "app/GPropDlg.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kerno {

class TScatterSeries;

class TWAPPropertiesDlg : public TGraphPropertiesDlg {
    Q_OBJECT
public:
    explicit TWAPPropertiesDlg(QWidget* parent = nullptr);

    QComboBox* SelectSeriesCombo = nullptr;
    QPushButton* AddSeriesButton = nullptr;
    QLineEdit* FilterEdit = nullptr;
    QPushButton* FilterButton = nullptr;  // "...": the Select cases dialog on the filter
    TColorGrid* WapColorGrid = nullptr;
    QComboBox* WapStyleCombo = nullptr;
    QSpinBox* WapSizeSpin = nullptr;
    QCheckBox* VisibleCheck = nullptr;

    void UpdateDialog() override;
    // Applies the lines page first (a new filter recomputes the line), then
    // the pages of the graph properties.
    void UpdatePlot() override;
    // "Add series": a relation series like the last, numbered after it.
    void AddSeriesClick();
    // Edits the filter in the Select cases dialog; its expression on OK.
    void FilterButtonClick();
    // OK: refused, with the dialog kept open, while the filter is bad.
    void accept() override;

private:
    TScatterSeries* Current() const;
    void LoadLines();
    void ApplyLines();
    // Applies the lines page; false (the user told) when it is refused.
    bool TryApplyLines();
    int current_ = 0;
};

}  // namespace kerno
