/*
 * Builds a HostDesign from JSON text, writes one back as JSON, and converts one to the setup
 * record. parseDesignJson starts from the default design, so anything the file leaves out keeps
 * its default. It then checks each top-level field and each listed box, throwing at the first
 * problem with the field named. A box angle may be given as a difference angle, an absolute
 * elevation or both; a running elevation of the box above converts between them. The stored
 * elevations are always recomputed from the difference angles, and designToJson and toSetupRecord
 * both read them.
 */
#include "host/designs/host_design.h"

#include <cmath>
#include <optional>
#include <set>

#include "design/design_rules.h"
#include "host/base/host_error.h"
#include "host/designs/json_fields.h"
#include "model/catalogue.h"

namespace ksrhost {

namespace {

using nlohmann::json;

// Angles beyond a half turn and gains beyond 100 dB are typing errors, not
// designs; they are refused rather than wrapped or clamped.
constexpr double kAngleLimit = 180.0;
// This bounds only the magnitude; the dialog's finer gain range is checked by the departures
// review, not here.
constexpr double kGainLimit = 100.0;
// Two spellings of one angle (difference and elevation) agree within this.
constexpr double kAngleAgreement = 1e-3;

// name and description are accepted and type-checked but not stored in HostDesign.
const std::set<std::string> kDesignFields = {"boxCount", "gridElevation", "groundStacked", "hostValue",
                                             "boxes",    "name",          "description"};
const std::set<std::string> kBoxFields = {"type", "differenceAngle", "elevation", "gain"};

}  // namespace

HostDesign defaultHostDesign() {
    HostDesign design;
    // Every slot is reset, so parseDesignJson can fill only the listed boxes and leave the rest at
    // the default.
    for (ksr::DesignBox& box : design.working.boxes) box = {ksr::kDefaultBoxType, 0.0f, 0.0f};
    design.working.boxCount = ksr::kMinBoxes;
    // Elevations are derived at once, so the default design is consistent before anything reads
    // it.
    ksr::recomputeElevations(design.working);
    return design;
}

HostDesign parseDesignJson(std::string_view text, const std::string& source) {
    const json root = parseJsonText(text, source);
    const JsonFields reader(source);
    if (!root.is_object()) reader.fail("(top level)", "expected a JSON object, got " + std::string(root.type_name()));
    // A file without "boxes" but with a scene key is named as a scene file; this check runs before
    // onlyKnownFields, which would otherwise report only an unknown field.
    if (!root.contains("boxes") && (root.contains("arrays") || root.contains("audience") || root.contains("air"))) {
        throw HostError(source + ": this is a scene file (it has \"" +
                        (root.contains("arrays") ? "arrays" : root.contains("audience") ? "audience" : "air") +
                        "\"), where a design was expected; give one of its designs");
    }
    reader.onlyKnownFields(root, kDesignFields, "");

    HostDesign design = defaultHostDesign();
    ksr::WorkingDesign& w = design.working;

    const std::optional<json> boxes = member(root, "boxes");
    // fail never returns, so the dereferences after it never see an empty optional.
    if (!boxes) reader.fail("boxes", "missing (the list of boxes, top to bottom)");
    if (!boxes->is_array()) reader.fail("boxes", "expected a list of boxes, got " + std::string(boxes->type_name()));
    const int64_t listed = static_cast<int64_t>(boxes->size());
    // This is checked before the loop below indexes w.boxes for every listed entry.
    if (listed > ksr::kMaxBoxes) reader.fail("boxes", std::to_string(listed) + " boxes listed, at most 16 are allowed");

    // With boxCount given, the list may be longer (a departure later) but not shorter; without it,
    // the list length is the count, so 3 listed boxes fail and 14 listed give 14.
    if (const auto count = member(root, "boxCount")) {
        w.boxCount = static_cast<int32_t>(reader.integer(*count, "boxCount", ksr::kMinBoxes, ksr::kMaxBoxes));
    } else {
        if (listed < ksr::kMinBoxes) reader.fail("boxes", std::to_string(listed) + " boxes listed, an array has 4..16");
        w.boxCount = static_cast<int32_t>(listed);
    }
    if (listed < w.boxCount) {
        reader.fail("boxes", std::to_string(listed) + " boxes listed, fewer than boxCount " + std::to_string(w.boxCount));
    }
    if (const auto grid = member(root, "gridElevation")) {
        // The grid is read before the boxes because box 0's elevation is taken relative to it.
        w.gridElevation = static_cast<float>(reader.number(*grid, "gridElevation", kAngleLimit));
    }
    if (const auto stacked = member(root, "groundStacked")) {
        // Accepts true or false as well as 0 or 1.
        w.groundStacked = stacked->is_boolean() ? (stacked->get<bool>() ? 1 : 0)
                                                : static_cast<int32_t>(reader.integer(*stacked, "groundStacked", 0, 1));
    }
    if (const auto host = member(root, "hostValue")) {
        design.hostValue = static_cast<int32_t>(reader.integer(*host, "hostValue", INT32_MIN, INT32_MAX));
    }
    for (const char* text : {"name", "description"}) {
        if (const auto value = member(root, text); value && !value->is_string()) reader.fail(text, "expected a text");
    }

    // This is the absolute elevation of the box above as the file gives it, starting at the grid
    // for box 0.
    double elevationAbove = w.gridElevation;
    for (int64_t i = 0; i < listed; ++i) {
        const std::string where = "boxes[" + std::to_string(i) + "]";
        const json& entry = (*boxes)[static_cast<size_t>(i)];
        if (!entry.is_object()) reader.fail(where, "expected an object with type, differenceAngle or elevation, gain");
        reader.onlyKnownFields(entry, kBoxFields, where);
        ksr::DesignBox& box = w.boxes[static_cast<size_t>(i)];

        const std::optional<json> type = member(entry, "type");
        if (!type) reader.fail(where + ".type", "missing (a box type 0..9)");
        // wholeNumberIn is used rather than integer so the message can say what a box type is; 4.0
        // is accepted as 4.
        const std::optional<int64_t> id = wholeNumberIn(*type, 0, ksr::kBoxTypeCount - 1);
        if (!id) reader.fail(where + ".type", type->dump() + " is not a box type (0..9)");
        box.type = static_cast<int32_t>(*id);

        if (const auto gain = member(entry, "gain")) {
            box.gain = static_cast<float>(reader.number(*gain, where + ".gain", kGainLimit));
        }

        const std::optional<json> difference = member(entry, "differenceAngle");
        const std::optional<json> elevation = member(entry, "elevation");
        if (!difference && !elevation) reader.fail(where, "needs a differenceAngle or an elevation");
        // The difference angle is the design's own quantity; an elevation
        // given beside it only has to agree.
        double angle = 0.0;
        if (difference) angle = reader.number(*difference, where + ".differenceAngle", kAngleLimit);
        if (elevation) {
            const double e = reader.number(*elevation, where + ".elevation", kAngleLimit);
            if (!difference) {
                // For example, with the box above at -2 and an elevation of 3, the angle is 5.
                angle = e - elevationAbove;
            } else if (std::fabs(angle - (e - elevationAbove)) > kAngleAgreement) {
                // When both are given they must agree within kAngleAgreement: differenceAngle 5
                // with elevation 3.0005 under a box at -2 passes.
                reader.fail(where, "differenceAngle " + difference->dump() + " and elevation " + elevation->dump() +
                                       " disagree (the box above is at " + shortNumber(tidy(elevationAbove)) + ")");
            }
            // The file's own elevation becomes the reference for the next box, so small
            // disagreements do not add up down the array.
            elevationAbove = e;
        } else {
            // Without an elevation, the running elevation moves by the difference angle.
            elevationAbove += angle;
        }
        // Each value lies within ±180, but their difference can reach 360: an elevation of 170
        // under a box at -170 gives 340 and is refused here.
        if (std::fabs(angle) > kAngleLimit) {
            reader.fail(where + ".elevation", "the step from the box above is " + shortNumber(tidy(angle)) +
                                                  " degrees, outside -180..180");
        }
        box.differenceAngle = static_cast<float>(angle);
    }
    // Kept so that reviewDesign can report listed boxes beyond boxCount.
    design.listedBoxes = static_cast<int32_t>(listed);
    // The stored elevations come from the difference angles, not from the elevation values in the
    // file.
    ksr::recomputeElevations(w);
    return design;
}

nlohmann::ordered_json designToJson(const HostDesign& design, int listedBoxes) {
    const ksr::WorkingDesign& w = design.working;
    nlohmann::ordered_json out;
    out["boxCount"] = w.boxCount;
    out["gridElevation"] = jsonNumber(w.gridElevation);
    out["groundStacked"] = w.groundStacked;
    out["hostValue"] = design.hostValue;
    nlohmann::ordered_json boxes = nlohmann::ordered_json::array();
    // The bound is also capped at kMaxBoxes, so a larger listedBoxes cannot index past the box
    // array.
    for (int i = 0; i < listedBoxes && i < ksr::kMaxBoxes; ++i) {
        const ksr::DesignBox& box = w.boxes[static_cast<size_t>(i)];
        nlohmann::ordered_json entry;
        entry["type"] = box.type;
        entry["differenceAngle"] = jsonNumber(box.differenceAngle);
        entry["gain"] = jsonNumber(box.gain);
        // The recomputed elevation is written, so it follows from the differenceAngles above it.
        entry["elevation"] = jsonNumber(w.elevations[static_cast<size_t>(i)]);
        boxes.push_back(entry);
    }
    out["boxes"] = boxes;
    return out;
}

SetupRecord toSetupRecord(const HostDesign& design) {
    const ksr::WorkingDesign& w = design.working;
    // Value-initialised, so every field not set below is zero.
    SetupRecord record{};
    record.version = KSR_SETUP_V52;
    record.boxCount = w.boxCount;
    record.gridElevation = w.gridElevation;
    record.hostValue = design.hostValue;
    // All slots are copied, not only the first boxCount.
    for (size_t i = 0; i < w.boxes.size(); ++i) {
        record.boxes[i].boxType = w.boxes[i].type;
        record.boxes[i].boxElevation = w.elevations[i];
        // The sign is flipped, so a dialog gain of -3 becomes 3 in the record.
        record.boxes[i].boxGain = 0.0f - w.boxes[i].gain;  // the record's sign; no -0
    }
    record.groundStacked = w.groundStacked;
    return record;
}

}  // namespace ksrhost
