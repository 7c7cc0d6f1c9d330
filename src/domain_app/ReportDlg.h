// "Report...": the predicted effects written as a report for an assessment
// dossier, PDF or HTML, with the gradient plots when the user asks for them.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "app/MyDlg.h"
#include "domain/AquReport.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace aquarix {

class TAquarix;

// What the user chose in the report dialog.
struct TReportRequest {
    std::string FileName;
    TReportPaper Paper = TReportPaper::A4;
    bool Gradient = false;
};

// The form's entries, in the order the dialog lists them.
struct TReportFormChoice {
    const char* Label;
    TReportForm Form;
    TReportPaper Paper;
};
const std::vector<TReportFormChoice>& ReportFormChoices();

class TReportDialog : public kerno::TMyDialog {
    Q_OBJECT
public:
    // `gradientAvailable` false leaves the gradient plots unchecked and off.
    TReportDialog(bool gradientAvailable, QWidget* parent = nullptr);

    QLineEdit* FileEdit = nullptr;
    QPushButton* BrowseButton = nullptr;
    QComboBox* FormCombo = nullptr;
    QCheckBox* GradientCheck = nullptr;

    TReportRequest Request() const;
    // The file's extension follows the form chosen.
    void FormChanged();
    void Browse();

protected:
    void OKBtnClick();
};

// The report of the database's prediction as the windows made it: the
// mixture model for several substances, else the current model; bootstrap
// limits and the goodness of fit are computed when still missing.
// `exposure` comes from the substance page.
TPredictionReport WindowReport(TAquarix& db, const std::vector<TReportItem>& exposure, const TReportRequest& request);

// Asks for the file and form and writes the report through the safe save;
// the gradient sweep shows its progress and may be stopped. Errors are
// shown to the user.
void MakeReport(TAquarix& db, const std::function<std::vector<TReportItem>()>& exposure, QWidget* parent);

}  // namespace aquarix
