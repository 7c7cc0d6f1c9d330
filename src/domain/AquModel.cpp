/*
 * Builds the case base's single-substance prediction model from a TSubstanceChoice, and reads such
 * a choice back out of the current model. BuildModel resets the model and records the choice's
 * substance, profile, exposure and toxic-unit kind on the database. It then titles the model, adds
 * selection criteria and weighted conditions through AddFeatures, and finally adds the effect
 * responses of the substance's type. ShowModelSettings goes the other way: it maps each
 * conditional and selection variable's name back to a feature and uses the recorded Current fields
 * for what the model does not hold. CheckRange compares conditional values with the case base's
 * extremes, and LearnDefaultsFrom copies an optimised model's weights into the defaults.
 */
#include "domain/AquModel.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "cbr/KerModel.h"
#include "cbr/KerModelVar.h"
#include "core/FileContent.h"
#include "core/KerStr.h"
#include "core/KerTable.h"

namespace aquarix {

using kerno::TConditionalVar;
using kerno::TResponseVar;
using kerno::TSelectionVar;
using kerno::TVariable;

namespace {

// The substance's value of a variable as text; empty when it has none.
std::string SubstanceText(TAquarix& db, std::int32_t id, TVariable* v) {
    std::string s;
    // A null variable and a failed lookup both give empty text, which the Add helpers below treat
    // as "no value" and skip.
    if (!v || !db.CaseVars1()->GetAsString(id, v, s, false)) return {};
    return s;
}

void AddCondition(kerno::TKernoModel& model, TVariable* v, const std::string& value,
                  const TSetting& setting) {
    // An empty value means the new situation has nothing for this feature, so no condition is
    // added rather than one that matches an empty string.
    if (!v || value.empty()) return;
    auto c = std::make_unique<TConditionalVar>(v);
    c->FValue->SetAsString(value);
    // Weight and transformation come from the feature's default setting, not from the choice, so
    // LearnDefaultsFrom changes what later builds use.
    c->FWeight = setting.Weight;
    c->FTransformation = setting.Transformation;
    model.AddConditionalVar(std::move(c));
}

void AddClassCriterion(kerno::TKernoModel& model, TVariable* v, const std::string& value) {
    if (!v || value.empty()) return;
    // Criteria are joined with AND, so each checked feature narrows the experiments further.
    model.AddSelectionVar(TSelectionVar::CreateClass(v, kerno::loAnd, value));
}

std::string ModelTitle(TAquarix& db, const TSubstanceChoice& choice, const std::string& name) {
    const std::string tuName = db.VarTu() ? db.VarTu()->Name() : std::string();
    const std::string tu = kerno::FormatGeneral(5, choice.ToxicUnits);
    std::string exposure;
    // The exposure text prefers the entered scheme, then a profile, then a bare concentration;
    // with none of them the title leaves out the "= exposure" part. For example, NApplications 3
    // with ConcentrationText "0.5" gives "3 x 0.5 " and the unit, while a single application gives
    // "0.5 " and the unit.
    if (choice.Scheme)
        exposure = ExposureText(*choice.Scheme);
    else if (!choice.Profile.Empty())
        exposure = ProfileConcentrationText(choice.Profile);
    else if (!choice.ConcentrationText.empty())
        exposure = (choice.NApplications < 2 ? "" : std::to_string(choice.NApplications) + " x ") +
                   choice.ConcentrationText + " " + ConcentrationUnit();
    if (exposure.empty()) return name + " - " + tuName + " = " + tu;
    return name + " = " + exposure + " - " + tuName + " = " + tu;
}

}  // namespace

void AddEffectResponses(TAquarix& db, kerno::TKernoModel& model, const std::string& type,
                        int nClasses) {
    // Any class count other than 5 picks the 3-class variables.
    const bool five = nClasses == 5;
    auto respond = [&](const auto& fives, const auto& threes) {
        // The loop runs over the 5-class list and indexes the 3-class list at the same positions,
        // so the two lists pair by position; a null variable at a position is skipped.
        for (std::size_t i = 0; i < fives.size(); ++i) {
            TVariable* v = five ? fives[i] : threes[i];
            if (!v) continue;
            auto r = std::make_unique<TResponseVar>(v);
            r->FTransformation = kerno::TrNone;
            model.AddResponseVar(std::move(r));
        }
    };
    if (type == "Insecticide") respond(db.VarInsectEff(), db.VarInsectEffShort());
    else if (type == "Herbicide") respond(db.VarHerbEff(), db.VarHerbEffShort());
    else if (type == "Fungicide") respond(db.VarFungEff(), db.VarFungEffShort());
    else if (type == "Combined") respond(db.VarCombEff(), db.VarCombEffShort());
}

kerno::TVariable* ToxicUnitVariable(const TAquarix& db, TToxicUnitKind kind) {
    switch (kind) {
    case tu_TWA7: return db.VarTWA7();
    case tu_TWA21: return db.VarTWA21();
    // Any kind other than the two time-weighted averages falls back to the peak variable.
    default: return db.VarPeak();
    }
}


void AddFeatures(TAquarix& db, kerno::TKernoModel& model, const std::array<bool, wh_Count>& weigh,
                 const std::array<bool, sel_Count>& select, double toxicUnits,
                 const std::function<std::string(const TFeature&)>& valueOf) {
    const TWeights& w = db.DefaultSettings();
    // Selection criteria go first, in SelectionOrder, and conditions after, in ConditionOrder; the
    // select and weigh arrays are indexed by the same item values as Features.
    for (TSelectItem item : SelectionOrder) {
        if (!select[item]) continue;
        const TFeature& f = Features[item];
        if (f.Source != TFeatureSource::ToxicUnits)
            AddClassCriterion(model, (db.*f.Variable)(), valueOf(f));
        else if (db.VarTu())
            model.AddSelectionVar(TSelectionVar::CreateRelative(db.VarTu(), kerno::loAnd, toxicUnits, w.fTu));
    }
    for (TWeightItem item : ConditionOrder) {
        const TFeature& f = Features[item];
        // Each feature's variable is reached through a member-function pointer on the database,
        // and its setting through a data-member pointer into the defaults.
        if (weigh[item]) AddCondition(model, (db.*f.Variable)(), valueOf(f), w.*f.Setting);
    }
}

void BuildModel(TAquarix& db, const TSubstanceChoice& choice) {
    db.SetisMultiple(false);
    db.UseToxicUnits(choice.ToxicUnitKind);
    kerno::TKernoModel& model = *db.Model();
    // Resetting drops the previous model's variables, so the features and responses below are the
    // only ones the model holds.
    model.ResetModel();
    const std::int32_t id = choice.SubstanceID;
    // The CAS, profile, exposure and kind are kept on the database so that ShowModelSettings can
    // restore them later, even for features the model does not weigh.
    db.CurrentCAS = SubstanceText(db, id, db.VarCas());
    db.CurrentProfile = choice.Profile;
    db.CurrentExposure = choice.Scheme;
    db.CurrentKind = choice.ToxicUnitKind;
    model.SetTitle(ModelTitle(db, choice, SubstanceText(db, id, db.VarFullName())));

    // Toxic units are formatted with FormatGeneral at 15 here, against 5 in the title. Substance
    // features read the chosen substance's record, and hydrology and exposure come straight from
    // the choice.
    AddFeatures(db, model, choice.Weight, choice.Select, choice.ToxicUnits, [&](const TFeature& f) -> std::string {
        switch (f.Source) {
        case TFeatureSource::ToxicUnits: return kerno::FormatGeneral(15, choice.ToxicUnits);
        case TFeatureSource::Substance: return SubstanceText(db, id, (db.*f.Variable)());
        case TFeatureSource::Hydrology: return choice.Hydrology;
        case TFeatureSource::Exposure: return choice.Exposure;
        }
        return {};
    });

    // The throw comes after the features were added, so the model is then left reset and titled,
    // with any selection criteria added but without responses.
    if (model.ConditionalVars.Empty())
        throw TCondVarException("No conditional variables selected");

    // Responses depend on the substance's own type text; an unknown or empty type adds none.
    AddEffectResponses(db, model, SubstanceText(db, id, db.VarTypeSub()), choice.NEffectClasses);
    model.SetChangedselection(true);
}

std::vector<std::string> CheckAndBuildModel(TAquarix& db, const TSubstanceChoice& choice) {
    BuildModel(db, choice);
    // A failing build throws before the check, so warnings are only returned for a model that was
    // built.
    return CheckRange(db, *db.Model());
}

std::vector<std::string> CheckRange(TAquarix& db, const kerno::TKernoModel& model) {
    std::vector<std::string> warnings;
    for (const auto* c : model.FOriginalCondVars) {
        TVariable* v = c->Variable();
        if (!v || !c->Value() || v->Name() == "CAS" || v->IsCategoryView() || v->IsNominal() || !v->IsNumber())
            continue;
        const double x = c->Value()->AsFloat();
        if (!std::isfinite(x)) continue;
        double mn = 0, mx = 0;
        db.GetMinMax(v, mn, mx);
        // A 10 % margin applies on each side: with a case-base range of [2, 10], values from 1.8
        // to 11 pass, while 12 gives a warning.
        if (x >= 0.9 * mn && x <= 1.1 * mx) continue;
        warnings.push_back("Warning: " + v->Name() + "=" + c->Value()->AsStringNoProt() +
                           " is outside the range in the dataset: [" + kerno::FormatGeneral(3, mn) + ", " +
                           kerno::FormatGeneral(3, mx) + "]\nThe prediction will be inaccurate");
    }
    return warnings;
}

std::string JoinWarnings(const std::vector<std::string>& warnings) {
    std::string text;
    // Newlines separate the lines rather than ending them, and no warnings give an empty text.
    for (const auto& w : warnings) text += (text.empty() ? "" : "\n") + w;
    return text;
}

std::optional<std::string> GofMethodWarning(kerno::TGofMethod method) {
    if (method != kerno::gof_MeanAdjR2 && method != kerno::gof_MinAdjR2) return std::nullopt;
    return "Warning: the selected goodness of fit measure is not suited for nominal variables";
}

TSubstanceChoice ShowModelSettings(TAquarix& db) {
    TSubstanceChoice choice;
    const kerno::TKernoModel& model = *db.Model();
    // A model without responses yields the default choice.
    if (model.FOriginalRespVars.Empty()) return choice;
    // The count starts at 3 and becomes 5 as soon as any response name carries one of the marks.
    choice.NEffectClasses = 3;
    // The features below name the kind when they use the toxic units.
    choice.ToxicUnitKind = db.CurrentKind.value_or(tu_Peak);
    for (const auto* r : model.FOriginalRespVars) {
        const std::string& name = r->Variable() ? r->Variable()->Name() : std::string();
        for (const char* mark : {"(I)", "(H)", "(F)", "(C)"})
            if (name.find(mark) != std::string::npos) choice.NEffectClasses = 5;
    }
    bool hasToxicUnits = false;
    for (const auto* c : model.FOriginalCondVars) {
        const TVariable* v = c->Variable();
        if (!v) continue;
        const std::string& name = v->Name();
        // A nominal target read from a settings file is a category view whose
        // value is only "True": the category is the target.
        const std::string value = v->IsCategoryView() ? v->CurrentCategory()
                                  : c->Value()          ? c->Value()->AsStringNoProt()
                                                        : std::string();
        // Names that map to no feature come back as wh_Count and are ignored.
        const TWeightItem item = FeatureOfVariable(name);
        if (item == wh_Count) continue;
        choice.Weight[item] = true;
        switch (Features[item].Source) {
        case TFeatureSource::ToxicUnits:
            choice.ToxicUnitKind = KindOfToxicUnits(name);
            if (c->Value()) choice.ToxicUnits = c->Value()->AsFloat();
            // hasToxicUnits ends up as the state of the last toxic-unit condition met, and later
            // decides whether a profile's text is restored.
            hasToxicUnits = c->Value() && !kerno::IsMissingFloat(choice.ToxicUnits);
            break;
        case TFeatureSource::Hydrology: choice.Hydrology = value; break;
        case TFeatureSource::Exposure: choice.Exposure = value; break;
        case TFeatureSource::Substance:
            // Only the substance feature itself identifies the record, by looking up its value as
            // a full key; other substance-sourced features have nothing to restore.
            if (item == wh_Substance) {
                std::vector<std::string> key{value};
                std::int32_t id = 0;
                if (db.CaseVars1()->FindFullID(key, id)) choice.SubstanceID = id;
            }
            break;
        }
    }
    // Selection variables are read after the conditions, so for hydrology and exposure a selected
    // class overrides a weighed value.
    for (const auto* s : model.FOriginalSelVars) {
        const TVariable* v = s->Variable();
        if (!v) continue;
        const std::string& name = v->Name();
        const TWeightItem item = FeatureOfVariable(name);
        if (item == wh_Count || !Features[item].SelectItem) continue;
        choice.Select[item] = true;
        // A class criterion's value is its first class; an empty class list restores an empty
        // value.
        const std::string first =
            s->Classes() && !s->Classes()->empty() ? s->Classes()->front() : std::string();
        switch (Features[item].Source) {
        case TFeatureSource::ToxicUnits: choice.ToxicUnitKind = KindOfToxicUnits(name); break;
        case TFeatureSource::Hydrology: choice.Hydrology = first; break;
        case TFeatureSource::Exposure: choice.Exposure = first; break;
        case TFeatureSource::Substance: break;
        }
    }
    // A model that does not weigh the substance still names the one it was
    // built for.
    if (choice.SubstanceID == 0 && !db.CurrentCAS.empty()) {
        // This is the same full-key lookup as for a weighed substance, here on the CAS recorded at
        // the last build.
        std::vector<std::string> key{db.CurrentCAS};
        std::int32_t id = 0;
        if (db.CaseVars1()->FindFullID(key, id)) choice.SubstanceID = id;
    }
    choice.Profile = db.CurrentProfile;
    // A recorded profile takes precedence over a scheme, and its text is only restored when the
    // model weighs a present toxic-unit value.
    if (!choice.Profile.Empty()) {
        if (hasToxicUnits) choice.ConcentrationText = ProfileConcentrationText(choice.Profile);
    } else if (db.CurrentExposure && db.CurrentExposure->Kind != TExposureKind::Profile) {
        choice.Scheme = db.CurrentExposure;
        const TExposureScheme& s = *choice.Scheme;
        if (s.Kind == TExposureKind::Pulses || s.Kind == TExposureKind::Continuous)
            choice.ConcentrationText = kerno::FormatExact(s.Concentration);
        // Pulses give their count, an irregular scheme the number of its times, and any other kind
        // 1; an irregular scheme with three times gives 3.
        choice.NApplications = s.Kind == TExposureKind::Pulses ? s.NApplications
                               : s.Kind == TExposureKind::Irregular ? static_cast<int>(s.Times.size())
                                                                     : 1;
    }
    return choice;
}

void LearnDefaultsFrom(TAquarix& db, const kerno::TKernoModel& optimized) {
    // Starting from the current defaults lets features that are absent from the optimised model
    // keep their settings.
    TWeights w = db.DefaultSettings();
    for (const auto* c : optimized.FOriginalCondVars) {
        if (!c->Variable()) continue;
        const TWeightItem item = FeatureOfVariable(c->Variable()->Name());
        // Each recognised condition's weight and transformation replace its feature's default; if
        // a feature appears twice, the last one wins.
        if (item != wh_Count) w.*Features[item].Setting = {c->FWeight, c->FTransformation};
    }
    // A toxic-unit selection's relative range becomes fTu unless it is missing; with several such
    // selections, the last non-missing one wins.
    for (const auto* s : optimized.FOriginalSelVars)
        if (s->Variable() && IsToxicUnitName(s->Variable()->Name()) &&
            !kerno::IsMissingFloat(s->FRelRange))
            w.fTu = s->FRelRange;
    db.SetDefaultSettings(w);
}

bool IsMultipleFile(const std::string& aFileName) {
    const kerno::TFileContent content(aFileName);
    // An empty file is not a multiple-substance file, and the marker must match the whole first
    // line exactly.
    return content.Count() > 0 && content.Line(0) == "*** combinemodel ***";
}

}  // namespace aquarix
