// The model plots: relation plots of a response against one or two
// conditional variables with the model's weighted-average prediction (WAP)
// as a line or a surface, prediction plots of the cases behind a prediction,
// and cross-validation plots of observed against predicted values. The
// numbers come from the engine (cbr/KerRelation.h); these classes put them
// on the plot's scales and find the case under the mouse. A window
// (app/KerPlotChild.h) or the command line shows them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cbr/KerRelation.h"
#include "plot/Plotform.h"

namespace kerno {

class TKernoModel;
class TModelHost;
class TResponseVar;
class TTableFilter;
class TVariable;

class TKernoPlot : public TPlot {
public:
    explicit TKernoPlot(TModelHost& host);
    ~TKernoPlot() override;

    TModelHost& ModelHost() const { return host_; }
    // The caption of the window that shows it.
    std::string Caption = "KernoPlot";

    // Recomputes every relation series' WAP and asks for a rescale.
    void OnPropChanged() override;
    // After the data changed: the relation series take the records and
    // variables anew, by name, and recompute their WAP.
    void UpdateData();

    // The case nearest the pixel (X, Y) as the last paint placed it: its
    // label text and its record (-1 for none or the predicted case). On a
    // relation plot (X, Y) becomes the point's own pixel. False when no
    // point is near enough.
    bool FindCaseAt(int& X, int& Y, std::string& Text, int& aRow);

private:
    TModelHost& host_;
};

// The values of one variable in the case table's records, in the order of
// the table's unique records, for the records the owning series' filter
// accepts.
class TRecordSeries : public TValSeries {
public:
    TRecordSeries(TPlot* aPlot, TScale* aScale, TScaleStatus ScaleStatus, std::string aVariable);
    TVariable* GetVariable() const;
    bool NoTransform(float& Value, int aRow, std::uint16_t Index) override;

private:
    std::string FVariable;
};

class TScatterSeries : public TSeries {
public:
    TScatterSeries(TKernoPlot* aParent, int aNumber, TVariable* ax, TVariable* ay, TVariable* az,
                   const std::string& aFilter);
    static std::unique_ptr<TScatterSeries> CreateLike(const TScatterSeries& ASeries, int aNumber);
    ~TScatterSeries() override;

    bool ShowWap() const { return FShowWap; }
    void SetShowWap(bool on) { FShowWap = on; }
    const std::string& Filter() const { return FFilter; }
    // Compiles the filter; raises EKernoError for one that does not compile.
    // The records it accepts must pass the table's own filter too.
    void SetFilter(const std::string& Value);
    TMarkedPen& WAPPen() { return *FWAPPen; }
    const TWapGrid& WAPPoints() const { return FWap; }
    TValueRange XRange() const { return {minx, maxx}; }
    TValueRange YRange() const { return {miny, maxy}; }

    void UpdateWapPoints();
    void Postpaint(TCanvas* PaintDC) override;
    // Record ID of a row; -1 beyond the table.
    std::int32_t RowID(int aRow) const;
    // True when the series' filter accepts the record.
    bool Accepts(std::int32_t id) const;
    // The variables are looked up by name on every use: opening a file,
    // New or deleting a variable frees the ones the series was made with.
    // Null when the data no longer hold that name.
    TVariable* XVar() const;
    TVariable* YVar() const;
    TVariable* ZVar() const;
    const std::string& XName() const { return xName_; }
    const std::string& YName() const { return yName_; }
    const std::string& ZName() const { return zName_; }
    // Takes the table's records again and compiles the filter against the
    // variables the data hold now (a filter whose variable went accepts
    // nothing), then recomputes the WAP.
    void Refresh();

private:
    // Whether every variable the compiled filter was bound to is still the
    // one of its name; a freed one must not be read.
    bool FilterBindingValid() const;
    void CompileFilter(const std::string& Value);

    TKernoPlot* plot_;
    std::string xName_, yName_, zName_;
    // The filter's variables as compiled: name and the variable it was then.
    std::vector<std::pair<std::string, const TVariable*>> filterVars_;
    bool FShowWap = true;
    double minx = 0, maxx = 0, miny = 0, maxy = 0;
    TWapGrid FWap;
    std::unique_ptr<TTableFilter> FTableFilter;
    std::string FFilter;
    std::unique_ptr<TMarkedPen> FWAPPen;
    std::vector<std::int32_t> ids_;
};

class TPredictionSeries : public TSeries {
public:
    // The cases of the model's last prediction against the observed values
    // of response `respIndex`.
    TPredictionSeries(TKernoPlot* aParent, int aNumber, TKernoModel& model, int respIndex);
    ~TPredictionSeries() override;
    const std::vector<TCasePoint>& Data() const { return FData; }
    double Prediction() const { return prediction; }
    void Postpaint(TCanvas* PaintDC) override;

private:
    std::vector<TCasePoint> FData;
    double prediction;
    std::unique_ptr<TResponseVar> ResponseVar;
};

class TCrossValidSeries : public TSeries {
public:
    TCrossValidSeries(TKernoPlot* aParent, int aNumber, const TResponseVar& AResponseVar);
    ~TCrossValidSeries() override;
    const TResponseVar& Response() const { return *ResponseVar; }
    void Postpaint(TCanvas* PaintDC) override;

private:
    std::unique_ptr<TResponseVar> ResponseVar;
};

// One relation plot: X against Y (with Z: X and Y against Z) over the case
// table, with the second series of the records the filter leaves out when
// there is a filter. Raises EKernoError for a bad filter.
std::unique_ptr<TKernoPlot> MakeRelationPlot(TModelHost& host, TVariable* x, TVariable* y, TVariable* z,
                                             const std::string& filter, bool showLines);
// The prediction plot of response `respIndex` of the host's current model,
// which has predicted.
std::unique_ptr<TKernoPlot> MakePredictionPlot(TModelHost& host, int respIndex);
// The cross-validation plot of response `respIndex` of the host's current
// model, which has been cross-validated.
std::unique_ptr<TKernoPlot> MakeCrossValPlot(TModelHost& host, int respIndex);

}  // namespace kerno
