// ksrhost design splay: auto-splay on a design for an audience (portable
// core, no export of the module). Writes the proposed design, a report with
// the figures of the proposal, the input design and both baselines, and a
// picture drawn by render_splay.py (Python 3 with matplotlib).

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <optional>
#include <ostream>
#include <sstream>

#include "band_sums.h"
#include "commands.h"
#include "design/auto_splay.h"
#include "host_error.h"
#include "output_file.h"
#include "model/band_average.h"
#include "scene_cut.h"
#include "text_values.h"

#if defined(_WIN32)
#include "platform/windows_header.h"

#include <process.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace ksrhost {

namespace {

using Json = nlohmann::ordered_json;

// Octaves of the picture: three third-octave bands each, centre band given.
constexpr int kOctaveCentreBands[] = {2, 5, 8, 11, 14, 17, 20};

// "A:B": two finite numbers in any order.
std::pair<double, double> parsePair(const std::string& text, const std::string& option, const char* shape) {
    // Splits at the first colon only; with none, the error names the option and the expected
    // shape. Each half goes through parseNumber under the option's name, so its messages point at
    // the right flag.
    const size_t colon = text.find(':');
    if (colon == std::string::npos) throw HostError(option + ": expected " + shape + ", got '" + text + "'");
    return {parseNumber(text.substr(0, colon), option), parseNumber(text.substr(colon + 1), option)};
}

// "NEAR:FAR:ZNEAR:ZFAR" or with ":WEIGHT": four or five finite numbers.
ksr::SplayZone parseZone(const std::string& text) {
    // Splits on every colon: for the last piece find gives npos, and substr clamps the length to
    // the rest of the text. Every piece is parsed before the count is checked, so a bad number is
    // reported ahead of a wrong count; '4:20:0:0' gives four values and a weight of 0.0.
    std::vector<double> values;
    size_t start = 0;
    while (true) {
        const size_t colon = text.find(':', start);
        values.push_back(parseNumber(text.substr(start, colon - start), "--zone"));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (values.size() != 4 && values.size() != 5) {
        throw HostError("--zone: expected NEAR:FAR:ZNEAR:ZFAR[:WEIGHT] in metres, got '" + text + "'");
    }
    // An absent weight is stored as 0.0; requestJson reports each zone's weight through
    // ksr::zoneWeight rather than this field.
    return {values[0], values[1], values[2], values[3], values.size() == 5 ? values[4] : 0.0};
}

// What a splay runs on: the design, the request and a name for each zone.
struct SplayInput {
    // Copied from the scene's array when no design file is given, otherwise read from the file.
    HostDesign design;
    std::string designSource;  // the design file as given, or the scene's array
    std::string designName;    // the design file's name, or the scene's array
    ksr::SplayRequest request;
    std::vector<std::string> zoneNames;  // empty for the one-zone form
};

// Returns a reference into scene, so the scene must outlive its use; readInput copies what it
// needs inside the block that holds the scene. Names are collected along the way so that the error
// can list every array the scene has.
const SceneArray& sceneArray(const Scene& scene, const SplayOptions& options) {
    std::string names;
    for (const SceneArray& array : scene.arrays) {
        if (array.name == options.array) return array;
        names += (names.empty() ? "" : ", ") + array.name;
    }
    throw HostError("--array: the scene '" + options.scene + "' has no array '" + options.array + "' (it has " +
                    names + ")");
}

SplayInput readInput(const SplayOptions& options) {
    // Each non-empty form counts one, so exactly one of --audience, --zone and --scene must be
    // given.
    const int audienceForms = !options.audience.empty() + !options.zones.empty() + !options.scene.empty();
    if (audienceForms == 0) throw HostError("give the audience with --audience, --zone or --scene");
    if (audienceForms > 1) throw HostError("--audience, --zone and --scene: give the audience in one of these forms");
    if (!options.floor.empty() && options.audience.empty()) {
        throw HostError("--floor: goes with --audience; a zone gives its own floor heights");
    }
    // --scene and --array come as a pair; the message names whichever one is missing.
    if (options.scene.empty() != options.array.empty()) {
        throw HostError(options.scene.empty() ? "--array: names an array of a --scene"
                                              : "--scene: name the array to splay with --array");
    }
    // Without a scene nothing else can supply the design or the trim, so both are required here;
    // with a scene, both fall back to the scene's array further down.
    if (options.scene.empty() && options.design.empty()) throw HostError("design is required");
    if (options.scene.empty() && options.trim.empty()) throw HostError("--trim is required");

    SplayInput input;
    ksr::SplayRequest& request = input.request;
    // Ear height is parsed before the scene is cut, because the cut needs it.
    request.earHeight = parseNumber(options.earHeight, "--ear-height");
    request.slope = parseNumber(options.slope, "--slope");
    request.maxStep = parseNumber(options.maxStep, "--max-step");
    request.allowZeroSplay = options.allowZero;
    request.shadeGains = options.shade;
    // An explicit --trim wins over the scene array's height, which is used only when this option
    // is empty.
    if (!options.trim.empty()) request.trim = parseNumber(options.trim, "--trim");
    if (!options.design.empty()) {
        // Likewise, an explicit design file wins over the scene array's design.
        input.design = readDesignFile(options.design);
        input.designSource = options.design;
        input.designName = std::filesystem::path(options.design).filename().string();
    }

    if (!options.audience.empty()) {
        std::tie(request.near, request.far) = parsePair(options.audience, "--audience", "NEAR:FAR in metres");
        if (!options.floor.empty()) {
            std::tie(request.floorNear, request.floorFar) =
                parsePair(options.floor, "--floor", "ZNEAR:ZFAR in metres");
        }
    }
    // Default names are 'zone 1', 'zone 2' and so on; runSplay leaves such names out of its zone
    // lines.
    for (size_t z = 0; z < options.zones.size(); ++z) {
        request.zones.push_back(parseZone(options.zones[z]));
        input.zoneNames.push_back("zone " + std::to_string(z + 1));
    }
    if (!options.scene.empty()) {
        const Scene scene = parseSceneJson(readTextFile(options.scene, "scene file"), options.scene);
        const SceneArray& array = sceneArray(scene, options);
        if (options.design.empty()) {
            input.design = array.design;
            input.designSource = input.designName = array.name;
        }
        // The trim defaults to the third coordinate of the array's position.
        if (options.trim.empty()) request.trim = array.placement.position[2];
        // The areas are cut along the array's first two position coordinates and its first angle,
        // with ears at earHeight. Each cut piece becomes a zone with its own name.
        const std::vector<CutZone> cut = cutAudience(scene.areas, array.placement.position[0],
                                                     array.placement.position[1], array.placement.angles[0],
                                                     request.earHeight);
        if (cut.empty()) {
            throw HostError("--scene: no audience area of '" + options.scene + "' lies in front of the array '" +
                            options.array + "' along its aim");
        }
        for (const CutZone& zone : cut) {
            request.zones.push_back(zone.zone);
            input.zoneNames.push_back(zone.name);
        }
    }
    return input;
}

std::string frequencyLabel(int band) {
    // Frequencies from 1000 Hz up print in kilohertz in the stream's default format, so a centre
    // of 1250 would read '1.25k' and one of 500 would read '500'.
    const double f = nominalCentreFrequency(band);
    std::ostringstream text;
    if (f >= 1000.0) {
        text << f / 1000.0 << "k";
    } else {
        text << f;
    }
    return text.str();
}

const char* bandGroup(int band) {
    // The optimised range is tested first, so it takes precedence over the two reported groups
    // wherever they would overlap.
    if (band >= ksr::kFirstOptimisedBand && band <= ksr::kLastOptimisedBand) return "optimised";
    if (band >= 8 && band <= 10) return "reported 500-800 Hz";
    if (band >= 2 && band <= 7) return "reported 125-400 Hz";
    return "outside";
}

Json anglesJson(const ksr::WorkingDesign& design) {
    // Includes box 0's angle, unlike anglesText, which starts at box 1.
    Json angles = Json::array();
    for (int32_t k = 0; k < design.boxCount; ++k) angles.push_back(jsonNumber(design.boxes[k].differenceAngle));
    return angles;
}

Json zoneFiguresJson(const ksr::ZoneFigures& figures) {
    // ordered_json keeps the keys in this insertion order in the output.
    Json out;
    out["summary"] = jsonNumber(figures.summary);
    out["offset"] = jsonNumber(figures.offset);
    out["fittedSlope"] = jsonNumber(figures.fittedSlope);
    out["spread90to10"] = jsonNumber(figures.spread90to10);
    out["shareWithin3dB"] = jsonNumber(figures.shareWithin3dB);
    out["meanLevel1to8k"] = jsonNumber(figures.meanLevel1to8k);
    return out;
}

Json candidateJson(const ksr::SplayCandidate& candidate) {
    Json out;
    out["gridElevation"] = jsonNumber(candidate.design.gridElevation);
    out["differenceAngles"] = anglesJson(candidate.design);
    Json gains = Json::array();
    // One gain per box up to boxCount, the same count as differenceAngles.
    for (int32_t k = 0; k < candidate.design.boxCount; ++k) gains.push_back(jsonNumber(candidate.design.boxes[k].gain));
    out["gains"] = gains;
    out["summary"] = jsonNumber(candidate.figures.summary);
    out["meanLevel1to8k"] = jsonNumber(candidate.figures.meanLevel1to8k);
    out["allZones"] = zoneFiguresJson(candidate.allZones);
    Json zones = Json::array();
    for (const ksr::ZoneFigures& zone : candidate.zones) zones.push_back(zoneFiguresJson(zone));
    out["zones"] = zones;
    Json bands = Json::array();
    // Covers every band 1..kBands, indexed band - 1, each with its group label so that a reader
    // can tell the optimised bands from the reported ones.
    for (int band = 1; band <= kBands; ++band) {
        const ksr::BandFigures& f = candidate.figures.band[static_cast<size_t>(band - 1)];
        Json entry;
        entry["band"] = band;
        entry["frequency"] = frequencyLabel(band);
        entry["group"] = bandGroup(band);
        entry["mean"] = jsonNumber(f.mean);
        entry["deviation"] = jsonNumber(f.deviation);
        entry["spread90to10"] = jsonNumber(f.spread90to10);
        entry["range"] = jsonNumber(f.range);
        entry["fittedSlope"] = jsonNumber(f.fittedSlope);
        entry["shareWithin3dB"] = jsonNumber(f.shareWithin3dB);
        bands.push_back(entry);
    }
    out["bands"] = bands;
    return out;
}

// Octave levels along the audience: the power sum of each octave's three
// bands, per receiver.
Json octaveCurves(const ksr::SplayCandidate& candidate) {
    Json curves;
    for (const int centre : kOctaveCentreBands) {
        Json levels = Json::array();
        for (const auto& row : candidate.level) {
            double power = 0.0;
            // Three bands per octave: centre 2 sums bands 1 to 3, at indices 0 to 2. Powers add,
            // so three bands at 90 dB give 90 + 10 log10(3), about 94.8 dB.
            for (int band = centre - 1; band <= centre + 1; ++band) {
                power += std::pow(10.0, row[static_cast<size_t>(band - 1)] / 10.0);
            }
            // A zero sum would make log10 give minus infinity, so kSilentLevel is written instead.
            levels.push_back(jsonNumber(power > 0.0 ? 10.0 * std::log10(power) : ksr::kSilentLevel));
        }
        curves[frequencyLabel(centre)] = levels;
    }
    return curves;
}

Json posesJson(const ksr::WorkingDesign& design, double trim) {
    Json poses = Json::array();
    // One entry per pose that splayBoxPoses gives for the design hung at this trim.
    for (const ksr::SplayBoxPose& pose : ksr::splayBoxPoses(design, trim)) {
        poses.push_back({{"distance", jsonNumber(pose.distance)},
                         {"height", jsonNumber(pose.height)},
                         {"elevation", jsonNumber(pose.elevation)}});
    }
    return poses;
}

// The request; "zones" lists every zone with its name and the weight the
// objective takes (the one-zone form's line as "audience").
Json requestJson(const ksr::SplayRequest& request, const std::vector<std::string>& zoneNames) {
    Json out;
    out["trim"] = jsonNumber(request.trim);
    // splayZones gives a zone list for either form, so 'zones' is filled for the one-zone form
    // too.
    const std::vector<ksr::SplayZone> zones = ksr::splayZones(request);
    // The single-line fields appear only in the one-zone form.
    if (request.zones.empty()) {
        out["near"] = jsonNumber(request.near);
        out["far"] = jsonNumber(request.far);
        out["floorNear"] = jsonNumber(request.floorNear);
        out["floorFar"] = jsonNumber(request.floorFar);
    }
    out["earHeight"] = jsonNumber(request.earHeight);
    out["slope"] = jsonNumber(request.slope);
    out["allowZeroSplay"] = request.allowZeroSplay;
    out["maxStep"] = jsonNumber(request.maxStep);
    out["shadeGains"] = request.shadeGains;
    Json list = Json::array();
    for (size_t z = 0; z < zones.size(); ++z) {
        // zoneNames is empty in the one-zone form, so its single zone is named 'audience'.
        list.push_back({{"name", z < zoneNames.size() ? zoneNames[z] : std::string("audience")},
                        {"near", jsonNumber(zones[z].near)},
                        {"far", jsonNumber(zones[z].far)},
                        {"floorNear", jsonNumber(zones[z].floorNear)},
                        {"floorFar", jsonNumber(zones[z].floorFar)},
                        {"weight", jsonNumber(ksr::zoneWeight(zones[z]))}});
    }
    out["zones"] = list;
    return out;
}

// Collects the request, the work done and the candidates; a shaded run adds the unshaded one.
Json reportJson(const SplayInput& input, const ksr::SplayResult& result) {
    const ksr::SplayRequest& request = input.request;
    Json report;
    report["design"] = input.designSource;
    report["request"] = requestJson(request, input.zoneNames);
    report["receivers"] = result.proposal.distance.size();
    report["seconds"] = std::round(result.seconds * 1000.0) / 1000.0;
    report["evaluations"] = result.evaluations;
    report["cancelled"] = result.cancelled;
    report["unreached"] = result.unreached;
    const double constant = result.constantCurvature.figures.summary;
    // Rounded to three decimals, and null when the constant-curvature summary is not positive,
    // which also keeps the division away from zero.
    report["ratioToConstantCurvature"] =
        constant > 0.0 ? jsonNumber(std::round(result.proposal.figures.summary / constant * 1000.0) / 1000.0) : Json();
    report["proposal"] = candidateJson(result.proposal);
    report["input"] = candidateJson(result.input);
    report["constantCurvature"] = candidateJson(result.constantCurvature);
    report["equalShare"] = candidateJson(result.equalShare);
    // The unshaded candidate is reported only when shading was asked for.
    if (request.shadeGains) report["unshaded"] = candidateJson(result.unshaded);
    return report;
}

// What render_splay.py draws: the request, both arrays' boxes and the
// octave curves.
Json pictureJson(const SplayInput& input, const ksr::SplayResult& result) {
    const ksr::SplayRequest& request = input.request;
    Json picture;
    picture["request"] = requestJson(request, input.zoneNames);
    picture["distance"] = Json::array();
    for (const double d : result.proposal.distance) picture["distance"].push_back(jsonNumber(d));
    picture["zone"] = result.proposal.zone;
    Json zones = Json::array();
    for (const ksr::ZoneFigures& zone : result.proposal.zones) zones.push_back(zoneFiguresJson(zone));
    picture["zoneFigures"] = zones;
    // Only the proposal and the constant-curvature baseline are drawn; the input design and the
    // equal-share baseline are left out of the picture.
    const std::pair<const char*, const ksr::SplayCandidate*> shown[] = {
        {"proposal", &result.proposal}, {"constantCurvature", &result.constantCurvature}};
    for (const auto& [name, candidate] : shown) {
        Json entry;
        entry["summary"] = jsonNumber(candidate->figures.summary);
        // The gains array is taken from a full candidateJson of the candidate.
        entry["gains"] = candidateJson(*candidate)["gains"];
        entry["gridElevation"] = jsonNumber(candidate->design.gridElevation);
        entry["splays"] = anglesJson(candidate->design);
        entry["boxes"] = posesJson(candidate->design, request.trim);
        entry["octaves"] = octaveCurves(*candidate);
        picture[name] = entry;
    }
    return picture;
}

void writeJson(OutputFile& file, const Json& json) {
    // Indented by two, with a final newline, then finished; the file replaces its predecessor only
    // at commit in runSplay.
    file.stream() << json.dump(2) << "\n";
    file.finish();
}

// render_splay.py beside this program (an installed copy), else in the sources.
std::string rendererScript() {
#if defined(_WIN32)
    char self[MAX_PATH] = {};
    // The running program's own path, truncated if it is longer than MAX_PATH.
    GetModuleFileNameA(nullptr, self, sizeof self);
    const std::filesystem::path beside = std::filesystem::path(self).parent_path() / "render_splay.py";
#else
    std::error_code error;
    // With the error-code form, a failed read gives an empty path whose parent is also empty, so
    // the check then looks for render_splay.py in the working directory.
    const std::filesystem::path beside =
        std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "render_splay.py";
#endif
    if (std::filesystem::exists(beside)) return beside.string();
    // Otherwise the path given by KSRHOST_SPLAY_RENDERER_SOURCE is used, whether or not it exists;
    // a missing script surfaces as a failure in render.
    return KSRHOST_SPLAY_RENDERER_SOURCE;
}

void render(const std::string& data, const std::string& png) {
    const std::string script = rendererScript();
#if defined(_WIN32)
    // _P_WAIT blocks until python ends and returns its exit code, or -1 if it could not be
    // started.
    const intptr_t status = _spawnlp(_P_WAIT, "python", "python", script.c_str(), data.c_str(), png.c_str(), nullptr);
#else
    // The system's Python, where matplotlib comes from the distribution, as
    // for the map; else the first python3 on the path.
    const pid_t child = fork();
    if (child == 0) {
        // execl returns only on failure, so the path search runs only when /usr/bin/python3 cannot
        // be started.
        execl("/usr/bin/python3", "python3", script.c_str(), data.c_str(), png.c_str(), nullptr);
        execlp("python3", "python3", script.c_str(), data.c_str(), png.c_str(), nullptr);
        // The child exits with 127 when neither interpreter starts; _exit leaves the parent's
        // buffered output and exit handlers alone.
        _exit(127);
    }
    int wait = 0;
    // The status is -1 when fork or waitpid fails or the child did not exit normally, for example
    // when killed by a signal; otherwise it is the child's exit code.
    const int status = child > 0 && waitpid(child, &wait, 0) == child && WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
#endif
    // Any non-zero status counts as failure, and the message names the script that was run.
    if (status != 0) {
        throw FileError("--png: drawing with " + script + " failed (it needs Python 3 with matplotlib)");
    }
}

std::string anglesText(const ksr::WorkingDesign& design) {
    std::ostringstream text;
    text << "grid " << tidy(design.gridElevation) << ", splays";
    // Box 0's difference angle is skipped: six boxes list five splays, as in 'grid -3, splays -2
    // -2 -2 -2 -5'.
    for (int32_t k = 1; k < design.boxCount; ++k) text << " " << tidy(design.boxes[k].differenceAngle);
    return text.str();
}

}  // namespace

CLI::App* addSplayCommand(CLI::App& design, SplayOptions& options) {
    // Only -o is required by the parser; the rules that depend on combinations of options are
    // checked in readInput.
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
    // capture_default_str shows the option's current value as its default in the help.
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
    const SplayInput input = readInput(options);
    const HostDesign& given = input.design;
    const ksr::SplayRequest& request = input.request;
    // The request is checked against the given working design before any output file is reserved.
    if (const std::optional<std::string> problem = ksr::checkSplayRequest(given.working, request)) {
        throw HostError(*problem);
    }
    // Each pair among the three outputs is compared.
    requireDistinctFiles(options.output, "-o", options.report, "--report");
    requireDistinctFiles(options.output, "-o", options.png, "--png");
    requireDistinctFiles(options.report, "--report", options.png, "--png");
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

    // The one long step: everything before it fails fast, and nothing is committed until after it.
    const ksr::SplayResult result = ksr::autoSplay(given.working, request);

    // The proposal keeps everything of the given host design except its working design.
    HostDesign proposal = given;
    proposal.working = result.proposal.design;
    Json design = designToJson(proposal, proposal.working.boxCount);
    std::ostringstream name;
    // The name describes the one-zone form by its distances and the zone forms by their count,
    // singular for one.
    if (request.zones.empty()) {
        name << "Auto-splay of " << input.designName << " for an audience from " << tidy(request.near) << " m to "
             << tidy(request.far) << " m, rigged at " << tidy(request.trim) << " m";
    } else {
        name << "Auto-splay of " << input.designName << " for " << request.zones.size()
             << (request.zones.size() == 1 ? " zone" : " zones") << ", rigged at " << tidy(request.trim) << " m";
    }
    design["name"] = name.str();
    writeJson(designFile, design);
    if (reportFile) writeJson(*reportFile, reportJson(input, result));
    if (picture) {
        writeJson(*pictureData, pictureJson(input, result));
        // The renderer reads the data file's temporary path and draws into the picture's temporary
        // path; a failed drawing throws before any output is committed.
        render(pictureData->temporaryPath(), picture->temporaryPath());
    }
    // Commits come only after every write and the drawing have succeeded; pictureData is never
    // committed, so it is not kept.
    designFile.commit();
    if (reportFile) reportFile->commit();
    if (picture) picture->commit();

    const double constant = result.constantCurvature.figures.summary;
    // Two fixed decimals for every number printed below, including the seconds.
    out << std::fixed << std::setprecision(2);
    out << "Proposal:            " << anglesText(result.proposal.design) << "\n";
    out << "Summary (dB):        proposal " << result.proposal.figures.summary << ", input "
        << result.input.figures.summary << ", constant curvature " << constant << " ("
        << anglesText(result.constantCurvature.design) << "), equal share " << result.equalShare.figures.summary
        << "\n";
    out << "Mean level 1-8 kHz:  proposal " << result.proposal.figures.meanLevel1to8k << " dB, constant curvature "
        << result.constantCurvature.figures.meanLevel1to8k << " dB\n";
    // Bounded by both lists: in the one-zone form zoneNames is empty, so no zone lines are
    // printed.
    for (size_t z = 0; z < input.zoneNames.size() && z < result.proposal.zones.size(); ++z) {
        const ksr::ZoneFigures& zone = result.proposal.zones[z];
        const std::string number = std::to_string(z + 1);
        const std::string& name = input.zoneNames[z];
        // The name is added in parentheses only when it differs from the default 'zone N', as
        // scene zone names do. The offset gets a sign, and the share prints as a whole percent
        // before two decimals are restored.
        out << "Zone " << number << (name == "zone " + number ? std::string() : " (" + name + ")") << ": evenness " << zone.summary << " dB, "
            << std::showpos << zone.offset << std::noshowpos << " dB against the target, "
            << std::setprecision(0) << 100.0 * zone.shareWithin3dB << std::setprecision(2) << " % within 3 dB\n";
    }
    if (request.shadeGains) {
        // The mean-level change is shaded minus unshaded, printed with its sign; the gains follow
        // for every box up to boxCount.
        out << "Shading:             evenness " << result.unshaded.figures.summary << " dB unshaded, "
            << result.proposal.figures.summary << " dB shaded; mean level " << std::showpos
            << result.proposal.figures.meanLevel1to8k - result.unshaded.figures.meanLevel1to8k << std::noshowpos
            << " dB; gains";
        for (int32_t k = 0; k < result.proposal.design.boxCount; ++k) out << " " << tidy(result.proposal.design.boxes[k].gain);
        out << "\n";
    }
    out << "Work:                " << result.evaluations << " designs evaluated in " << result.seconds << " s\n";
    // One line per statement of what the search did not reach.
    for (const std::string& statement : result.unreached) out << "Not reached:         " << statement << "\n";
    out << "Wrote                " << options.output << "\n";
    if (reportFile) out << "Wrote                " << options.report << "\n";
    // Reached only when every output has been committed.
    if (picture) out << "Drew                 " << options.png << "\n";
}

}  // namespace ksrhost
