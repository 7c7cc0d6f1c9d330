// `aquarix model plot`: the model's relation, prediction and cross-validation
// plots as a picture. The windows module draws them (see CliModelPlotDraw).
#include <CLI/CLI.hpp>
#include <memory>

#include "cli/CliCommands.h"
#include "core/KerTypes.h"

namespace aquarix::cli {

// Registers the plot subcommand under the model command; the options live in a shared
// TModelPlotOptions that CLI11 fills while parsing and the Run lambda reads afterwards, so they
// outlive this function.
void AddModelPlotCommand(CLI::App& model, TCommandList& commands) {
    auto o = std::make_shared<TModelPlotOptions>();
    TCommand& cmd = NewCommand(model, commands, "plot",
                               "A relation, prediction or cross-validation plot as an SVG, PNG or PDF picture");
    AddModelFileOptions(*cmd.App, *o);
    // Only the three kinds pass CLI11's check, so DrawModelPlot sees nothing else; it also rejects
    // a relation plot that lacks --x or --y.
    cmd.App->add_option("--kind", o->Kind, "relation, prediction or crossval")
        ->required()
        ->check(CLI::IsMember({"relation", "prediction", "crossval"}));
    cmd.App->add_option("--x", o->X, "Relation: the conditional variable on the X axis");
    cmd.App->add_option("--y", o->Y,
                        "Relation: the response on the Y axis (with --z the second conditional variable); "
                        "prediction and crossval: the response to show (default: the first)");
    cmd.App->add_option("--z", o->Z, "Relation: the response on the Z axis (a 3-D plot)");
    cmd.App->add_option("--filter", o->Filter,
                        "Relation: an expression that picks the cases of the first series; the others form a second");
    // The 30 and 15 defaults are applied only when one of the two is given; with neither, the plot
    // keeps its own view.
    AddNumberOption(*cmd.App, "--rotation", o->Rotation, "Rotation of a 3-D view in degrees (default 30)");
    AddNumberOption(*cmd.App, "--tilt", o->Tilt, "Tilt of a 3-D view in degrees (default 15)");
    cmd.App->add_option("--out", o->Out, "The picture to write: .svg, .png or .pdf")->required();
    // Read as width x height, each 50 to 10000, as 800x600.
    cmd.App->add_option("--size", o->Size, "Width x height in pixels (default 640x480)");
    // Only the windows draw: the program's own command line hands the command
    // over to them.
    cmd.Draws = [] { return true; };
    cmd.Run = [o](TCommand& c) {
        // Without a ModelPlot drawing hook the command fails here rather than calling an empty
        // function.
        if (!c.Drawing.ModelPlot) throw kerno::EKernoError("model plot: this build of the program has no plot engine");
        return c.Drawing.ModelPlot(c, *o);
    };
}

}  // namespace aquarix::cli
