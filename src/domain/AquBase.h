// The pesticide case base: a database whose cases are (partial) experiments
// with one substance, linked to the substance's chemical characteristics, the
// experiment's exposure and test system, and a literature reference. Each case
// records an effect class per organism group.
#pragma once
#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "core/KerTypes.h"
#include "domain/AquExposure.h"
#include "domain/AquGroups.h"
#include "domain/AquProfile.h"
#include "optim/KerOptimBase.h"

namespace aquarix {

struct TSetting {
    double Weight;
    kerno::TKerTransform Transformation;
};

// Default weight and transformation of every feature a prediction may use,
// and the range factor of the nearby-toxic-units selection.
struct TWeights {
    TSetting CAS, ToxUnit, ModeOfAction, MolGroup, TypeExp, Exposure, DT50, Henry, Koc;
    double fTu;
};

TWeights DefaultWeights();

// Which toxic units a prediction uses: of the peak, the 7-day or the 21-day
// average concentration.
enum TToxicUnitKind : int { tu_Peak, tu_TWA7, tu_TWA21 };

struct TClassColor {
    std::uint8_t Red, Green, Blue;
    bool operator==(const TClassColor&) const = default;
};

// Colour of effect class I (from 0) when there are nClasses classes.
TClassColor ColorOfClass(int I, int nClasses);

inline constexpr const char* DefaultCaseBaseName = "Aquarix2010.dat";

class TAquCombineModel;

class TAquarix : public kerno::TKernoOptimBase {
public:
    TAquarix();
    ~TAquarix() override;

    // The framework's defaults; for the current model also the domain's
    // feature settings, and it is judged by log-likelihood.
    void SetModelDefaults(kerno::TKernoModel* aModel) override;
    void CreateTables() override;
    void WriteFileHeader(std::ostream& F) override;
    void WriteDataFileRef(std::ostream& F) override;
    void ReadSettingsKey(const std::string& key, const std::string& value) override;
    std::unique_ptr<kerno::TKernoParser> CreateParser() override;
    // A file that starts with "*** combinemodel ***" is read by the mixture
    // model, any other by the single-substance model; the reader becomes the
    // current model. A file that does not exist reads nothing. The profile of
    // the model read is the file's (none when it names none).
    void ReadModelFile(const std::string& aFileName, bool ReadFileList) override;
    // The optimised weights, transformations and toxic-unit range factor
    // become the feature defaults; then the model is written.
    void SaveOptimized() override;

    void ResetDefaultSettings() { FDefaultSettings = DefaultWeights(); }
    const TWeights& DefaultSettings() const { return FDefaultSettings; }
    void SetDefaultSettings(const TWeights& w) { FDefaultSettings = w; }

    // Finds the domain's variables by name, completing a case base that lacks
    // the 3-class, fungicide, combined or toxic-unit variables. True when every
    // feature a prediction needs is present. Raises when an insecticide or
    // herbicide effect variable or "Duration" is missing.
    bool FindVars();
    // True when the data hold what FindVars requires: every insecticide and
    // herbicide effect variable and "Duration" (a case base, not some other
    // data set opened in the menu mode).
    bool HoldsCaseBase() const;
    // One of the insecticide, herbicide or fungicide effect variables (5 or 3
    // classes); the combined groups do not count.
    bool IsEffect(const kerno::TAbstrVariable* aVariable) const;
    // True when no case belongs to the substance with record ID aID of
    // "Chemical characteristics" (a substance the user added).
    bool IsAddedSubst(std::int32_t aID) const;

    // Effect classes of the current model's responses: 0 without responses,
    // 3 for the 3-class (calculated) variables, else 5.
    int NClasses() const;
    TClassColor GetColorOfClass(int I) const { return ColorOfClass(I, NClasses()); }
    // True when a toxic-unit variable weighs or selects in the current model.
    bool CanHaveGradient() const;
    bool isMultiple() const { return FisMultiple; }
    // True makes the mixture model current, false the single-substance model.
    void SetisMultiple(bool value);
    TAquCombineModel* MultiModel() const { return FMultipleModel.get(); }

    kerno::TKernoTable* CaseVars1() const { return FCaseVars1; }
    kerno::TKernoTable* CaseVars2() const { return FCaseVars2; }
    kerno::TKernoTable* References() const { return Refs; }

