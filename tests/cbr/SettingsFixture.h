// A case base and a fully set model for settings-file tests: every option
// away from its default, nominal responses and conditions, and one selection
// criterion of each kind.
#pragma once
#include <bit>
#include <cstdint>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "ModelFixture.h"
#include "cbr/KerSettings.h"
#include "core/FileContent.h"

namespace kerno::testing {

// Writes a header line: a data file's first line is skipped on reading.
class TSettingsBase : public TTestBase {
public:
    using TTestBase::TTestBase;
    void WriteFileHeader(std::ostream& F) override { F << "settings test data\r\n"; }
};

// Builds sixteen cases over the default fields x, z, y, colour and effect. Each AddRows call adds
// one case with the next case number.
template <class Base = TSettingsBase>
std::unique_ptr<Base> SettingsBase(std::vector<std::pair<std::string, std::string>> fields = {
                                       {"x", "Float"}, {"z", "Float"}, {"y", "Float"}, {"colour", "String"},
                                       {"effect", "String"}}) {
    auto db = MakeDatabase<Base>(std::move(fields));
    // A field list without "colour" gets the tables but no rows.
    if (!db->Var("colour")) return db;
    const char* colours[] = {"red", "blue", "green"};
    const char* effects[] = {"a", "b", "c", "a"};
    for (int i = 1; i <= 16; ++i) {
        // z lies in 1..11. For example, i=1 gives z=8, y=10, colour "blue" and effect "b". Effect
        // "a" appears for i%4 of 0 and 3.
        const int z = (i * 7) % 11 + 1;
        db->AddRows({{std::to_string(i), std::to_string(z), std::to_string(2 * i + z), colours[i % 3],
                      effects[i % 4]}});
    }
    return db;
}

// Each value sits inside its own bounds set below: NNearestPoints 7 lies in 4..60 and DistPower
// -1.5 lies in -4..-1.
inline void SetEveryOption(TKernoModel& m) {
    m.SetTitle("Zinc test");
    m.StandMethod = MinMax;
    m.DissimilMethod = CityBlock;
    m.PredictionMethod = MovingAverage;
    m.NNearestPoints = 7;
    m.DistPower = -1.5;
    m.MinDistance = 2.5;
    m.MaxDistance = 20;
    m.CritDissimPerc = 80;
    TAdvancedOptions& o = m.Opt();
    o.NBootstrap = 120;
    o.BootFract = 0.5;
    o.CL_p = 0.1;
    o.ConvCrit = 0.002;
    o.minWeight = 0.25;
    o.maxWeight = 8;
    o.minRange = 1.5;
    o.maxRange = 6;
    o.MinNearestPoints = 4;
    o.MaxNearestPoints = 60;
    o.MinDistPower = -4;
    o.MaxDistPower = -1;
    o.GofMethod = gof_LogLikelihood;
    o.GofInc = 0.125;
    o.VaseSize = 12;
}

// Needs a database built with the default fields, so that every Var lookup finds its field.
inline void AddEveryVariable(TTestBase& db, TKernoModel& m) {
    m.AddResponseVar(std::make_unique<TResponseVar>(db.Var("y")));
    // Both the response list and the original-response list get the transformation. Index 0
    // assumes the model had no response variables before.
    m.ResponseVars[0]->FTransformation = TrLogarithmic;
    m.FOriginalRespVars[0]->FTransformation = TrLogarithmic;
    m.AddResponseVar(std::make_unique<TResponseVar>(db.Var("effect")));
    m.AddConditionalVar(Cond(db.Var("x"), "4.5", 2.5));
    m.AddConditionalVar(Cond(db.Var("z"), "6", 0.5, TrSquareRoot));
    m.AddConditionalVar(Cond(db.Var("colour"), "red", 1.25));
    // An absolute range on x, from 0.5 to 15.5.
    auto bounds = std::make_unique<TSelectionVar>(db.Var("x"), loAnd);
    bounds->FMin = 0.5;
    bounds->FMax = 15.5;
    m.AddSelectionVar(std::move(bounds));
    m.AddSelectionVar(TSelectionVar::CreateRelative(db.Var("z"), loAnd, 5, 3));
    // A class criterion that accepts both red and blue.
    auto classes = TSelectionVar::CreateClass(db.Var("colour"), loAnd, "red");
    classes->AddClass("blue");
    m.AddSelectionVar(std::move(classes));
    // A free-text condition joined with loOr, unlike the other criteria, which use loAnd.
    auto free = TSelectionVar::CreateLike();
    free->FOper = loOr;
    free->FCondition = "(x=16)";
    m.AddSelectionVar(std::move(free));
}

// Returns exactly what SaveModel writes; ReadText below feeds such text back, allowing
// save-and-read round trips.
inline std::string SavedText(TKernoModel& m, bool SaveVariables = true) {
    std::ostringstream out;
    m.SaveModel(out, SaveVariables);
    return out.str();
}

inline void ReadText(TKernoModel& m, const std::string& text, bool ReadFileList = true) {
    // The text is read as though it came from a file named "model.ker".
    TFileContent content = TFileContent::FromText(text, "model.ker");
    m.ReadModel(&content, ReadFileList);
}

struct TPredictionSnapshot {
    // Bit patterns, so that missing predictions compare too.
    std::vector<std::uint64_t> Predictions;
    std::vector<int> NCases;
    // The defaulted comparison checks both vectors element by element, including their lengths.
    bool operator==(const TPredictionSnapshot&) const = default;
};

// Records one entry per response variable, in the model's order, so snapshots taken before and
// after a change line up.
inline TPredictionSnapshot Snapshot(const TKernoModel& m) {
    TPredictionSnapshot s;
    for (const auto* rv : m.ResponseVars) {
        s.Predictions.push_back(std::bit_cast<std::uint64_t>(rv->FPrediction));
        s.NCases.push_back(rv->FNCases);
    }
    return s;
}

}  // namespace kerno::testing
