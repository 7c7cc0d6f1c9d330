// An irregular scheme of applications: times and added concentrations in a
// grid of 500 rows, the times in days or hours.
#pragma once
#include <optional>
#include <vector>

#include <QString>

#include "app/MyDlg.h"
#include "domain/AquExposure.h"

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

    // Rows with both cells filled, in grid order. Raises naming the row that
    // cannot be honoured.
    TIrregularScheme Scheme() const;
    // The first row that cannot be honoured (rows counted from 1), if any.
    std::optional<TSchemeFault> Fault() const;

    // Shows a scheme kept with a model (times in its own unit), as if the
    // user had entered it and pressed OK.
    void SetScheme(const TExposureScheme& scheme);

    // OK is refused while a row cannot be honoured, with the row named and
    // its cell made current; Cancel brings back the scheme of the last OK.
    void accept() override;
    void reject() override;

private:
    struct TCells {
        int Unit = 0;
        std::vector<QString> Texts;  // time and concentration of each row
    };
    TCells accepted_;

    void UnitChanged();
    std::optional<TSchemeFault> Read(TExposureScheme& scheme) const;
    TCells Cells() const;
    void SetCells(const TCells& cells);
};

}  // namespace aquarix
