// The regression component the database owns: least squares with the
// summary texts of the regression window.
#pragma once
#include <string>

#include "cbr/RegCore.h"

namespace kerno {

class TRegComp : public TRegressionCore {
public:
    // Confidence level in percent; only 90, 95 and 99 are taken.
    int AlphaLevel() const { return FAlpha; }
    void SetAlphaLevel(int value) {
        if (value == 90 || value == 95 || value == 99) FAlpha = value;
    }

    // Summary of one fit; empty unless k >= 1 and n >= 3.
    static std::string MVRegressionMemo(const TMultStatRec& rec);
    // "Eq: y = ..." with one term per predictor, ended by CR LF.
    static std::string MVEquationString(const TMultStatRec& rec);

private:
    int FAlpha = 95;
};

}  // namespace kerno
