// `aquarix model plot`'s drawing: the model's relation, prediction and
// cross-validation plots drawn by the plot engine on the offscreen platform and
// written as a picture, so that scripts and reports get the pictures the
// windows show.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>

#include "cli/CliCommands.h"
#include "cli/CliModelPlotDraw.h"
#include "cbr/KerModelBase.h"
#include "core/KerStr.h"
#include "core/KerTable.h"
#include "plot/KerPlot.h"
#include "plot/PlotPicture.h"
#include "plot/QtCanvas.h"

namespace aquarix::cli {

namespace {

struct TSize {
    int W, H;
};

TSize ParseSize(const std::string& text) {
    const auto x = text.find_first_of("xX");
    const auto whole = [](const std::string& s, int& v) {
        if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) return false;
        v = std::atoi(s.c_str());
        return v >= 50 && v <= 10000;
    };
    TSize s{};
    if (x == std::string::npos || !whole(text.substr(0, x), s.W) || !whole(text.substr(x + 1), s.H))
        throw TUsageError("--size \"" + text + "\": give width x height in pixels, each 50 to 10000, as 800x600");
    return s;
}

// Painting needs a GUI application; the offscreen platform needs no display.
void EnsureGuiApplication() {
    if (QGuiApplication::instance()) return;
    // Qt's notes about the session (no runtime folder, no display) are no
    // concern of a command that only draws.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(msg));
    });
    static int argc = 3;
    static char name[] = "aquarix", option[] = "-platform", platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    static QGuiApplication app(argc, argv);
}

kerno::TVariable* Variable(kerno::TKernoModelBase& db, const std::string& option, const std::string& name) {
    kerno::TVariable* v = db.GetVariable(name);
    if (!v) throw kerno::EKernoError(option + ": the data have no variable \"" + name + "\"");
    return v;
}

// The response a prediction or cross-validation plot shows: the one --y
// names, else the model's first.
int ResponseIndex(kerno::TKernoModel& model, const std::string& name) {
    if (name.empty()) return 0;
    for (int i = 0; i < model.ResponseVars.Count(); ++i) {
        const kerno::TVariable* v = model.ResponseVars[i]->FVariable;
        if (v && (kerno::SameText(v->Name(), name) || kerno::SameText(v->DisplayName(), name))) return i;
    }
    throw kerno::EKernoError("--y: \"" + name + "\" is no response variable of the model");
}

void Draw(kerno::TPlot& plot, QPainter& p) {
    kerno::TQtCanvas canvas(p);
    kerno::TMyFont* font = plot.GetFont();
    font->SelectNormalFont(&canvas);
    plot.Paint(&canvas);
    font->Deselect();
}

}  // namespace

TReport DrawModelPlot(const TCommand& cmd, const TModelPlotOptions& o) {
    const TSize size = ParseSize(o.Size);
    const std::string ext = Extension(o.Out);
    if (ext != "svg" && ext != "png" && ext != "pdf")
        throw TUsageError("--out \"" + o.Out + "\": the name must end in .svg, .png or .pdf");
    if (o.Kind == "relation" && (o.X.empty() || o.Y.empty()))
        throw TUsageError("a relation plot needs --x and --y");
    EnsureGuiApplication();

    auto db = LoadModel(cmd, o);
    kerno::TKernoModel& model = *db->Model();
    std::unique_ptr<kerno::TKernoPlot> plot;
    if (o.Kind == "relation") {
        kerno::TVariable* x = Variable(*db, "--x", o.X);
        kerno::TVariable* y = Variable(*db, "--y", o.Y);
        kerno::TVariable* z = o.Z.empty() ? nullptr : Variable(*db, "--z", o.Z);
        plot = kerno::MakeRelationPlot(*db, x, y, z, o.Filter, true);
    } else if (o.Kind == "prediction") {
        const int r = ResponseIndex(model, o.Y);
        model.Wap();
        if (const std::string why = model.NoCaseReason(); !why.empty()) throw kerno::EKernoError(why);
        plot = kerno::MakePredictionPlot(*db, r);
    } else {
        const int r = ResponseIndex(model, o.Y);
        {
            TProgress progress;
            progress.Show("cross-validation ...");
            model.CrossValidation();
        }
        plot = kerno::MakeCrossValPlot(*db, r);
    }
    if (o.Rotation.Given() || o.Tilt.Given()) {
        const double deg = std::numbers::pi / 180;
        const double rotation = o.Rotation.Given() ? o.Rotation.Value() : 30;
        const double tilt = o.Tilt.Given() ? o.Tilt.Value() : 15;
        plot->SetRotation(static_cast<float>(rotation * deg), static_cast<float>(tilt * deg));
    }
    plot->SetClientRect({0, 0, size.W, size.H});
    {
        // A first paint settles the scales on the data, so that the picture
        // itself is drawn once.
        QImage scratch(size.W, size.H, QImage::Format_RGB32);
        QPainter p(&scratch);
        Draw(*plot, p);
    }
    kerno::SavePictureFile(QString::fromStdString(o.Out), QSize(size.W, size.H),
                           QString::fromStdString(plot->Caption), [&](QPainter& p) { Draw(*plot, p); });
    TReport r;
    r.Data["kind"] = o.Kind;
    r.Data["file"] = o.Out;
    r.Data["caption"] = plot->Caption;
    r.Data["header"] = plot->MainHeader();
    r.Text = "Wrote " + o.Out + "\n";
    return r;
}

}  // namespace aquarix::cli
