#include "domain/AquModel.h"

#include <cmath>
#include <cstdio>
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
    if (!v || !db.CaseVars1()->GetAsString(id, v, s, false)) return {};
    return s;
}

void AddCondition(kerno::TKernoModel& model, TVariable* v, const std::string& value,
                  const TSetting& setting) {
    if (!v || value.empty()) return;
    auto c = std::make_unique<TConditionalVar>(v);
    c->FValue->SetAsString(value);
    c->FWeight = setting.Weight;
    c->FTransformation = setting.Transformation;
    model.AddConditionalVar(std::move(c));
}

void AddClassCriterion(kerno::TKernoModel& model, TVariable* v, const std::string& value) {
    if (!v || value.empty()) return;
    model.AddSelectionVar(TSelectionVar::CreateClass(v, kerno::loAnd, value));
}

bool IsToxicUnitName(const std::string& name) {
    return name == "Peak ToxUnit" || name == "TWA7 ToxUnit" || name == "TWA21 ToxUnit";
}

TToxicUnitKind KindOfToxicUnits(const std::string& name) {
    return name == "TWA7 ToxUnit" ? tu_TWA7 : name == "TWA21 ToxUnit" ? tu_TWA21 : tu_Peak;
}

std::string ModelTitle(TAquarix& db, const TSubstanceChoice& choice, const std::string& name) {
    const std::string tuName = db.varTu ? db.varTu->Name() : std::string();
    char tu[64];
    std::snprintf(tu, sizeof tu, "%5.5g", choice.ToxicUnits);
    if (choice.NApplications < 2)
        return name + " = " + choice.ConcentrationText + " - " + tuName + " = " + tu;
    return name + " = " + std::to_string(choice.NApplications) + " x " +
           choice.ConcentrationText + " \xC2\xB5g/l - " + tuName + " = " + tu;
}

}  // namespace

void AddEffectResponses(TAquarix& db, kerno::TKernoModel& model, const std::string& type,
                        int nClasses) {
    const bool five = nClasses == 5;
    auto respond = [&](const auto& fives, const auto& threes) {
        for (std::size_t i = 0; i < fives.size(); ++i) {
            TVariable* v = five ? fives[i] : threes[i];
            if (!v) continue;
            auto r = std::make_unique<TResponseVar>(v);
            r->FTransformation = kerno::TrNone;
            model.AddResponseVar(std::move(r));
        }
    };
    if (type == "Insecticide") respond(db.varInsectEff, db.varInsectEffShort);
    else if (type == "Herbicide") respond(db.varHerbEff, db.varHerbEffShort);
    else if (type == "Fungicide") respond(db.varFungEff, db.varFungEffShort);
    else if (type == "Combined") respond(db.varCombEff, db.varCombEffShort);
}

kerno::TVariable* ToxicUnitVariable(const TAquarix& db, TToxicUnitKind kind) {
    switch (kind) {
    case tu_TWA7: return db.varTWA7;
    case tu_TWA21: return db.varTWA21;
    default: return db.varPeak;
    }
}

void UseToxicUnits(TAquarix& db, TToxicUnitKind kind) {
    if (TVariable* v = ToxicUnitVariable(db, kind)) db.varTu = v;
}

