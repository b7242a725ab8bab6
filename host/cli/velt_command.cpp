// ksrhost velt import / export: exchange files as the design dialog's Import
// and Export buttons treat them (portable core, no export of the module).

#include <cmath>
#include <iostream>
#include <ostream>

#include "design/design_rules.h"
#include "host/base/host_error.h"
#include "host/base/text_file.h"
#include "host/base/text_values.h"
#include "host/cli/commands.h"
#include "host/outputs/output_set.h"
#include "host/designs/json_fields.h"
#include "host/designs/velt_files.h"

namespace ksrhost {

namespace {

// The largest grid elevation taken, degrees; a design file allows the same.
constexpr double kMaxGridElevation = 180.0;

}  // namespace

// Registers the velt command group with its import and export subcommands, and returns both
// handles so the caller can tell which one ran. runVeltImport reads an exchange file into a
// design, since the file stores no grid elevation. It applies the grid from the option in whole
// degrees, or uses 0 and prints a note, and writes the design as JSON. runVeltExport writes a
// design JSON into an exchange file. It prints a note when a nonzero grid elevation cannot be
// stored, and reports the box count and whether the array is flown or ground stacked.
VeltCommands addVeltCommands(CLI::App& app, VeltOptions& options) {
    CLI::App* velt = app.add_subcommand("velt", "VELT exchange files (*.velt), read and written as the design "
                                                "dialog's Import and Export do (through the module's core)");
    // Exactly one of import or export must follow velt.
    velt->require_subcommand(1);
    VeltCommands commands;
    commands.import = velt->add_subcommand(
        "import", "Print the design (JSON) that the dialog's Import makes from FILE, starting from the default design");
    commands.import->add_option("file", options.file, "The .velt file")->required();
    commands.import->add_option("--grid-elevation", options.gridElevation,
                                "Grid elevation of the design, whole degrees (-180..180): the exchange file carries "
                                "none, so without this option it is 0");
    commands.exportFile = velt->add_subcommand(
        "export", "Write DESIGN.json into FILE as the dialog's Export does: over an existing file only its main "
                  "array changes; a new file starts from the built-in template");
    commands.exportFile->add_option("design", options.design, "The design, JSON")->required();
    commands.exportFile->add_option("file", options.file, "The .velt file to write")->required();
    // IsMember rejects any version other than 1 or 2 while the options are being parsed.
    commands.exportFile->add_option("--version", options.version, "2: VELT current, 1: VELT v2.1")
        ->check(CLI::IsMember({1, 2}))
        ->capture_default_str();
    return commands;
}

void runVeltImport(const VeltOptions& options, std::ostream& out) {
    HostDesign design = importVeltFile(options.file);
    // The note goes to stderr so that stdout carries only the design JSON.
    if (options.gridElevation.empty()) {
        std::cerr << "ksrhost: note: " << options.file
                  << ": the exchange file carries no grid elevation; the design has grid 0 (give --grid-elevation "
                     "DEG for the angle the array hangs at)\n";
    } else {
        const double grid = parseNumber(options.gridElevation, "--grid-elevation");
        // Only whole degrees are accepted. 12.5 fails because trunc gives 12; 180 passes and 181
        // fails. readScene, by contrast, accepts fractional degrees.
        if (std::fabs(grid) > kMaxGridElevation || grid != std::trunc(grid)) {
            throw HostError("--grid-elevation: expected whole degrees -180..180 (the design dialog keeps whole "
                            "degrees), got '" + options.gridElevation + "'");
        }
        design.working.gridElevation = static_cast<float>(grid);
        // recomputeElevations runs after the grid changes so the box elevations follow it.
        ksr::recomputeElevations(design.working);
    }
    out << jsonText(designToJson(design, design.working.boxCount)) << "\n";
}

void runVeltExport(const VeltOptions& options, std::ostream& out) {
    // The exchange file is read and written (its other arrays are kept);
    // the design is only read.
    FileSet files;
    // The exchange file is both read and written, so the clash check stops it from also being the
    // design file.
    files.input(options.design, "the design file");
    files.output(options.file, "the exchange file");
    files.requireNoClash();
    const HostDesign design = parseDesignJson(readTextFile(options.design, "design file"), options.design);
    exportVeltFile(design, options.file, options.version);
    // The comparison with zero is exact, so any nonzero grid elevation triggers the note.
    if (design.working.gridElevation != 0.0f) {
        std::cerr << "ksrhost: note: " << options.file << ": the exchange file carries no grid elevation; "
                  << tidy(design.working.gridElevation) << " degrees is not written (give --grid-elevation to velt "
                  << "import when reading it back)\n";
    }
    // The summary reports the box count and whether the exported array is ground stacked or flown.
    out << "Wrote " << options.file << ": " << design.working.boxCount << " boxes, "
        << (design.working.groundStacked != 0 ? "ground stacked" : "flown") << "\n";
}

}  // namespace ksrhost
