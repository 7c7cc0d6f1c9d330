// The second page of the wizard: the predicted effects as pies, the model's
// title and its goodness of fit in cross-validation.
#pragma once
#include <QWidget>
#include <functional>
#include <vector>

#include "app/MyWhiz.h"
#include "domain/AquBase.h"
#include "domain/AquReport.h"
#include "domain_app/EffFigure.h"

class QLabel;
class QScrollArea;
class QTimer;

namespace aquarix {

class TSubModelChoice;

class TEffFigureBox : public QWidget {
public:
    explicit TEffFigureBox(QWidget* parent = nullptr);
    TEffectsFigureData Data;
    QFont FigureFont;
    void Relayout();

protected:
    void paintEvent(QPaintEvent* event) override;
    // A slice's tooltip: its class and probability with the limits.
    bool event(QEvent* event) override;
};

// The figure's data from the database's current model and its prediction.
TEffectsFigureData EffectsOfModel(TAquarix& db);

class TEffDialog : public kerno::TMyWhizard {
    Q_OBJECT
public:
    explicit TEffDialog(TAquarix& db, QWidget* parent = nullptr);

    bool EnoughCases = false;
    bool FStarting = false;

    QScrollArea* ScrollBox1 = nullptr;
    QLabel *Label1 = nullptr, *SubLabel = nullptr, *Label2 = nullptr;
    TEffFigureBox* PaintBox1 = nullptr;
    QLabel *GOFtypeLabel = nullptr, *GofLabel = nullptr;
    QPushButton* Button2 = nullptr;  // Confidence limits
    QPushButton* GradientButton = nullptr;
    QPushButton* OptimizeButton = nullptr;
    QPushButton* ReportButton = nullptr;
    // The exposure as the substance page describes it, for the report.
    std::function<std::vector<TReportItem>()> ReportExposure;
    QAction *CopyAction = nullptr, *FontAction = nullptr, *UpdateAction = nullptr;
    QTimer* Timer1 = nullptr;
    TSubModelChoice* SubmodelChoice = nullptr;  // for a mixture

    // Predicts and draws the figure; the goodness of fit follows by the timer.
    void ShowPrediction();
    void ComputeGoodnessOfFit();
    void CopyFigure();
    void ShowConfidenceLimits();
    // The optimisation dialog; once its run has ended the page predicts again.
    void OptimizeClick();

protected:
    void FormShow() override;
    QString HelpKeyword() const override;

private:
    TAquarix& db;
};

}  // namespace aquarix