void BuildModel(TAquarix& db, const TSubstanceChoice& choice) {
    db.SetisMultiple(false);
    UseToxicUnits(db, choice.ToxicUnitKind);
    kerno::TKernoModel& model = *db.Model();
    model.ResetModel();
    const TWeights& w = db.DefaultSettings();
    const std::string tuText = kerno::FormatGeneral(15, choice.ToxicUnits);

    if (choice.Select[sel_Nearby_toxic_unit] && db.varTu)
        model.AddSelectionVar(
            TSelectionVar::CreateRelative(db.varTu, kerno::loAnd, choice.ToxicUnits, w.fTu));
    if (choice.Weight[wh_Toxic_unit]) AddCondition(model, db.varTu, tuText, w.ToxUnit);

    const std::int32_t id = choice.SubstanceID;
    const std::string cas = SubstanceText(db, id, db.varCas);
    db.CurrentCAS = cas;
    db.CurrentProfile = choice.Profile;
    if (choice.Weight[wh_Substance]) AddCondition(model, db.varCas, cas, w.CAS);

    model.SetTitle(ModelTitle(db, choice, SubstanceText(db, id, db.varFullName)));

    const std::string mode = SubstanceText(db, id, db.varModeofAction);
    const std::string group = SubstanceText(db, id, db.varMolGroup);
    if (choice.Select[sel_Mode_of_action]) AddClassCriterion(model, db.varModeofAction, mode);
    if (choice.Select[sel_Hydrology]) AddClassCriterion(model, db.varHydrology, choice.Hydrology);
    if (choice.Select[sel_Molecule_group]) AddClassCriterion(model, db.varMolGroup, group);
    if (choice.Select[sel_Substance]) AddClassCriterion(model, db.varCas, cas);
    if (choice.Select[sel_Exposure]) AddClassCriterion(model, db.varExposure, choice.Exposure);

    if (choice.Weight[wh_Mode_of_action]) AddCondition(model, db.varModeofAction, mode, w.ModeOfAction);
    if (choice.Weight[wh_Molecule_group]) AddCondition(model, db.varMolGroup, group, w.MolGroup);
    if (choice.Weight[wh_DT50])
        AddCondition(model, db.vardT50, SubstanceText(db, id, db.vardT50), w.DT50);
    if (choice.Weight[wh_Henry])
        AddCondition(model, db.varHenry, SubstanceText(db, id, db.varHenry), w.Henry);
    if (choice.Weight[wh_Koc])
        AddCondition(model, db.varKoc, SubstanceText(db, id, db.varKoc), w.Koc);
    if (choice.Weight[wh_Hydrology]) AddCondition(model, db.varHydrology, choice.Hydrology, w.TypeExp);
    if (choice.Weight[wh_Exposure]) AddCondition(model, db.varExposure, choice.Exposure, w.Exposure);

    if (model.ConditionalVars.Empty())
        throw TCondVarException("No conditional variables selected");

    AddEffectResponses(db, model, SubstanceText(db, id, db.varTypeSub), choice.NEffectClasses);
    model.SetChangedselection(true);
}

std::vector<std::string> CheckAndBuildModel(TAquarix& db, const TSubstanceChoice& choice) {
    BuildModel(db, choice);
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
        if (x >= 0.9 * mn && x <= 1.1 * mx) continue;
        warnings.push_back("Warning: " + v->Name() + "=" + c->Value()->AsStringNoProt() +
                           " is outside the range in the dataset: [" + kerno::FormatGeneral(3, mn) + ", " +
                           kerno::FormatGeneral(3, mx) + "]\nThe prediction will be inaccurate");
    }
    return warnings;
}

