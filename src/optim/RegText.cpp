/*
 * Runs the regression on the database first, then joins each response's summary and equation into
 * one CR LF text.
 */
#include "optim/RegText.h"

#include "cbr/KerModelBase.h"
#include "optim/RegComp2.h"

namespace kerno {

std::string MultRegressionText(TKernoModelBase& db) {
    db.MultRegression();
    std::string text;
    for (auto* rv : db.Model()->ResponseVars) {
        const TMultStatRec& s = rv->FMultStatRec;
        text += "Dependent variable = " + rv->Variable()->Name() + "\r\n";
        text += TRegComp::MVRegressionMemo(s) + TRegComp::MVEquationString(s);
    }
    return text;
}

}  // namespace kerno
