// An irregular scheme of applications: times and added concentrations in a
// grid of 500 rows, the times in days or hours.
#pragma once
#include <vector>

#include "app/MyDlg.h"

class QComboBox;
class QTableWidget;

namespace aquarix {

struct TIrregularScheme {
    std::vector<double> Times;  // as entered, in the chosen unit
    std::vector<double> Added;
    bool Hours = false;
    // Time from application i to i + 1 in days (the last entry 0).
    std::vector<double> IntervalsInDays() const;
};

class TIrregApplDialog : public kerno::TMyDialog {
    Q_OBJECT
public:
    static constexpr int Rows = 500;
    explicit TIrregApplDialog(QWidget* parent = nullptr);

    QComboBox* TimeUnitCombo = nullptr;
    QTableWidget* Grid = nullptr;

    // Rows with both cells filled, in grid order. Raises naming the row when
    // a filled cell is not a number.
    TIrregularScheme Scheme() const;

    void accept() override;

private:
    void UnitChanged();
};

}  // namespace aquarix
