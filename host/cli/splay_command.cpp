// ksrhost design splay: auto-splay on a design for an audience (portable
// core, no export of the module). Writes the proposed design, a report with
// the figures of the proposal, the input design and both baselines, and a
// picture drawn by render_splay.py (Python 3 with matplotlib).

#include <filesystem>
#include <iomanip>
#include <optional>
#include <ostream>
#include <sstream>

#include "host/base/host_error.h"
#include "host/base/text_file.h"
#include "host/base/text_values.h"
#include "host/cli/commands.h"
#include "host/designs/json_fields.h"
#include "host/designs/design_files.h"
#include "host/outputs/output_file.h"
#include "host/outputs/output_set.h"
#include "host/outputs/render.h"
#include "host/splay_requests/splay_job.h"
#include "host/splay_requests/splay_json.h"
#include "splay/auto_splay.h"

namespace ksrhost {

namespace {

using Json = nlohmann::ordered_json;

// "A:B": two finite numbers in any order.
std::pair<double, double> parsePair(const std::string& text, const std::string& option, const char* shape) {
    // Implements the design splay subcommand. readInput checks which audience form was given and
    // builds a SplayJob holding the request, the design and the zone names. runSplay checks that
    // request and reserves every output file. It runs ksr::autoSplay once, writes the proposal and
    // the optional report and picture data, renders the picture, then commits all outputs together
    // and prints a summary. Here only the first colon splits the text, so "10:20:30" hands "20:30"
    // to parseNumber as the second value.
    const size_t colon = text.find(':');
    if (colon == std::string::npos) throw HostError(option + ": expected " + shape + ", got '" + text + "'");
    return {parseNumber(text.substr(0, colon), option), parseNumber(text.substr(colon + 1), option)};
}

// "NEAR:FAR:ZNEAR:ZFAR" or with ":WEIGHT": four or five finite numbers.
ksr::SplayZone parseZone(const std::string& text) {
    // The loop splits on every colon. On the last part colon is npos, so colon - start is huge and
    // substr takes the rest of the text. For example, "5:40:0:2" gives 5, 40, 0 and 2, and the
    // weight is 0.0 because it was left out.
    std::vector<double> values;
    size_t start = 0;
    while (true) {
        const size_t colon = text.find(':', start);
        values.push_back(parseNumber(text.substr(start, colon - start), "--zone"));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    // The count is checked only after every part has been parsed, so a malformed number fails in
    // parseNumber before the shape error can be raised.
    if (values.size() != 4 && values.size() != 5) {
        throw HostError("--zone: expected NEAR:FAR:ZNEAR:ZFAR[:WEIGHT] in metres, got '" + text + "'");
    }
    return {values[0], values[1], values[2], values[3], values.size() == 5 ? values[4] : 0.0};
}

SplayJob readInput(const SplayOptions& options) {
    // Each non-empty form adds 1 to the count, so exactly one of --audience, --zone or --scene
    // must be present.
    const int audienceForms = !options.audience.empty() + !options.zones.empty() + !options.scene.empty();
    if (audienceForms == 0) throw HostError("give the audience with --audience, --zone or --scene");
    if (audienceForms > 1) throw HostError("--audience, --zone and --scene: give the audience in one of these forms");
    if (!options.floor.empty() && options.audience.empty()) {
        throw HostError("--floor: goes with --audience; a zone gives its own floor heights");
    }
    // --scene and --array must both be given or both be left out.
    if (options.scene.empty() != options.array.empty()) {
        throw HostError(options.scene.empty() ? "--array: names an array of a --scene"
                                              : "--scene: name the array to splay with --array");
    }
    // Design and trim are required only without a scene. With a scene, the two booleans passed to
    // takeSceneAudience tell it which of them came from the command line.
    if (options.scene.empty() && options.design.empty()) throw HostError("design is required");
    if (options.scene.empty() && options.trim.empty()) throw HostError("--trim is required");

    SplayJob input;
    ksr::SplayRequest& request = input.request;
    // These three options are always parsed, so their strings must hold a number even when the
    // user left them at their defaults.
    request.earHeight = parseNumber(options.earHeight, "--ear-height");
    request.slope = parseNumber(options.slope, "--slope");
    request.maxStep = parseNumber(options.maxStep, "--max-step");
    request.allowZeroSplay = options.allowZero;
    request.shadeGains = options.shade;
    // request.trim is set only when --trim was given.
    if (!options.trim.empty()) request.trim = parseNumber(options.trim, "--trim");
    if (!options.design.empty()) {
        input.design = readDesignFile(options.design);
        input.designSource = options.design;
        // designName keeps only the file name, with no directory.
        input.designName = std::filesystem::path(options.design).filename().string();
    }

    if (!options.audience.empty()) {
        std::tie(request.near, request.far) = parsePair(options.audience, "--audience", "NEAR:FAR in metres");
        if (!options.floor.empty()) {
            std::tie(request.floorNear, request.floorFar) =
                parsePair(options.floor, "--floor", "ZNEAR:ZFAR in metres");
        }
    }
    for (size_t z = 0; z < options.zones.size(); ++z) {
        request.zones.push_back(parseZone(options.zones[z]));
        // Zone names are one-based ("zone 1", "zone 2"). runSplay compares each name with this
        // pattern to decide whether to print it.
        input.zoneNames.push_back("zone " + std::to_string(z + 1));
    }
    // The scene is handled last, so takeSceneAudience sees the design and trim already taken from
    // the options.
    if (!options.scene.empty()) {
        const Scene scene = parseSceneJson(readTextFile(options.scene, "scene file"), options.scene);
        takeSceneAudience(input, scene, options.scene, options.array, !options.design.empty(), !options.trim.empty());
    }
    return input;
}

void writeJson(OutputFile& file, const Json& json) {
    file.stream() << jsonText(json) << "\n";
    // finish completes the file's content; the file replaces its destination only later, in
    // commitTogether.
    file.finish();
}

std::string anglesText(const ksr::WorkingDesign& design) {
    std::ostringstream text;
    text << "grid " << tidy(design.gridElevation) << ", splays";
    // Box 0 is skipped and the grid elevation is printed in its place. A 4-box design therefore
    // prints the grid followed by three splays.
    for (int32_t k = 1; k < design.boxCount; ++k) text << " " << tidy(design.boxes[k].differenceAngle);
    return text.str();
}

}  // namespace

CLI::App* addSplayCommand(CLI::App& design, SplayOptions& options) {
    CLI::App* command = design.add_subcommand(
        "splay",
        "Propose the grid elevation and splay angles of a design for an audience line, under the rigging rules: "
        "writes the design, and on request a report of its evenness against the input design and two baselines, "
        "and a picture (render_splay.py, Python 3 with matplotlib)");
    command->add_option("design", options.design,
                        "The design, JSON or .velt: box types, gains, box count (with --scene: the scene array's "
                        "design when left out)");
    command->add_option("--trim", options.trim,
                        "Height of the array's top rigging point above the floor datum, m (with --scene: the scene "
                        "array's height when left out)");
    command->add_option("--audience", options.audience,
                        "One zone: horizontal distances NEAR:FAR of the audience's edges from the array, m");
    command->add_option("--floor", options.floor, "Floor heights ZNEAR:ZFAR at the audience's edges, m (default 0:0)");
    command->add_option("--zone", options.zones,
                        "A straight run of seats NEAR:FAR:ZNEAR:ZFAR[:WEIGHT]: distances from the array's plumb "
                        "line and floor heights at each end, m; WEIGHT its share (default its length); 1 to 8 of "
                        "them");
    command->add_option("--scene", options.scene,
                        "A scene file: the zones are its audience areas cut by the vertical plane through the aim "
                        "of --array");
    command->add_option("--array", options.array, "The scene's array to splay, by name");
    command->add_flag("--shade", options.shade,
                      "Also choose each box's gain (0 to -12 dB in 0.5 dB steps), at most 1.5 dB below the "
                      "unshaded mean level and never less even");
    command->add_option("--ear-height", options.earHeight, "Ears above the floor, m")->capture_default_str();
    command->add_option("--slope", options.slope, "Target level change per doubling of distance, dB (0 to -3)")
        ->capture_default_str();
    command->add_flag("--allow-zero", options.allowZero, "Allow 0 degree splays below the top box");
    command->add_option("--max-step", options.maxStep, "Largest change between neighbouring splays, degrees")
        ->capture_default_str();
    command->add_option("-o,--output", options.output, "The proposed design, JSON")->required();
    command->add_option("--report", options.report, "The figures of all four designs, JSON");
    command->add_option("--png", options.png, "The side view and the level against distance per octave, PNG");
    return command;
}

void runSplay(const SplayOptions& options, std::ostream& out) {
    const SplayJob input = readInput(options);
    const HostDesign& given = input.design;
    const ksr::SplayRequest& request = input.request;
    // The request is checked before any output file is reserved or written, so a bad request
    // leaves every file untouched.
    if (const std::optional<std::string> problem = ksr::checkSplayRequest(given.working, request)) {
        throw HostError(*problem);
    }
    FileSet files;
    files.input(options.design, "the design file");
    files.input(options.scene, "the scene file (--scene)");
    files.output(options.output, "-o");
    files.output(options.report, "--report");
    files.output(options.png, "--png");
    // The picture's data file is registered as an output so that it cannot clash with any other
    // file.
    if (!options.png.empty()) files.output(options.png + ".data.json", "--png's data file");
    files.requireNoClash();
    // Every output is reserved before the work starts, so that a bad path
    // fails at once; each replaces its predecessor only when all are written.
    OutputFile designFile(options.output, "-o", out);
    std::optional<OutputFile> reportFile;
    if (!options.report.empty()) reportFile.emplace(options.report, "--report", out);
    std::optional<OutputFile> picture, pictureData;
    if (!options.png.empty()) {
        picture.emplace(options.png, "--png", out, ".png");
        // What the renderer reads: a temporary file beside the picture, never
        // kept.
        pictureData.emplace(options.png + ".data.json", "--png", out, ".json");
    }

    // The costly step runs only after every output path has been reserved.
    const ksr::SplayResult result = ksr::autoSplay(given.working, request);

    const Json design = proposalJson(input, result);
    writeJson(designFile, design);
    if (reportFile) writeJson(*reportFile, reportJson(input, result));
    if (picture) {
        writeJson(*pictureData, pictureJson(input, result));
        // The renderer reads the data file's temporary path and draws into the picture's temporary
        // path, so the PNG appears only at commit.
        renderSplayPicture(pictureData->temporaryPath(), picture->temporaryPath());
    }
    // pictureData is not in the commit list, so its temporary file never replaces a real one.
    // Outputs that were not requested are passed as null.
    commitTogether({&designFile, reportFile ? &*reportFile : nullptr, picture ? &*picture : nullptr});

    const double constant = result.constantCurvature.figures.summary;
    // Figures as a user reads them: 0.1 dB, whole per cents; the work's
    // seconds to 0.01 s.
    out << std::fixed << std::setprecision(1);
    out << "Proposal:            " << anglesText(result.proposal.design) << "\n";
    out << "Summary (dB):        proposal " << result.proposal.figures.summary << ", input "
        << result.input.figures.summary << ", constant curvature " << constant << " ("
        << anglesText(result.constantCurvature.design) << "), equal share " << result.equalShare.figures.summary
        << "\n";
    out << "Mean level 1-8 kHz:  proposal " << result.proposal.figures.meanLevel1to8k << " dB, constant curvature "
        << result.constantCurvature.figures.meanLevel1to8k << " dB\n";
    // The loop is bounded by both sizes, so it stops at whichever of the zone names or the
    // proposal's zones runs out first.
    for (size_t z = 0; z < input.zoneNames.size() && z < result.proposal.zones.size(); ++z) {
        const ksr::ZoneFigures& zone = result.proposal.zones[z];
        const std::string number = std::to_string(z + 1);
        const std::string& name = input.zoneNames[z];
        // The name is shown in brackets only when it differs from the default. A zone 2 named
        // "balcony" prints "Zone 2 (balcony)". The offset is printed with its sign.
        out << "Zone " << number << (name == "zone " + number ? std::string() : " (" + name + ")") << ": evenness " << zone.summary << " dB, "
            << std::showpos << zone.offset << std::noshowpos << " dB against the target, "
            << std::setprecision(0) << 100.0 * zone.shareWithin3dB << std::setprecision(1) << " % within 3 dB\n";
    }
    if (request.shadeGains) {
        // The mean-level change is shaded minus unshaded, printed with its sign; for example, a
        // change of -0.3 prints "-0.3 dB".
        out << "Shading:             evenness " << result.unshaded.figures.summary << " dB unshaded, "
            << result.proposal.figures.summary << " dB shaded; mean level " << std::showpos
            << result.proposal.figures.meanLevel1to8k - result.unshaded.figures.meanLevel1to8k << std::noshowpos
            << " dB; gains";
        // Gains cover every box starting from box 0, unlike the splays in anglesText.
        for (int32_t k = 0; k < result.proposal.design.boxCount; ++k) out << " " << tidy(result.proposal.design.boxes[k].gain);
        out << "\n";
    }
    out << "Work:                " << result.evaluations << " designs evaluated in " << std::setprecision(2)
        << result.seconds << std::setprecision(1) << " s\n";
    // Each statement that was not reached is printed on its own line.
    for (const std::string& statement : result.unreached) out << "Not reached:         " << statement << "\n";
    out << "Wrote                " << options.output << "\n";
    if (reportFile) out << "Wrote                " << options.report << "\n";
    if (picture) out << "Drew                 " << options.png << "\n";
}

}  // namespace ksrhost
