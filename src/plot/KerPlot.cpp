/*
 * Builds the plots that read the case table and the current model through a TModelHost. Relation
 * plots scatter cases by variables read per case, optionally filtered and overlaid with a grid of
 * lines. Prediction plots show distance against observed values with the prediction marked, and
 * cross-validation plots show observed against predicted with a diagonal. Scatter series keep
 * variables by name and look them up again on each use, so UpdateData and OnPropChanged can
 * refresh them after the data change. FindCaseAt turns a mouse position into the nearest case and
 * a text for it.
 */
#include "plot/KerPlot.h"

#include <cmath>

#include "cbr/KerModel.h"
#include "core/KerStr.h"
#include "core/KerTable.h"

namespace kerno {

namespace {

// Colour-table ids for the prediction mark and the cross-validation diagonal.
constexpr std::uint8_t RedId = 5;
constexpr std::uint8_t BlackId = 0;

std::string Digits4(double v) { return FormatGeneral(4, v); }

TScale* ScaleFor(TPlot* plot, TScaleStatus status, const std::string& title) {
    // An existing scale for that axis is shared; the title is used only when a new scale has to be
    // made.
    if (TScale* s = plot->FindScale(status)) return s;
    return plot->AddScale(std::make_unique<TNumScale>(title, plot, status));
}

TKernoTable& CaseTable(TModelHost& host) {
    TKernoTable* t = host.CaseTable();
    // Throws rather than returning null, so every caller can use the reference.
    if (!t) throw EKernoError("The database has no case table");
    return *t;
}

// A relation axis keeps its range when it has one and takes the data's in
// when that lies beyond.
void SetOrWiden(TScale* scale, TValueRange r) {
    auto* s = dynamic_cast<TSimpleNumScale*>(scale);
    // Only simple number scales take part. A range whose Min is not below Max (equal values or
    // NaN) is ignored; 5 to 5 leaves the scale alone.
    if (!s || !(r.Min < r.Max)) return;
    if (s->IsReset()) {
        s->SetMinimum(static_cast<float>(r.Min));
        s->SetMaximum(static_cast<float>(r.Max));
        return;
    }
    // A scale set to 0..10 with data from -2 to 8 becomes -2..10; it never narrows.
    if (r.Min < s->Minimum()) s->SetMinimum(static_cast<float>(r.Min));
    if (r.Max > s->Maximum()) s->SetMaximum(static_cast<float>(r.Max));
}

std::unique_ptr<TValSeries> RecordSeries(TPlot* plot, TScaleStatus status, TVariable* v) {
    // A null variable gives no value series, which is how a plot without z is built.
    if (!v) return nullptr;
    return std::make_unique<TRecordSeries>(plot, ScaleFor(plot, status, v->DisplayName()), status, v->Name());
}

std::unique_ptr<TDataValSeries> DataSeries(TPlot* plot, TScaleStatus status, const std::string& title) {
    return std::make_unique<TDataValSeries>(plot, ScaleFor(plot, status, title), status);
}

// The static cast holds only for series made by DataSeries.
TDataValSeries& Values(std::unique_ptr<TValSeries>& s) { return static_cast<TDataValSeries&>(*s); }

TResponseVar* ResponseOf(TModelHost& host, int respIndex) {
    TKernoModel* m = host.CurrentModel();
    if (!m || respIndex < 0 || respIndex >= m->ResponseVars.Count())
        throw EKernoError("The model has no response variable " + std::to_string(respIndex + 1));
    return m->ResponseVars[respIndex];
}

}  // namespace

TKernoPlot::TKernoPlot(TModelHost& host) : host_(host) {}
TKernoPlot::~TKernoPlot() = default;

void TKernoPlot::UpdateData() {
    bool any = false;
    // Only scatter series reread the data; plots of other kinds are left as they are.
    for (auto& s : Series)
        if (auto* scatter = dynamic_cast<TScatterSeries*>(s.get())) {
            scatter->Refresh();
            any = true;
        }
    if (!any) return;
    const TKernoTable* table = host_.CaseTable();
    // With no case table TheRow becomes -1, so no rows are walked.
    TheRow = table ? static_cast<int>(table->UniqueRecords().Count()) - 1 : -1;
    if (AutoRescalable()) RequestRescale();
    Invalidate();
}

void TKernoPlot::OnPropChanged() {
    bool any = false;
    for (auto& s : Series)
        if (auto* scatter = dynamic_cast<TScatterSeries*>(s.get())) {
            scatter->UpdateWapPoints();
            any = true;
        }
    if (!any) return;
    // A range the user set holds until the user rescales.
    if (AutoRescalable()) RequestRescale();
    Invalidate();
}

bool TKernoPlot::FindCaseAt(int& X, int& Y, std::string& Text, int& aRow) {
    // The outputs are reset first, so every false return leaves empty text and row -1.
    Text.clear();
    aRow = -1;
    if (Series.empty() || PlotRect.IsEmpty()) return false;
    TKernoTable& table = CaseTable(host_);
    // A record without its second identifier would end in the delimiter.
    const auto fullID = [&](std::int32_t id) {
        std::string s = table.GetFullIDName(id, ", ");
        while (!s.empty() && (s.back() == ' ' || s.back() == ',')) s.pop_back();
        return s;
    };

    // The kind of the first series decides how the position is matched.
    if (dynamic_cast<TScatterSeries*>(Series[0].get())) {
        std::vector<TPixelXY> pixels;
        std::vector<std::pair<TScatterSeries*, int>> who;
        // Each row of each scatter series that has a pixel adds an entry, and pixels and who stay
        // parallel, so one hit index names both the pixel and its series and row.
        for (int row = 0; row <= TheRow; ++row)
            for (auto& s : Series) {
                auto* scatter = dynamic_cast<TScatterSeries*>(s.get());
                TPoint p;
                if (!scatter || !scatter->GetPoint(p, row, 0)) continue;
                pixels.push_back({p.X, p.Y, true});
                who.emplace_back(scatter, row);
            }
        const THit hit = NearestPixel(pixels, X, Y);
        if (hit.Index < 0) return false;
        auto [scatter, row] = who[static_cast<size_t>(hit.Index)];
        float x, y, z;
        scatter->GetValues(row, 0, x, y, z);
        // aRow receives the case ID, not the row index.
        aRow = scatter->RowID(row);
        Text = fullID(aRow) + " (" + Digits4(x) + ", " + Digits4(y) +
               (scatter->ZSeries ? ", " + Digits4(z) : std::string()) + ")";
        // The caller's position moves onto the pixel of the point found.
        X = pixels[static_cast<size_t>(hit.Index)].X;
        Y = pixels[static_cast<size_t>(hit.Index)].Y;
        return true;
    }

    auto* xs = dynamic_cast<TSimpleNumScale*>(XScale());
    auto* ys = dynamic_cast<TSimpleNumScale*>(YScale());
    float nx, ny;
    // The other plot kinds match in data units, so the mouse pixel is mapped back through both
    // scales first.
    if (!xs || !ys || !InverseGetPixel({X, Y}, nx, ny)) return false;
    const TDataXY at{xs->TranslateBack(nx), ys->TranslateBack(ny)};
    // The axis spans are passed with the point into the hit tests below.
    const double xRange = xs->Maximum() - xs->Minimum(), yRange = ys->Maximum() - ys->Minimum();

    if (auto* pred = dynamic_cast<TPredictionSeries*>(Series[0].get())) {
        const THit hit = PredictionHit(pred->Data(), pred->Prediction(), at, xRange, yRange);
        // The prediction's own point is a separate hit value, checked before the negative "no hit"
        // test; aRow stays -1 for it.
        if (hit.Index == PredictedCaseHit) {
            Text = "Prediction (0, " + Digits4(pred->Prediction()) + ") ";
            return true;
        }
        if (hit.Index < 0) return false;
        const TCasePoint& c = pred->Data()[static_cast<size_t>(hit.Index)];
        aRow = c.ID;
        Text = fullID(c.ID) + " (" + Digits4(c.Distance) + "," + Digits4(c.Observed) + ")";
        return true;
    }
    if (auto* cv = dynamic_cast<TCrossValidSeries*>(Series[0].get())) {
        const auto& pairs = cv->Response().FPredObs;
        std::vector<TDataXY> points;
        // Observed goes on x and predicted on y, in the order of FPredObs, so the hit index refers
        // back into pairs.
        for (const auto& po : pairs) points.push_back({po.Observed, po.Prediction});
        const THit hit = NearestByRange(points, at, xRange, yRange);
        if (hit.Index < 0) return false;
        const TPredObs& po = pairs[static_cast<size_t>(hit.Index)];
        aRow = po.ID;
        Text = fullID(po.ID) + " (" + Digits4(po.Observed) + "," + Digits4(po.Prediction) + ")";
        return true;
    }
    // Other series kinds have no case lookup.
    return false;
}

TRecordSeries::TRecordSeries(TPlot* aPlot, TScale* aScale, TScaleStatus ScaleStatus, std::string aVariable)
    : TValSeries(aPlot, aScale, ScaleStatus), FVariable(std::move(aVariable)) {}

TVariable* TRecordSeries::GetVariable() const {
    auto* plot = dynamic_cast<TKernoPlot*>(Plot());
    // The variable is looked up by name on each call, giving null when the plot is not a
    // TKernoPlot or the variable is gone.
    return plot ? plot->ModelHost().FindVariable(FVariable) : nullptr;
}

bool TRecordSeries::NoTransform(float& Value, int aRow, std::uint16_t) {
    // Value is missing on every false return.
    Value = MissingSingle();
    auto* owner = dynamic_cast<TScatterSeries*>(Parent);
    auto* plot = dynamic_cast<TKernoPlot*>(Plot());
    TVariable* v = GetVariable();
    if (!owner || !plot || !v) return false;
    const std::int32_t id = owner->RowID(aRow);
    double x = 0;
    // A row is skipped when it has no ID, the series' filter rejects it, the value cannot be read,
    // or the value is missing, NaN or infinite.
    if (id < 0 || !owner->Accepts(id) || !CaseTable(plot->ModelHost()).GetAsDouble(id, v, x) || IsMissingFloat(x) ||
        !std::isfinite(x))
        return false;
    Value = static_cast<float>(x);
    return true;
}

TScatterSeries::TScatterSeries(TKernoPlot* aParent, int aNumber, TVariable* ax, TVariable* ay, TVariable* az,
                               const std::string& aFilter)
    : TSeries(aParent, RecordSeries(aParent, XAxis, ax), RecordSeries(aParent, YAxis, ay),
              RecordSeries(aParent, ZAxis, az), aNumber, stNoLines),
      plot_(aParent),
      FWAPPen(std::make_unique<TMarkedPen>(0, 1, 0, 0)) {
    // The base has already been built with RecordSeries, which gives null for a missing variable,
    // before this check throws.
    if (!ax || !ay) throw EKernoError("A relation plot needs a variable on each axis");
    xName_ = ax->Name();
    yName_ = ay->Name();
    if (az) zName_ = az->Name();
    // Compiling the filter can throw, and it needs the case table.
    SetFilter(aFilter);
    for (const auto* rec : CaseTable(plot_->ModelHost()).UniqueRecords()) ids_.push_back(rec->ID());
    // One row is used per unique record, so TheRow is their count minus one.
    plot_->TheRow = static_cast<int>(ids_.size()) - 1;
    if (az) plot_->SetRotation(MissingSingle(), MissingSingle());
    FWAPPen->SetDefaultPen(aNumber, stPresentation);
    FWAPPen->Pen.Width = 1;
    FWAPPen->Marker = 0;
    UpdateWapPoints();
    // The series is titled by its filter, or by the y variable when it has none.
    SetTitle(aFilter.empty() ? ay->Name() : aFilter);
}

std::unique_ptr<TScatterSeries> TScatterSeries::CreateLike(const TScatterSeries& ASeries, int aNumber) {
    TVariable *x = ASeries.XVar(), *y = ASeries.YVar(), *z = ASeries.ZVar();
    // A z variable that was set but has since disappeared counts as missing as well.
    if (!x || !y || (!ASeries.zName_.empty() && !z))
        throw EKernoError("The data no longer hold the variables of this plot");
    return std::make_unique<TScatterSeries>(ASeries.plot_, aNumber, x, y, z, ASeries.FFilter);
}

TScatterSeries::~TScatterSeries() = default;

TVariable* TScatterSeries::XVar() const { return plot_->ModelHost().FindVariable(xName_); }
TVariable* TScatterSeries::YVar() const { return plot_->ModelHost().FindVariable(yName_); }
TVariable* TScatterSeries::ZVar() const {
    return zName_.empty() ? nullptr : plot_->ModelHost().FindVariable(zName_);
}

void TScatterSeries::SetFilter(const std::string& Value) {
    // Recompiles unless the text is unchanged, a compiled filter exists (or the text is empty) and
    // every bound variable is still the same object.
    if (Value == FFilter && (Value.empty() || FTableFilter) && FilterBindingValid()) return;
    CompileFilter(Value);
}

void TScatterSeries::CompileFilter(const std::string& Value) {
    TKernoTable& table = CaseTable(plot_->ModelHost());
    std::unique_ptr<TTableFilter> compiled;
    std::vector<std::pair<std::string, const TVariable*>> vars;
    if (!Value.empty()) {
        compiled = std::make_unique<TTableFilter>(Value, &table);
        // Every check throws before any member is assigned, so a failed compile keeps the previous
        // filter.
        if (!compiled->Compiled()) throw EKernoError("The filter \"" + Value + "\": " + compiled->ParseError());
        if (!compiled->Bound()) throw EKernoError("The filter \"" + Value + "\" uses a name that is not a variable");
        compiled->CheckCondition();
        for (const TVariable* v : compiled->Vars())
            if (v) vars.emplace_back(v->Name(), v);
    }
    FFilter = Value;
    FTableFilter = std::move(compiled);
    filterVars_ = std::move(vars);
}

bool TScatterSeries::FilterBindingValid() const {
    // Only names are read here: the variables themselves may be gone.
    for (const auto& [name, v] : filterVars_)
        if (plot_->ModelHost().FindVariable(name) != v) return false;
    return true;
}

void TScatterSeries::Refresh() {
    // IDs are rebuilt from the current unique records; without a case table the list stays empty.
    ids_.clear();
    if (TKernoTable* table = plot_->ModelHost().CaseTable())
        for (const auto* rec : table->UniqueRecords()) ids_.push_back(rec->ID());
    if (!FFilter.empty()) {
        try {
            // Recompiling binds the filter to the variables now in the table.
            CompileFilter(FFilter);
        } catch (const EKernoError&) {
            // The filter's variable went with the data: the series shows
            // nothing until the filter is set again.
            FTableFilter.reset();
            filterVars_.clear();
        }
    }
    UpdateWapPoints();
}

std::int32_t TScatterSeries::RowID(int aRow) const {
    // -1 for a row outside the ID list, which callers treat as no case.
    return aRow >= 0 && static_cast<size_t>(aRow) < ids_.size() ? ids_[static_cast<size_t>(aRow)] : -1;
}

bool TScatterSeries::Accepts(std::int32_t id) const {
    // A series without its own filter accepts every case, even those the table's filter would
    // drop.
    if (FFilter.empty()) return true;
    // A filter that failed to compile or lost its variables rejects every case.
    if (!FTableFilter || !FilterBindingValid()) return false;
    // A series with a filter keeps to the table's filter as well.
    TTableFilter* own = CaseTable(plot_->ModelHost()).TableFilter();
    return FTableFilter->HasID(id) && (!own || own->HasID(id));
}

void TScatterSeries::UpdateWapPoints() {
    // The result is cleared first, so every early return leaves no lines.
    FWap = {};
    TKernoTable& table = CaseTable(plot_->ModelHost());
    TVariable *ax = XVar(), *ay = YVar(), *az = ZVar();
    if (!ax || !ay || (!zName_.empty() && !az)) return;
    TTableFilter* filter = FilterBindingValid() ? FTableFilter.get() : nullptr;
    // A filter that is set but has no valid binding draws no lines, the same as one that rejects
    // everything.
    if (!FFilter.empty() && !filter) return;
    // The axes follow the data unless the user set their ranges.
    const bool follow = plot_->AutoRescalable();
    // The y range is computed and applied only for three-variable plots.
    if (az) {
        const TValueRange r = RelationRange(table, filter, ay, ax, az);
        miny = r.Min, maxy = r.Max;
        if (follow) SetOrWiden(YSeries->TheScale(), r);
    }
    const TValueRange r = RelationRange(table, filter, ax, ay, az);
    minx = r.Min, maxx = r.Max;
    if (follow) SetOrWiden(XSeries->TheScale(), r);
    TKernoModel* model = plot_->ModelHost().CurrentModel();
    if (!model) return;
    TPlotHost* host = plot_->Host;
    // The computation can stop early when the host reports an Escape request; a null host never
    // stops it.
    FWap = ComputeWapGrid(*model, {ax, ay, az, FFilter}, {minx, maxx}, {miny, maxy},
                          [host] { return host && host->EscapeRequested(); });
}

void TScatterSeries::Postpaint(TCanvas* PaintDC) {
    // Nothing is drawn when the lines are hidden or there are none.
    if (!FShowWap || FWap.Points.empty()) return;
    const auto join = [&](auto pointAt, int count) {
        // Starting at MissingPoint begins a new line. A point that fails to translate resets it,
        // so lines break across gaps instead of joining over them.
        TPoint last = MissingPoint;
        for (int k = 0; k < count; ++k) {
            const TWapPoint& w = pointAt(k);
            TPoint p;
            if (!TranslatePoint(p, static_cast<float>(w.X), static_cast<float>(w.Y), static_cast<float>(w.Z))) {
                last = MissingPoint;
                continue;
            }
            FWAPPen->DrawMarkedLine(PaintDC, last, p);
            last = p;
        }
        FWAPPen->FlushBuffer(PaintDC);
    };
    const auto& pts = FWap.Points;
    // With NY zero the points form one line in their stored order.
    if (FWap.NY == 0) {
        join([&](int k) -> const TWapPoint& { return pts[static_cast<size_t>(k)]; }, static_cast<int>(pts.size()));
        return;
    }
    const int nx = FWap.NX, ny = FWap.NY;
    // A point list shorter than the grid draws nothing rather than read past its end.
    if (static_cast<int>(pts.size()) < nx * ny) return;
    // Points are stored by x index and then y index, so with ny 4 the point (2, 1) is at 9. Lines
    // run along y for each x and then along x for each y.
    for (int i = 0; i < nx; ++i)
        join([&](int j) -> const TWapPoint& { return pts[static_cast<size_t>(i * ny + j)]; }, ny);
    for (int j = 0; j < ny; ++j)
        join([&](int i) -> const TWapPoint& { return pts[static_cast<size_t>(i * ny + j)]; }, nx);
}

TPredictionSeries::TPredictionSeries(TKernoPlot* aParent, int aNumber, TKernoModel& model, int respIndex)
    : TSeries(aParent, DataSeries(aParent, XAxis, PredictionDistanceTitle(model)),
              DataSeries(aParent, YAxis, model.ResponseVars[respIndex]->FVariable->DisplayName()), nullptr, aNumber,
              stNoLines),
      prediction(model.ResponseVars[respIndex]->FPrediction),
      ResponseVar(TResponseVar::CreateLike(*model.ResponseVars[respIndex])) {
    aParent->Caption = "Prediction plot: " + model.ResponseVars[respIndex]->FVariable->DisplayName();
    // Missing distances and observations become MissingSingle so the plot skips those rows.
    FData = PredictionPoints(model, *ResponseVar);
    auto& xs = Values(XSeries).Values;
    auto& ys = Values(YSeries).Values;
    for (const auto& c : FData) {
        xs.push_back(IsMissingFloat(c.Distance) ? MissingSingle() : static_cast<float>(c.Distance));
        ys.push_back(IsMissingFloat(c.Observed) ? MissingSingle() : static_cast<float>(c.Observed));
    }
    // TheRow is the last index, -1 with no points.
    aParent->TheRow = static_cast<int>(FData.size()) - 1;
    aParent->SetMainHeader(PredictionHeader(*ResponseVar));
}

TPredictionSeries::~TPredictionSeries() = default;

void TPredictionSeries::Postpaint(TCanvas* PaintDC) {
    // Pending marks are flushed before the colours change, so they keep their own colours.
    Flush(PaintDC);
    const std::uint8_t pen = ThePen->Pen.ColorID, fill = ThePen->Brush.ColorID;
    // The mark uses red unless the fill is already red, in which case it uses black, so it stands
    // out from the cases.
    const std::uint8_t mark = fill == RedId ? BlackId : RedId;
    ThePen->Pen.SetColorID(mark);
    ThePen->Brush.SetColorID(mark);
    TPoint p;
    // The prediction is drawn at distance 0 and is skipped when it is missing.
    if (!IsMissingFloat(prediction) && TranslatePoint(p, 0, static_cast<float>(prediction), 0))
        ThePen->DrawMarkedLine(PaintDC, MissingPoint, p);
    // The mark is flushed before the colours are restored, so it keeps the mark colour.
    Flush(PaintDC);
    ThePen->Pen.SetColorID(pen);
    ThePen->Brush.SetColorID(fill);
}

TCrossValidSeries::TCrossValidSeries(TKernoPlot* aParent, int aNumber, const TResponseVar& AResponseVar)
    : TSeries(aParent, DataSeries(aParent, XAxis, "Observed " + AResponseVar.FVariable->DisplayName()),
              DataSeries(aParent, YAxis, "Predicted " + AResponseVar.FVariable->DisplayName()), nullptr, aNumber,
              stNoLines),
      ResponseVar(TResponseVar::CreateLike(AResponseVar)) {
    aParent->Caption = "Cross-validation plot: " + AResponseVar.FVariable->DisplayName();
    auto& xs = Values(XSeries).Values;
    auto& ys = Values(YSeries).Values;
    for (const auto& po : ResponseVar->FPredObs) {
        xs.push_back(IsMissingFloat(po.Observed) ? MissingSingle() : static_cast<float>(po.Observed));
        ys.push_back(IsMissingFloat(po.Prediction) ? MissingSingle() : static_cast<float>(po.Prediction));
    }
    aParent->TheRow = static_cast<int>(ResponseVar->FPredObs.size()) - 1;
    const TCrossValHeaders h = CrossValHeaders(*ResponseVar);
    aParent->SetMainHeader(h.Main);
    aParent->SetSubHeader(h.Sub);
}

TCrossValidSeries::~TCrossValidSeries() = default;

void TCrossValidSeries::Postpaint(TCanvas* PaintDC) {
    auto* xs = dynamic_cast<TSimpleNumScale*>(XSeries->TheScale());
    auto* ys = dynamic_cast<TSimpleNumScale*>(YSeries->TheScale());
    // A reset x scale has no range yet, so no diagonal is drawn.
    if (!xs || !ys || xs->IsReset()) return;
    double lo, hi;
    if (!CrossValDiagonal({xs->Minimum(), xs->Maximum()}, {ys->Minimum(), ys->Maximum()}, lo, hi)) return;
    TPoint a, b;
    // The line runs from (lo, lo) to (hi, hi), where predicted equals observed; it is dropped when
    // either end cannot be translated.
    if (!TranslatePoint(a, static_cast<float>(lo), static_cast<float>(lo), 0) ||
        !TranslatePoint(b, static_cast<float>(hi), static_cast<float>(hi), 0))
        return;
    TMyPen pen;
    pen.SetAttributes(2, 1, BlackId);
    pen.DrawLine(PaintDC, a, b);
}

std::unique_ptr<TKernoPlot> MakeRelationPlot(TModelHost& host, TVariable* x, TVariable* y, TVariable* z,
                                             const std::string& filter, bool showLines) {
    auto plot = std::make_unique<TKernoPlot>(host);
    // The caption is set only when both axes have a variable; otherwise the series constructor
    // below throws.
    if (x && y)
        plot->Caption = z ? "Relation: " + z->DisplayName() + " against " + x->DisplayName() + " and " + y->DisplayName()
                          : "Relation: " + y->DisplayName() + " against " + x->DisplayName();
    auto first = std::make_unique<TScatterSeries>(plot.get(), 0, x, y, z, filter);
    first->SetShowWap(showLines);
    plot->NewSeries(std::move(first));
    if (!filter.empty()) {
        // A second series, number 1, with the negated filter shows the remaining cases, so every
        // case appears in one of the two.
        auto rest = std::make_unique<TScatterSeries>(plot.get(), 1, x, y, z, "not(" + filter + ")");
        rest->SetShowWap(showLines);
        plot->NewSeries(std::move(rest));
    }
    return plot;
}

std::unique_ptr<TKernoPlot> MakePredictionPlot(TModelHost& host, int respIndex) {
    // Called only to check that the response exists; it throws when it does not.
    ResponseOf(host, respIndex);
    // The header tells how the error grows with the distance.
    host.CurrentModel()->CalcCorrelations();
    auto plot = std::make_unique<TKernoPlot>(host);
    plot->NewSeries(std::make_unique<TPredictionSeries>(plot.get(), 0, *host.CurrentModel(), respIndex));
    return plot;
}

std::unique_ptr<TKernoPlot> MakeCrossValPlot(TModelHost& host, int respIndex) {
    const TResponseVar* rv = ResponseOf(host, respIndex);
    auto plot = std::make_unique<TKernoPlot>(host);
    plot->NewSeries(std::make_unique<TCrossValidSeries>(plot.get(), 0, *rv));
    return plot;
}

}  // namespace kerno
