// A prediction report for an assessment dossier: everything that went into a
// prediction and everything that came out, gathered as plain data so that the
// windows and the command line fill it alike and any writer can lay it out.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/KerTypes.h"
#include "domain/AquBase.h"
#include "domain/AquExposure.h"
#include "domain/AquGradient.h"

namespace kerno {
class TKernoModel;
}

namespace aquarix {

class TAquarix;

// A labelled line of a section ("Scheme", "3 applications every 7 d").
struct TReportItem {
    std::string Name, Value;
};

struct TReportCaseBase {
    std::string FileName;
    int NCases = 0;
    std::string Sha256;      // of the file's bytes
    bool Synthetic = false;  // the file says its data are made up
};

// A substance of the prediction; for a mixture `ToxicUnits` are its share of
// the kind in use.
struct TReportSubstance {
    std::string CAS, Name, Type, ModeOfAction;
    double HC50 = kerno::MissingFloat(), DT50 = kerno::MissingFloat();
    std::string Concentration;  // ug/l, as given
    double ToxicUnits = kerno::MissingFloat();
};

// One of the analogous experiments; `Observed` holds the observed class of
// each predicted group in the groups' order, 0 where none was recorded.
struct TReportCase {
    int Order = 0;
    double Dissimilarity = kerno::MissingFloat();
    std::string CAS, Name;
    double Conc = kerno::MissingFloat(), Peak = kerno::MissingFloat(), TWA7 = kerno::MissingFloat(),
           TWA21 = kerno::MissingFloat();
    std::string Hydrology, Exposure, Reference;
    std::vector<int> Observed;
};

// A model's results: its prediction per group, its goodness of fit and its
// nearest cases. A mixture has one for the combination and one per sub-model.
struct TReportModel {
    std::string Title;
    std::string ModeOfAction;                   // of a sub-model
    double ToxicUnits = kerno::MissingFloat();  // of a sub-model
    std::vector<TGradientGroup> Groups;
    bool Limits = false;  // the groups carry bootstrap limits
    std::string GofMethod;
    double Gof = kerno::MissingFloat();  // missing when not cross-validated
    std::vector<TReportCase> Cases;
};

struct TPredictionReport {
    std::string Title;
    std::string Date;     // ISO 8601, UTC
    std::string Version;  // "aquarix 0.1.0"
    std::string MadeBy;   // the command line, or the window's choices
    TReportCaseBase CaseBase;
    bool Mixture = false;
    std::string SubstanceType;
    std::vector<TReportSubstance> Substances;
    std::vector<TReportItem> Exposure;  // scheme and the toxic units of the situation
    std::vector<TReportItem> Settings;
    int NClasses = 3;
    TReportModel Prediction;
    std::vector<TReportModel> SubModels;
    std::vector<TGradientStep> Gradient;  // empty unless asked for
    std::vector<std::string> Warnings;
};

// Labels of the effect classes, 3 or 5 of them.
std::vector<std::string> EffectClassLabels(int nClasses);

// The file's name, its number of cases (the database's records), the
// checksum of its bytes and whether its header marks the data synthetic.
// Raises naming the file when it cannot be read.
TReportCaseBase DescribeCaseBase(const std::string& fileName, TAquarix& db);
// True when the comment blocks before the first section of a case base
// say "SYNTHETIC".
bool MarkedSynthetic(std::string_view text);

// The substance of record `id` of "Chemical characteristics" (texts empty
// and numbers missing where the record has none).
TReportSubstance SubstanceOfRecord(TAquarix& db, std::int32_t id);

// The `count` most analogous cases of the model (no more than lie within its
// critical dissimilarity), nearest first.
std::vector<TReportCase> AnalogousCaseList(TAquarix& db, kerno::TKernoModel& model, int count);

// The model's prediction as it stands (with limits when bootstrapped) and
// its `nCases` nearest cases. Cross-validation reorders the cases: describe
// the model before it, and add the goodness of fit after.
TReportModel DescribeModel(TAquarix& db, kerno::TKernoModel& model, int nCases);
void AddGoodnessOfFit(TReportModel& r, const kerno::TKernoModel& model);

// The scheme in words: "3 x 0.1 µg/l every 7 days"; without the
// concentration for a mixture, whose substances each have their own.
std::string SchemeText(const TExposureScheme& scheme, bool withConcentration);
// The exposure in words and the toxic units of the situation (with the
// concentrations they stand for when the HC50 is known), the kind in use
// last.
std::vector<TReportItem> ReportExposureItems(const TExposureScheme& scheme, const TToxicUnits& tu, double HC50,
                                       TToxicUnitKind kind);
// What a report, the substance page and the command line say of a model
// whose settings file kept its toxic units but not the exposure.
inline constexpr const char* UnitsFromModelFile = "toxic units from the model file";
// The exposure items of such a model: the toxic units of its kind as saved.
std::vector<TReportItem> ReportSavedUnits(double units, TToxicUnitKind kind);
// "Peak", "TWA7", "TWA21"
const char* ToxicUnitKindTitle(TToxicUnitKind kind);

// The settings that made the prediction: the features that weigh (with
// weight and transformation) and those that select, the selection text,
// the number of nearest cases, dissimilarity and prediction method, the
// bootstrap and its confidence level, and the seed (none: drawn from the
// clock).
std::vector<TReportItem> ModelSettings(TAquarix& db, kerno::TKernoModel& model,
                                       std::optional<std::uint64_t> seed);

// The current date and time for the report's head, in UTC.
std::string ReportDate();

enum class TReportPaper { A4, Letter };
enum class TReportForm { Pdf, Html };

// The form a file name asks for: ".pdf" or ".html"/".htm", in any case.
// Raises naming the file for any other extension.
TReportForm ReportFormOf(const std::string& fileName);

// The program as it names itself.
#ifndef AQUARIX_VERSION
#define AQUARIX_VERSION "0.0.0"
#endif
inline constexpr const char* ProgramVersion = "aquarix " AQUARIX_VERSION;

}  // namespace aquarix
