// ksrhost data export: directivity files (SOFA, AES69) of the box types and
// of a designed array, from the measured data of the module's portable core
// (the balloons have no export). Linux build only: the netCDF library that
// writes SOFA files is not part of the Windows build.

#include <cmath>
#include <ostream>

#include "host/base/host_error.h"
#include "host/base/text_values.h"
#include "host/cli/commands.h"
#if KSRHOST_HAS_SOFA
#include "host/sofa/sofa_export.h"
#endif

namespace ksrhost {

// Registers "data", which takes exactly one sub-command, and returns its "export" sub-command so
// that the caller can see whether it ran and then call runDataExport. Every option is a plain
// string, and an empty string means the option was not given. runDataExport tests the options only
// by that emptiness.
CLI::App* addDataCommands(CLI::App& app, DataOptions& options) {
    CLI::App* data = app.add_subcommand("data", "The model's measured data, written for other acoustics tools");
    data->require_subcommand(1);
    CLI::App* command = data->add_subcommand(
        "export",
        "Write directivity as AES69 (SOFA) files: a box type (--type ID --sofa FILE, FreeFieldDirectivityTF 1.1), "
        "every box type with data (--all-types FOLDER), or a designed array box by box (DESIGN --sofa FILE, "
        "GeneralTF-E 1.0). Linux build only");
    // The positional DESIGN is one of the three sources. runDataExport counts it alongside --type
    // and --all-types.
    command->add_option("design", options.design,
                        "Design file (JSON or .velt) or a scene file with one array: write the array box by box");
    command->add_option("--sofa", options.sofa, "The SOFA file to write (replaced whole, only when complete)");
    command->add_option("--type", options.type, "Box type id 0..7 (the types with measured data)");
    command->add_option("--all-types", options.allTypes,
                        "An existing folder: one file per box type with data, named MODEL_PRESET.sofa");
    command->add_option("--array-position", options.arrayPosition,
                        "With DESIGN: reference point of the array, host metres x,y,z (default as predict: 0,0,10 "
                        "flown, 0,0,0 ground stacked)");
    command->add_option("--array-angles", options.arrayAngles,
                        "With DESIGN: array orientation in degrees (default as predict: 0,GRID,0 flown; 0,-GRID,180 "
                        "ground stacked)");
    command->add_option("--grid-elevation", options.gridElevation,
                        "With DESIGN: grid elevation in degrees, replacing the design's");
    return command;
}

// Checks the options in a fixed order before anything is written: exactly one source, then
// placement options only with a DESIGN, then --sofa present for --type or DESIGN and absent for
// --all-types. These checks sit outside the build switch, so the Windows build also reports a
// wrong combination before it refuses to write.
void runDataExport(const DataOptions& options, std::ostream& out) {
    // Each non-empty text counts as one choice. For example, --type 3 together with a DESIGN gives
    // 2 and fails, and no source at all gives 0 and fails.
    const int chosen = (options.type.empty() ? 0 : 1) + (options.allTypes.empty() ? 0 : 1) +
                       (options.design.empty() ? 0 : 1);
    if (chosen != 1) {
        throw HostError("data export: give exactly one of --type ID, --all-types FOLDER or a DESIGN file");
    }
    if (options.design.empty()) {
        // Each pair holds the option name and a pointer to its text, so one loop can name
        // whichever placement option was given without a DESIGN.
        for (const auto& [option, value] : {std::pair{"--array-position", &options.arrayPosition},
                                            std::pair{"--array-angles", &options.arrayAngles},
                                            std::pair{"--grid-elevation", &options.gridElevation}}) {
            if (!value->empty()) throw HostError(std::string(option) + ": places a DESIGN; a box type file has none");
        }
    }
    if (!options.allTypes.empty() && !options.sofa.empty()) {
        throw HostError("--sofa: --all-types names its files itself; give the folder alone");
    }
    if (options.allTypes.empty() && options.sofa.empty()) throw HostError("--sofa: the file to write is required");
#if KSRHOST_HAS_SOFA
    if (!options.type.empty()) {
        // parseNumber accepts any finite decimal. So "3.0" passes as type 3, while "2.5" fails the
        // whole-number test and "-1" fails the range test.
        const double type = parseNumber(options.type, "--type");
        if (!(type >= 0.0 && type <= 9.0) || type != std::trunc(type)) {
            throw HostError("--type: expected a box type 0..9, got '" + options.type + "'");
        }
        // The cast is exact here, because the value was just checked to be a whole number within
        // the range.
        exportBoxTypeSofa(static_cast<int32_t>(type), options.sofa, "--sofa");
        out << "Wrote " << options.sofa << ": box type " << options.type << ", FreeFieldDirectivityTF 1.1, "
            << kSofaReceiverCount << " directions x 21 bands\n";
    } else if (!options.allTypes.empty()) {
        // Prints each path that the export returns, in the order it returns them.
        for (const std::string& path : exportAllBoxTypesSofa(options.allTypes, "--all-types")) {
            out << "Wrote " << path << "\n";
        }
    } else {
        // A DESIGN is read through the same SceneOptions path as predict. The position and angle
        // defaults therefore match predict's, and the air options stay empty.
        SceneOptions sceneOptions;
        sceneOptions.source = options.design;
        sceneOptions.arrayPosition = options.arrayPosition;
        sceneOptions.arrayAngles = options.arrayAngles;
        sceneOptions.gridElevation = options.gridElevation;
        const Scene scene = readScene(sceneOptions);
        // A scene file may hold any number of arrays. Zero arrays or several both fail with the
        // count, because only one array goes into a file.
        if (scene.arrays.size() != 1) {
            throw HostError(options.design + ": the scene holds " + std::to_string(scene.arrays.size()) +
                            " arrays; a SOFA file takes one (give its design file)");
        }
        const SceneArray& array = scene.arrays.front();
        SofaArray sofa;
        sofa.name = array.name;
        // The array's design becomes a setup record, and the placement that readScene resolved
        // goes with it.
        sofa.record = toSetupRecord(array.design);
        sofa.position = array.placement.position;
        sofa.angles = array.placement.angles;
        exportArraySofa(sofa, options.sofa, "--sofa");
        // The count printed is the design's working boxCount.
        out << "Wrote " << options.sofa << ": " << array.design.working.boxCount
            << " boxes, GeneralTF-E 1.0, " << kSofaReceiverCount << " directions x 21 bands\n";
    }
#else
    (void)out;
    // In this build every combination that passed the checks above ends here.
    throw HostError("data export: SOFA files are written by the Linux build of ksrhost only; this Windows build "
                    "cannot write them");
#endif
}

}  // namespace ksrhost
