/*
 * Holds the free helpers behind editing a model's prediction case. A value range is scanned from
 * the table; from it come the default text of an empty target and the warning for a target outside
 * the range. Two checks on the model settings decide whether optimisation and stepwise prediction
 * are offered.
 */
#include "cbr/KerModelEdit.h"

#include <algorithm>
#include <cmath>

#include "cbr/KerModel.h"
#include "core/FileContent.h"
#include "core/KerStr.h"
#include "core/KerTable.h"

namespace kerno {

TDataRange VariableDataRange(TKernoTable& table, TVariable* var) {
    TDataRange r;
    if (!var) return r;
    const TFilterOff off(&table);
    for (const auto* rec : table.UniqueRecords()) {
        double x = 0;
        // Records whose value cannot be read, is missing or is not finite are skipped; if none
        // remains, Any stays false.
        if (!table.GetAsDouble(rec->ID(), var, x) || IsMissingFloat(x) || !std::isfinite(x)) continue;
        // The first accepted value seeds both bounds, so the zero defaults never enter the range.
        // Values 4, 2, 7 give Min 2 and Max 7.
        if (!r.Any) r.Min = r.Max = x;
        r.Min = std::min(r.Min, x);
        r.Max = std::max(r.Max, x);
        r.Any = true;
    }
    return r;
}

std::string DefaultTargetText(TKernoTable& table, TVariable* var) {
    if (!var) return {};
    const TValType t = var->ValueType();
    // A text or ordinal variable with categories takes its first category before any numeric scan.
    if ((t == vt_string || t == vt_ordinal) && var->Categories() && var->Categories()->Count() > 0)
        return var->Categories()->Text(0);
    const TDataRange r = VariableDataRange(table, var);
    return r.Any ? FormatGeneral(3, r.Min) : std::string();
}

std::string OutOfRangeWarning(const std::string& name, const std::string& valueText, const TDataRange& range) {
    const auto v = ParseNumber(TrimText(valueText));
    // Text that is not a number, or an empty range, gives no warning.
    if (!v || !range.Any) return {};
    // With range [10, 50], values from 9 to 55 pass silently, while 8 or 56 warns.
    if (*v >= 0.9 * range.Min && *v <= 1.1 * range.Max) return {};
    return "Warning: " + name + "=" + valueText + " is outside the range in the dataset: [" +
           FormatGeneral(3, range.Min) + ", " + FormatGeneral(3, range.Max) + "]\n\rThe prediction will be inaccurate";
}

std::string OptimizeRefusal(const TKernoModel& model) {
    if (model.PredictionMethod != GlobalRegression) return {};
    return "Cannot optimize prediction with global regression\n\rPlease choose another prediction method using the "
           "options button";
}

bool CanPredictStepwise(const TKernoModel& model) { return model.ConditionalVars.Count() > 1; }

}  // namespace kerno
