/*
 * Holds the report dialog and the code that turns the database's current prediction into a report.
 * The dialog offers a file name, a choice from ReportFormChoices and the gradient option, and
 * accepts only a file whose name matches the chosen form. MakeReport runs the dialog and then
 * WindowReport, which computes whatever prediction, bootstrap and cross-validation results are
 * missing. WindowReport also gathers substances, exposure, settings, predictions and warnings into
 * one TPredictionReport. Gradient figures, when asked for, are made next, and WriteReportFile
 * writes the result. Errors are shown as messages.
 */
#include "domain_app/ReportDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "app/QtPlatform.h"
#include "cbr/KerModel.h"
#include "core/KerBase.h"
#include "domain/AquBase.h"
#include "domain/AquCombine.h"
#include "domain/AquMixture.h"
#include "domain/AquModel.h"
#include "domain_app/ReportWriter.h"
#include "platform/Platform.h"

namespace aquarix {

using kerno::QStr;
using kerno::StdStr;

// Built once on first use. The combo's indexes are indexes into this list, so its order is the
// order the dialog shows. The two PDF entries differ only in paper; the HTML entry carries A4,
// which the HTML writer does not use.
const std::vector<TReportFormChoice>& ReportFormChoices() {
    static const std::vector<TReportFormChoice> choices = {
        {"PDF, A4", TReportForm::Pdf, TReportPaper::A4},
        {"PDF, Letter", TReportForm::Pdf, TReportPaper::Letter},
        {"HTML (one file, figures inside)", TReportForm::Html, TReportPaper::A4},
    };
    return choices;
}

namespace {

// Any form other than Pdf gets ".html".
const char* Extension(TReportForm form) { return form == TReportForm::Pdf ? ".pdf" : ".html"; }

}  // namespace

TReportDialog::TReportDialog(bool gradientAvailable, QWidget* parent) : TMyDialog(parent) {
    setWindowTitle("Report");
    auto* form = new QFormLayout(Client);
    auto* fileRow = new QHBoxLayout;
    FileEdit = new QLineEdit(Client);
    FileEdit->setMinimumWidth(340);
    BrowseButton = new QPushButton("Browse...", Client);
    BrowseButton->setAutoDefault(false);
    fileRow->addWidget(FileEdit, 1);
    fileRow->addWidget(BrowseButton);
    form->addRow("File:", fileRow);
    FormCombo = new QComboBox(Client);
    for (const auto& c : ReportFormChoices()) FormCombo->addItem(c.Label);
    form->addRow("Form:", FormCombo);
    GradientCheck = new QCheckBox("Include the gradient plots of every organism group", Client);
    // When gradients are unavailable the box stays unchecked and disabled, and Request then
    // reports no gradient.
    GradientCheck->setEnabled(gradientAvailable);
    if (!gradientAvailable) GradientCheck->setToolTip("The model neither weighs nor selects by toxic units");
    form->addRow("", GradientCheck);
    // The default name ends in .pdf to match the first choice, on which the combo starts.
    FileEdit->setText(QDir::home().filePath("aquarix report.pdf"));
    connect(FormCombo, &QComboBox::currentIndexChanged, this, [this] { FormChanged(); });
    connect(BrowseButton, &QPushButton::clicked, this, [this] { Browse(); });
    // Removes every connection from the OK button to this dialog, so OK goes only through
    // OKBtnClick, which checks the file name before accepting.
    disconnect(OKBtn, nullptr, this, nullptr);
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
}

TReportRequest TReportDialog::Request() const {
    // An index of -1, with nothing selected, is read as the first choice.
    const auto& c = ReportFormChoices()[static_cast<size_t>(std::max(0, FormCombo->currentIndex()))];
    // Only the paper is taken from the choice. The form is not kept and is later derived again
    // from the file name.
    return {StdStr(FileEdit->text().trimmed()), c.Paper, GradientCheck->isEnabled() && GradientCheck->isChecked()};
}

void TReportDialog::FormChanged() {
    const auto& c = ReportFormChoices()[static_cast<size_t>(std::max(0, FormCombo->currentIndex()))];
    QString name = FileEdit->text().trimmed();
    const QFileInfo info(name);
    // An empty name is left as it is. Otherwise only the last suffix is replaced: "dir/a.b.pdf"
    // with the HTML choice becomes "dir/a.b.html". A bare name gets "./" from path, which
    // cleanPath removes again.
    if (name.isEmpty()) return;
    name = info.path() + "/" + info.completeBaseName() + Extension(c.Form);
    FileEdit->setText(QDir::cleanPath(name));
}

void TReportDialog::Browse() {
    const auto& c = ReportFormChoices()[static_cast<size_t>(std::max(0, FormCombo->currentIndex()))];
    // The save dialog starts at the current text, filtered to the chosen form.
    const QString filter = c.Form == TReportForm::Pdf ? "PDF files (*.pdf)" : "HTML files (*.html *.htm)";
    const QString name = QFileDialog::getSaveFileName(this, "Report", FileEdit->text(), filter);
    if (!name.isEmpty()) FileEdit->setText(name);
}

void TReportDialog::OKBtnClick() {
    const TReportRequest r = Request();
    const auto& c = ReportFormChoices()[static_cast<size_t>(std::max(0, FormCombo->currentIndex()))];
    QString problem;
    if (r.FileName.empty()) {
        problem = "Give the file to write the report to.";
    } else {
        try {
            // ReportFormOf judges the name alone. If it throws, its message is shown instead, and
            // the dialog stays open either way.
            if (ReportFormOf(r.FileName) != c.Form)
                problem = QString("The file's name should end in ") + Extension(c.Form) + " for the form chosen.";
        } catch (const std::exception& e) {
            problem = QStr(e.what());
        }
    }
    if (!problem.isEmpty()) {
        kerno::Platform().ShowMessage(StdStr(problem));
        return;
    }
    accept();
}

namespace {

// Names the label of the choice whose form matches the file name and, for PDF, whose paper matches
// too. With no match, the label part is empty.
std::string MadeInWindows(const TReportRequest& request) {
    std::string form;
    for (const auto& c : ReportFormChoices())
        if (c.Form == ReportFormOf(request.FileName) && (c.Form == TReportForm::Html || c.Paper == request.Paper))
            form = c.Label;
    return std::string("the windows: the substance page's choices below, then Report... on the predicted-effects "
                       "page (form ") +
           form + ", gradient plots " + (request.Gradient ? "included" : "left out") + ")";
}

void AddWarnings(TPredictionReport& r, const std::vector<std::string>& warnings) {
    for (const auto& w : warnings) r.Warnings.push_back(w);
}

}  // namespace

TPredictionReport WindowReport(TAquarix& db, const std::vector<TReportItem>& exposure, const TReportRequest& request) {
    // The mixture model is used only when the database holds several substances and also has a
    // multi-model.
    const bool mixture = db.isMultiple() && db.MultiModel();
    kerno::TKernoModel& model = mixture ? *db.MultiModel() : *db.Model();
    const bool limits = db.AdvancedOptions().NBootstrap > 0;
    // Prediction and bootstrap are computed only when missing, and the bootstrap only when
    // bootstrap runs are set, so results already computed are reused.
    if (!model.HasPrediction()) model.Wap();
    if (limits && !model.HasBootstrapped()) model.WapWithBootstrap();

    TPredictionReport r;
    r.Date = ReportDate();
    r.Version = ProgramVersion;
    r.MadeBy = MadeInWindows(request);
    r.CaseBase = DescribeCaseBase(db.StrucFileName(), db);
    r.Settings = ModelSettings(db, model, std::nullopt);
    // Any class count other than 5 is reported as 3.
    r.NClasses = db.NClasses() == 5 ? 5 : 3;
    r.Mixture = mixture;
    r.Exposure = exposure;
    if (mixture) {
        auto& combined = *db.MultiModel();
        std::vector<TMixtureSubstance> substances;
        for (const auto& line : combined.Lines()) substances.push_back(ParseMixtureLine(line));
        r.Title = "Predicted effects of a mixture of " + std::to_string(substances.size()) + " substances";
        for (const auto& s : substances) {
            // HC50 and DT50 stay missing for mixture members, so their table cells show "-".
            TReportSubstance rs{s.CAS, s.FullName, s.TypeSub, s.ModeOfAction, kerno::MissingFloat(),
                                kerno::MissingFloat(), s.Concentration, s.ToxicUnits};
            r.Substances.push_back(std::move(rs));
        }
        // Computed only when there is at least one substance, from the types in substance order.
        if (!substances.empty()) r.SubstanceType = CommonSubstanceType([&] {
            std::vector<std::string> types;
            for (const auto& s : substances) types.push_back(s.TypeSub);
            return types;
        }());
        const TSubstanceChoice choice = ShowModelSettings(db);
        r.Exposure.push_back({"Toxic units used", ToxicUnitKindTitle(choice.ToxicUnitKind)});
        r.Exposure.push_back({std::string("Total toxic units, ") + ToxicUnitKindTitle(choice.ToxicUnitKind),
                              kerno::FormatGeneral(5, TotalToxicUnits(substances))});
        r.Prediction = DescribeModel(db, combined, 10);
        const std::vector<TModeGroup> modes = GroupByModeOfAction(substances);
        for (int i = 0; i < combined.ModelCount(); ++i) {
            kerno::TKernoModel& sub = *combined.Models(i);
            if (limits && !sub.HasBootstrapped()) sub.WapWithBootstrap();
            TReportModel m = DescribeModel(db, sub, 10);
            // Mode of action and toxic units are attached only when mode groups and sub-models are
            // equally many, and then by the same index.
            if (modes.size() == static_cast<size_t>(combined.ModelCount())) {
                m.ModeOfAction = modes[static_cast<size_t>(i)].ModeOfAction;
                m.ToxicUnits = modes[static_cast<size_t>(i)].ToxicUnits;
            }
            r.SubModels.push_back(std::move(m));
        }
        // With a single sub-model, the combined prediction takes over its cases, so section 6
        // lists them directly.
        if (r.SubModels.size() == 1) r.Prediction.Cases = r.SubModels[0].Cases;
        AddWarnings(r, CheckMixtureRange(db, combined));
    } else {
        const TSubstanceChoice choice = ShowModelSettings(db);
        TReportSubstance s = SubstanceOfRecord(db, choice.SubstanceID);
        s.Concentration = choice.ConcentrationText;
        s.ToxicUnits = choice.ToxicUnits;
        r.Title = "Predicted effects of " + (s.Name.empty() ? s.CAS : s.Name);
        r.SubstanceType = s.Type;
        r.Substances.push_back(std::move(s));
        r.Exposure.push_back({"Hydrology", choice.Hydrology.empty() ? "not used" : choice.Hydrology});
        r.Exposure.push_back({"Exposure regime", choice.Exposure.empty() ? "not used" : choice.Exposure});
        r.Prediction = DescribeModel(db, model, 10);
        AddWarnings(r, CheckRange(db, model));
    }
    // Cross-validation runs on every report. Its fit is attached to the prediction and, for a
    // mixture, to each sub-model up to the shorter of the two counts.
    model.CrossValidation();
    AddGoodnessOfFit(r.Prediction, model);
    if (mixture)
        for (int i = 0; i < db.MultiModel()->ModelCount() && i < static_cast<int>(r.SubModels.size()); ++i)
            AddGoodnessOfFit(r.SubModels[static_cast<size_t>(i)], *db.MultiModel()->Models(i));
    // Leave-one-out leaves the cases in its own order.
    model.Wap();
    if (const auto w = GofMethodWarning(model.Opt().GofMethod)) r.Warnings.push_back(*w);
    // Added whenever the database reports unsaved changes.
    if (db.DataChanged())
        r.Warnings.push_back("The case base was changed after it was read and not saved: the checksum is that of "
                             "the file as it is on disk, not of the cases the prediction used.");
    return r;
}

void MakeReport(TAquarix& db, const std::function<std::vector<TReportItem>()>& exposure, QWidget* parent) {
    // The gradient option is offered only when the database says a gradient is possible.
    TReportDialog dlg(db.CanHaveGradient(), parent);
    if (dlg.exec() != QDialog::Accepted) return;
    const TReportRequest request = dlg.Request();
    try {
        TPredictionReport r;
        {
            // The busy cursor ends with this block, before the gradient sweep starts.
            kerno::TBusyCursor busy;
            r = WindowReport(db, exposure ? exposure() : std::vector<TReportItem>{}, request);
        }
        // The gradient window's sweep shows its own progress and may be stopped.
        const std::vector<TReportFigure> figures = request.Gradient ? GradientFigures(db) : std::vector<TReportFigure>{};
        kerno::TBusyCursor busy;
        WriteReportFile(r, figures, request.FileName, request.Paper);
    } catch (const EGradientStopped&) {
        kerno::Platform().ShowMessage("The report was not written: the gradient plots were stopped.");
    } catch (const std::exception& e) {
        kerno::Platform().ShowMessage(e.what());
    }
}

}  // namespace aquarix