    // The variables FindVars looks up (null when absent).
    kerno::TVariable* VarCas() const { return varCas; }
    kerno::TVariable* VarFullName() const { return varFullName; }
    kerno::TVariable* VarHC50() const { return varHC50; }
    kerno::TVariable* VarModeofAction() const { return varModeofAction; }
    kerno::TVariable* VarMolGroup() const { return varMolGroup; }
    kerno::TVariable* VarTypeSub() const { return varTypeSub; }
    kerno::TVariable* VarHenry() const { return varHenry; }
    kerno::TVariable* VarKoc() const { return varKoc; }
    kerno::TVariable* VarDT50() const { return vardT50; }
    kerno::TVariable* VarHydrology() const { return varHydrology; }
    kerno::TVariable* VarConc() const { return varConc; }
    kerno::TVariable* VarExposure() const { return varExposure; }
    kerno::TVariable* VarApplic() const { return varApplic; }
    kerno::TVariable* VarDuration() const { return varDuration; }
    kerno::TVariable* VarPeak() const { return varPeak; }
    kerno::TVariable* VarTWA7() const { return varTWA7; }
    kerno::TVariable* VarTWA21() const { return varTWA21; }
    kerno::TVariable* VarReference() const { return varReference; }
    kerno::TVariable* VarFullReference() const { return varFullReference; }
    const auto& VarInsectEff() const { return varInsectEff; }
    const auto& VarInsectEffShort() const { return varInsectEffShort; }
    const auto& VarHerbEff() const { return varHerbEff; }
    const auto& VarHerbEffShort() const { return varHerbEffShort; }
    const auto& VarFungEff() const { return varFungEff; }
    const auto& VarFungEffShort() const { return varFungEffShort; }
    const auto& VarCombEff() const { return varCombEff; }
    const auto& VarCombEffShort() const { return varCombEffShort; }
    // The toxic units a prediction goes by.
    kerno::TVariable* VarTu() const { return varTu; }
    // Makes the toxic units of that kind the ones in use, when the case base
    // has them.
    void UseToxicUnits(TToxicUnitKind kind);

    // The substance being predicted, and the concentration profile it is
    // exposed to (empty for the other kinds of exposure).
    double CurrentHC50() const { return FCurrentHC50; }
    // The pages set it when the user picks a substance.
    void SetCurrentHC50(double HC50) { FCurrentHC50 = HC50; }
    std::string CurrentCAS;
    TProfileSource CurrentProfile;
    // The exposure the user entered for the single-substance model, kept in
    // its settings file; empty when the model's toxic units came from a file
    // that did not keep it.
    std::optional<TExposureScheme> CurrentExposure;
    // The kind of toxic units of the model, kept in its settings file also
    // when no feature names them.
    std::optional<TToxicUnitKind> CurrentKind;

private:
    kerno::TVariable* FindOrCreateThreeClass(const TEffectGroup& g, kerno::TVariable* v5,
                                             bool& created);
    kerno::TVariable* FindOrCreateToxicUnit(const char* name, const char* fullName,
                                            const char* format);

    kerno::TVariable *varCas = nullptr, *varFullName = nullptr, *varHC50 = nullptr,
                     *varModeofAction = nullptr, *varMolGroup = nullptr, *varTypeSub = nullptr,
                     *varHenry = nullptr, *varKoc = nullptr, *vardT50 = nullptr,
                     *varHydrology = nullptr, *varConc = nullptr, *varExposure = nullptr,
                     *varApplic = nullptr, *varDuration = nullptr, *varPeak = nullptr,
                     *varTWA7 = nullptr, *varTWA21 = nullptr, *varReference = nullptr,
                     *varTu = nullptr, *varFullReference = nullptr;
    std::array<kerno::TVariable*, NInsectGroups> varInsectEff{}, varInsectEffShort{};
    std::array<kerno::TVariable*, NHerbGroups> varHerbEff{}, varHerbEffShort{};
    std::array<kerno::TVariable*, NFungGroups> varFungEff{}, varFungEffShort{};
    std::array<kerno::TVariable*, NCombGroups> varCombEff{}, varCombEffShort{};
    double FCurrentHC50;
    TWeights FDefaultSettings;
    bool FisMultiple = false;
    std::unique_ptr<TAquCombineModel> FMultipleModel;
    kerno::TKernoTable* FCaseVars1 = nullptr;
    kerno::TKernoTable* FCaseVars2 = nullptr;
    kerno::TKernoTable* Refs = nullptr;
};

// The domain database as the process-wide database, or null.
TAquarix* AquarixDatabase();

}  // namespace aquarix
