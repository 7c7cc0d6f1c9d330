// The last page of the wizard: the most analogous experiments one by one,
// with their data, the observed effects coloured by class and the reference.
#pragma once
#include <QString>
#include <array>

#include "app/MyWhiz.h"
#include "domain/AquBase.h"

class QLabel;
class QLineEdit;
class QTableWidget;
class QToolButton;

namespace aquarix {

class TSubModelChoice;

class TAquCasesDialog : public kerno::TMyWhizard {
    Q_OBJECT
public:
    static constexpr int MaxBrowsable = 10;
    explicit TAquCasesDialog(TAquarix& db, QWidget* parent = nullptr);

    int MaxCases = 0;
    int CurrentCase = 0;
    QString fullref;

    QLineEdit* Edit1 = nullptr;
    QLabel* DissimilarityLabel = nullptr;
    QTableWidget *ExpGrid = nullptr, *EffectsGrid = nullptr;
    QLineEdit* RefEdit = nullptr;
    QPushButton* FullRefBtn = nullptr;
    // The legend of the effect classes under the effects.
    QWidget* ClassLegendBox = nullptr;
    std::array<QLabel*, 5> ClassSwatches{}, ClassTexts{};
    QLabel* CombinedLabel = nullptr;
    TSubModelChoice* SubmodelChoice = nullptr;  // for a mixture
    QToolButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr, *SpeedButton3 = nullptr,
                *SpeedButton4 = nullptr;

    void ShowCase(int n);
    void ShowFullReference();

protected:
    void FormShow() override;
    // Offers to save the model's settings, whichever button left the page.
    void FormHide() override;
    QString HelpKeyword() const override;

private:
    TAquarix& db;
};

}  // namespace aquarix