std::string JoinWarnings(const std::vector<std::string>& warnings) {
    std::string text;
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
    if (model.FOriginalRespVars.Empty()) return choice;
    choice.NEffectClasses = 3;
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
        if (name == "CAS") {
            std::vector<std::string> key{value};
            std::int32_t id = 0;
            if (db.CaseVars1()->FindFullID(key, id)) choice.SubstanceID = id;
            choice.Weight[wh_Substance] = true;
        } else if (IsToxicUnitName(name)) {
            choice.Weight[wh_Toxic_unit] = true;
            choice.ToxicUnitKind = KindOfToxicUnits(name);
            if (c->Value()) choice.ToxicUnits = c->Value()->AsFloat();
            hasToxicUnits = c->Value() && !kerno::IsMissingFloat(choice.ToxicUnits);
        } else if (name == "Mode of action") {
            choice.Weight[wh_Mode_of_action] = true;
        } else if (name == "Molecule group") {
            choice.Weight[wh_Molecule_group] = true;
        } else if (name == "DT50") {
            choice.Weight[wh_DT50] = true;
        } else if (name == "Henry") {
            choice.Weight[wh_Henry] = true;
        } else if (name == "Koc") {
            choice.Weight[wh_Koc] = true;
        } else if (name == "Hydrology") {
            choice.Weight[wh_Hydrology] = true;
            choice.Hydrology = value;
        } else if (name == "Expos") {
            choice.Weight[wh_Exposure] = true;
            choice.Exposure = value;
        }
    }
    for (const auto* s : model.FOriginalSelVars) {
        const TVariable* v = s->Variable();
        if (!v) continue;
        const std::string& name = v->Name();
        const std::string first =
            s->Classes() && !s->Classes()->empty() ? s->Classes()->front() : std::string();
        if (IsToxicUnitName(name)) {
            choice.Select[sel_Nearby_toxic_unit] = true;
            choice.ToxicUnitKind = KindOfToxicUnits(name);
        }
        else if (name == "Mode of action") choice.Select[sel_Mode_of_action] = true;
        else if (name == "Molecule group") choice.Select[sel_Molecule_group] = true;
        else if (name == "CAS") choice.Select[sel_Substance] = true;
        else if (name == "Hydrology") {
            choice.Select[sel_Hydrology] = true;
            choice.Hydrology = first;
        } else if (name == "Expos") {
            choice.Select[sel_Exposure] = true;
            choice.Exposure = first;
        }
    }
    // A model that does not weigh the substance still names the one it was
    // built for.
    if (choice.SubstanceID == 0 && !db.CurrentCAS.empty()) {
        std::vector<std::string> key{db.CurrentCAS};
        std::int32_t id = 0;
        if (db.CaseVars1()->FindFullID(key, id)) choice.SubstanceID = id;
    }
    double hc50 = kerno::MissingFloat();
    if (hasToxicUnits && choice.SubstanceID != 0 &&
        db.CaseVars1()->GetAsDouble(choice.SubstanceID, db.varHC50, hc50) && !kerno::IsMissingFloat(hc50))
        choice.ConcentrationText = kerno::FormatGeneral(10, choice.ToxicUnits * hc50);
    choice.Profile = db.CurrentProfile;
    if (hasToxicUnits && !choice.Profile.Empty()) choice.ConcentrationText = ProfileConcentrationText(choice.Profile);
    return choice;
}

void LearnDefaultsFrom(TAquarix& db, const kerno::TKernoModel& optimized) {
    TWeights w = db.DefaultSettings();
    for (const auto* c : optimized.FOriginalCondVars) {
        if (!c->Variable()) continue;
        const std::string& name = c->Variable()->Name();
        TSetting* s = nullptr;
        if (name == "CAS") s = &w.CAS;
        else if (IsToxicUnitName(name)) s = &w.ToxUnit;
        else if (name == "Mode of action") s = &w.ModeOfAction;
        else if (name == "Molecule group") s = &w.MolGroup;
        else if (name == "Hydrology") s = &w.TypeExp;
        else if (name == "Expos") s = &w.Exposure;
        else if (name == "DT50") s = &w.DT50;
        else if (name == "Henry") s = &w.Henry;
        else if (name == "Koc") s = &w.Koc;
        if (s) *s = {c->FWeight, c->FTransformation};
    }
    for (const auto* s : optimized.FOriginalSelVars)
        if (s->Variable() && IsToxicUnitName(s->Variable()->Name()) &&
            !kerno::IsMissingFloat(s->FRelRange))
            w.fTu = s->FRelRange;
    db.SetDefaultSettings(w);
}

bool IsMultipleFile(const std::string& aFileName) {
    const kerno::TFileContent content(aFileName);
    return content.Count() > 0 && content.Line(0) == "*** combinemodel ***";
}

}  // namespace aquarix
