/*
 * Gathers the contents of a prediction report from the database and the current model, and turns
 * them into plain structures or label and value items that any writer can lay out. For the case
 * base it reads the file's bytes to get a checksum and the synthetic mark, and counts the
 * experiments. For the prediction it takes a substance's record, the model's groups, its goodness
 * of fit and its nearest selected cases with their observed classes. It also puts the exposure
 * scheme, the toxic units and the settings into words, and stamps the date in UTC. The functions
 * only read the model and the database.
 */
#include "domain/AquReport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include "cbr/KerModel.h"
#include "cbr/KerModelVar.h"
#include "cbr/ModelTypes.h"
#include "core/KerAbstr.h"
#include "core/KerFile.h"
#include "core/KerHash.h"
#include "core/KerStr.h"
#include "core/KerTable.h"
#include "domain/AquBase.h"
#include "domain/AquGroups.h"

namespace aquarix {

// Any count other than 5 gets the three labels, so 4 or 0 also yields three.
std::vector<std::string> EffectClassLabels(int nClasses) {
    if (nClasses == 5)
        return {"no effect", "slight effect", "clear effect - recovery <8 weeks", "clear effect - recovery unknown",
                "clear effect - recovery >8 weeks"};
    return {"no effect", "slight effect", "clear effect"};
}

bool MarkedSynthetic(std::string_view text) {
    // The header's comment blocks come before the first "[section]" line; a
    // reference or a mode of action further down may well say "synthesis".
    size_t end = 0;
    // `pos` always stands at the start of a line, so only a '[' that opens a line stops the scan.
    // `end` is the byte after the last line before that one. For "# SYNTHETIC\n[data]\n" it ends
    // at 12. A text that opens with '[' leaves `end` at 0, and the result is false.
    for (size_t pos = 0; pos < text.size();) {
        if (text[pos] == '[') break;
        const size_t nl = text.find('\n', pos);
        end = nl == std::string_view::npos ? text.size() : nl + 1;
        pos = end;
    }
    // The search is case-sensitive. With no section line at all, the whole text is searched.
    return text.substr(0, end).find("SYNTHETIC") != std::string_view::npos;
}

TReportCaseBase DescribeCaseBase(const std::string& fileName, TAquarix& db) {
    // Binary mode, so the checksum covers the bytes exactly as stored, with no newline
    // translation.
    std::ifstream in(fileName, std::ios::binary);
    std::ostringstream bytes;
    // Streaming a buffer that yields no characters sets the failbit, so an empty file raises here
    // just as a missing one does.
    if (!in || !(bytes << in.rdbuf())) throw kerno::EFileError("Cannot read the case base " + fileName);
    const std::string text = std::move(bytes).str();
    TReportCaseBase c;
    c.FileName = fileName;
    c.Sha256 = kerno::Sha256Hex(text);
    c.Synthetic = MarkedSynthetic(text);
    // Experiments, not the rows of their table: an experiment has a record of
    // its own for every level of its keys.
    c.NCases = db.Records() ? static_cast<int>(db.Records()->UniqueRecIDs().Count()) : 0;
    return c;
}

TReportSubstance SubstanceOfRecord(TAquarix& db, std::int32_t id) {
    TReportSubstance s;
    kerno::TKernoTable* table = db.CaseVars1();
    // Without the chemical table every text stays empty and every number stays missing.
    if (!table) return s;
    auto text = [&](kerno::TVariable* v) {
        std::string t;
        if (!v || !table->GetAsString(id, v, t, false)) return std::string();
        return t;
    };
    auto number = [&](kerno::TVariable* v) {
        double d = 0;
        if (!v || !table->GetAsDouble(id, v, d)) return kerno::MissingFloat();
        return d;
    };
    // The loop does not stop at a match, so the last record with this ID sets the CAS. With no
    // match the CAS stays empty.
    for (auto* rec : table->UniqueRecords())
        if (rec->ID() == id) s.CAS = rec->KeyText(0);
    s.Name = text(db.VarFullName());
    s.Type = text(db.VarTypeSub());
    s.ModeOfAction = text(db.VarModeofAction());
    s.HC50 = number(db.VarHC50());
    s.DT50 = number(db.VarDT50());
    return s;
}

std::vector<TReportCase> AnalogousCaseList(TAquarix& db, kerno::TKernoModel& model, int count) {
    std::vector<TReportCase> list;
    // The request is capped at the cases within the critical dissimilarity. Asking for 10 when
    // only 4 lie within it lists 4.
    count = std::min(count, model.GetMaxCasesCount(model.GetCriticalDissimil()));
    kerno::TKernoTable* records = db.Records();
    auto text = [&](std::int32_t id, kerno::TVariable* v) {
        std::string s;
        if (!v || !records->GetAsString(id, v, s, false)) return std::string();
        return s;
    };
    auto number = [&](std::int32_t id, kerno::TVariable* v) {
        double d = 0;
        if (!v || !records->GetAsDouble(id, v, d)) return kerno::MissingFloat();
        return d;
    };
    int order = 0;
    // Unselected cases are skipped before an order number is taken, so `Order` runs 1, 2, 3 over
    // the selected cases only.
    for (const kerno::TSelectedCase* c : model.SelectedCases) {
        if (order >= count) break;
        if (!c->FSelected) continue;
        const std::int32_t id = c->GetID();
        TReportCase r;
        r.Order = ++order;
        r.Dissimilarity = c->FDistance;
        r.CAS = text(id, db.VarCas());
        r.Name = text(id, db.VarFullName());
        r.Conc = number(id, db.VarConc());
        r.Peak = number(id, db.VarPeak());
        r.TWA7 = number(id, db.VarTWA7());
        r.TWA21 = number(id, db.VarTWA21());
        r.Hydrology = text(id, db.VarHydrology());
        r.Exposure = text(id, db.VarExposure());
        r.Reference = text(id, db.VarReference());
        // Response variables without a variable add no entry. A class text that does not parse as
        // a number gives 0, and a fractional one is truncated.
        for (auto* original : model.FOriginalRespVars) {
            if (!original->Variable()) continue;
            const auto cls = kerno::ParseNumber(text(id, original->Variable()));
            r.Observed.push_back(cls ? static_cast<int>(*cls) : 0);
        }
        list.push_back(std::move(r));
    }
    return list;
}

TReportModel DescribeModel(TAquarix& db, kerno::TKernoModel& model, int nCases) {
    TReportModel r;
    r.Title = model.Title();
    // Whether the model has bootstrapped decides both the flag and whether GradientGroups reads
    // limits.
    r.Limits = model.HasBootstrapped();
    r.Groups = GradientGroups(model, r.Limits);
    r.Cases = AnalogousCaseList(db, model, nCases);
    return r;
}

void AddGoodnessOfFit(TReportModel& r, const kerno::TKernoModel& model) {
    r.GofMethod = kerno::GofMethodName(model.Opt().GofMethod);
    r.Gof = model.GoodnessOfFit();
}

namespace {

std::string VariableName(const kerno::TSelectedVar& v) {
    const kerno::TVariable* var = v.Variable();
    // Gives the short name, followed by the readable full name in parentheses when the variable
    // has one.
    if (!var) return "(none)";
    return var->FullName().empty() ? var->Name() : var->Name() + " (" + ReadableFullName(var->FullName()) + ")";
}

std::string Number(double v, int precision) {
    // A missing value prints as "-"; any other is formatted with `precision` significant digits.
    return kerno::IsMissingFloat(v) ? std::string("-") : kerno::FormatGeneral(precision, v);
}

// A criterion as an assessor reads it: the classes kept, or the factor
// around the new situation's value, rather than the filter's placeholders.
std::string CriterionText(kerno::TSelectionVar& s) {
    // A class criterion lists its classes separated by commas, or "(none)" when its class list is
    // empty.
    if (const auto* classes = s.Classes()) {
        std::string list;
        for (const auto& c : *classes) list += (list.empty() ? "" : ", ") + c;
        return "one of " + (list.empty() ? std::string("(none)") : list);
    }
    // Needs both values and a positive factor. A factor of 2 around 10 reads "within a factor 2 of
    // the new situation's 10 (5 to 20)". Anything else falls back to the filter's own condition
    // text.
    if (!kerno::IsMissingFloat(s.FRelRange) && !kerno::IsMissingFloat(s.FMeanValue) && s.FRelRange > 0)
        return "within a factor " + Number(s.FRelRange, 4) + " of the new situation's " + Number(s.FMeanValue, 5) +
               " (" + Number(s.FMeanValue / s.FRelRange, 4) + " to " + Number(s.FMeanValue * s.FRelRange, 4) + ")";
    return s.CleanCondition();
}


}  // namespace

const char* ToxicUnitKindTitle(TToxicUnitKind kind) {
    // Any kind other than TWA7 or TWA21 is titled "Peak".
    return kind == tu_TWA7 ? "TWA7" : kind == tu_TWA21 ? "TWA21" : "Peak";
}

std::string SchemeText(const TExposureScheme& scheme, bool withConcentration) {
    const std::string ug = " " + ConcentrationUnit();
    // A mixture passes false: its substances each carry their own concentration, so the text names
    // none.
    const std::string conc = withConcentration ? Number(scheme.Concentration, 10) + ug : "each substance's concentration";
    // This hour or day unit is used only for the times of irregular applications. Intervals always
    // read in days through `days`.
    const std::string unit = scheme.TimeUnit == TTimeUnit::Hours ? " h" : " d";
    // Only exactly 1 is singular: 0.5 reads "0.5 days".
    auto days = [](double d) { return Number(d, 10) + (d == 1 ? " day" : " days"); };
    switch (scheme.Kind) {
        case TExposureKind::Pulses:
            // Fewer than two applications read as a single pulse, and the interval is not
            // mentioned.
            if (scheme.NApplications < 2) return "1 pulse of " + conc;
            // Three pulses of 0.1 every 7 days read "3 x 0.1 … every 7 days", or "3 applications
            // of each substance's concentration every 7 days" without the concentration.
            return std::to_string(scheme.NApplications) + (withConcentration ? " x " : " applications of ") + conc +
                   " every " + days(scheme.Interval);
        case TExposureKind::Continuous:
            return "continuous: " + conc + " held for " + days(scheme.Interval);
        case TExposureKind::Irregular: {
            std::string list;
            // Pairs are taken up to the shorter of the two lists, so an unmatched time or amount
            // is dropped.
            for (size_t i = 0; i < scheme.Times.size() && i < scheme.Added.size(); ++i)
                list += (list.empty() ? "" : "; ") + Number(scheme.Added[i], 10) + ug + " at " +
                        Number(scheme.Times[i], 10) + unit;
            return "irregular applications: " + list;
        }
        case TExposureKind::Profile: {
            const TProfileSource& p = scheme.Profile.Source;
            return "concentration profile " + p.FileName + " (times in " + (p.Hours ? "hours" : "days") +
                   ", concentrations in " + (p.MilligramsPerLitre ? std::string("mg/l") : ConcentrationUnit()) + ", " +
                   std::to_string(scheme.Profile.Days.size()) + " points)";
        }
    }
    // Reached only for a kind outside the switch; the result is then empty.
    return {};
}

std::vector<TReportItem> ReportSavedUnits(double units, TToxicUnitKind kind) {
    return {{"Scheme", UnitsFromModelFile},
            {std::string("Toxic units, ") + ToxicUnitKindTitle(kind), Number(units, 5)},
            {"Toxic units used", ToxicUnitKindTitle(kind)}};
}

std::vector<TReportItem> ReportExposureItems(const TExposureScheme& scheme, const TToxicUnits& tu, double HC50,
                                       TToxicUnitKind kind) {
    std::vector<TReportItem> items = {{"Scheme", SchemeText(scheme, true)}};
    // The concentrations are added only for a known, positive HC50. With 0.5 toxic units and an
    // HC50 of 20 the line reads "0.5 (10 …)".
    const bool hc50 = !kerno::IsMissingFloat(HC50) && HC50 > 0;
    auto units = [&](const char* name, double v) {
        std::string text = Number(v, 5);
        // A missing value gets an explanation instead of the "-" that Number would give.
        if (kerno::IsMissingFloat(v))
            text = "not known (needs a DT50)";
        else if (hc50)
            text += " (" + Number(v * HC50, 5) + " " + ConcentrationUnit() + ")";
        items.push_back({std::string("Toxic units, ") + name, text});
    };
    units("Peak", tu.Peak);
    units("TWA7", tu.TWA7);
    units("TWA21", tu.TWA21);
    items.push_back({"Toxic units used", ToxicUnitKindTitle(kind)});
    return items;
}

TReportForm ReportFormOf(const std::string& fileName) {
    // The name is lower-cased first, so ".PDF" and ".Htm" match too.
    std::string lower = kerno::LowerCase(fileName);
    auto ends = [&](std::string_view tail) {
        return lower.size() >= tail.size() && lower.compare(lower.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (ends(".pdf")) return TReportForm::Pdf;
    if (ends(".html") || ends(".htm")) return TReportForm::Html;
    throw kerno::EKernoError(fileName + ": a report is written as .pdf or .html");
}

std::vector<TReportItem> ModelSettings(TAquarix& db, kerno::TKernoModel& model,
                                       std::optional<std::uint64_t> seed) {
    std::vector<TReportItem> items;
    // One line per weighting feature. A new-situation value is added only when it parses as a
    // number.
    for (const kerno::TConditionalVar* c : model.ConditionalVars) {
        // Nominal features weigh by sameness; only a number says something.
        std::string target;
        if (c->Value())
            if (const auto v = kerno::ParseNumber(c->Value()->AsString())) target = Number(*v, 5);
        items.push_back({"Weight using", VariableName(*c) + ": weight " + Number(c->Weight(), 4) + ", " +
                                             kerno::TransformName(c->FTransformation) +
                                             (target.empty() ? "" : ", new situation " + target)});
    }
    // The placeholder appears only when no feature weighs at all.
    if (model.ConditionalVars.Count() == 0) items.push_back({"Weight using", "nothing"});
    bool anySelection = false;
    // Selection entries without a variable are skipped and do not count as a selection.
    for (kerno::TSelectionVar* s : model.SelectionVars) {
        if (!s->Variable()) continue;
        anySelection = true;
        items.push_back({"Select using", VariableName(*s) + ": " + CriterionText(*s)});
    }
    if (!anySelection) items.push_back({"Select using", "all cases"});
    items.push_back({"Number of nearest cases", std::to_string(model.NNearestPoints)});
    items.push_back({"Critical dissimilarity", std::to_string(model.CritDissimPerc) + " % of the largest"});
    items.push_back({"Dissimilarity", kerno::DissimilarityName(model.DissimilMethod) + ", " +
                                          kerno::StandardizeName(model.StandMethod)});
    items.push_back({"Prediction method",
                     kerno::PredictionMethodName(model.PredictionMethod) + ", distance power " + Number(model.DistPower, 4)});
    const kerno::TAdvancedOptions& o = db.AdvancedOptions();
    // With no bootstrap repetitions, neither the confidence level nor the limits rule is reported.
    items.push_back({"Bootstrap", o.NBootstrap == 0 ? std::string("none (no confidence limits)")
                                                    : std::to_string(o.NBootstrap) + " repetitions of " +
                                                          Number(o.BootFract * 100, 4) + " % of the cases"});
    if (o.NBootstrap > 0)
        items.push_back({"Confidence level", Number((1 - 2 * o.CL_p) * 100, 4) + " % (limits at " +
                                                 Number(o.CL_p * 100, 4) + " % and " +
                                                 Number((1 - o.CL_p) * 100, 4) + " %)"});
    // The percentile rule needs no description beyond the level; the other rules are described.
    if (o.NBootstrap > 0 && o.LimitsRule != kerno::cl_Percentile)
        items.push_back({"Confidence limits", kerno::LimitsDescription(o.CL_p, o.LimitsRule)});
    items.push_back({"Seed", seed ? std::to_string(*seed)
                                  : std::string("none: drawn from the clock, so the limits vary slightly between runs")});
    return items;
}

std::string ReportDate() {
    // gmtime_r is the POSIX form of gmtime: it converts to UTC without local time zones and writes
    // into `utc`.
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buf[32];
    // The stamp is year-month-day hours:minutes followed by "UTC", well within the 32 bytes.
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M UTC", &utc);
    return buf;
}

}  // namespace aquarix
