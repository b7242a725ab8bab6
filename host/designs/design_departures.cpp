/*
 * Compares a design as given with the same design after the design rules repair it, and turns each
 * difference into a Departure holding the field, the rule, both values and a message. reviewDesign
 * repairs a copy in stages: grid elevation and box 0's angle, then the stacking walk, then preset
 * unification, then gain rounding. It checks the copy after each stage, so each departure is
 * charged to the stage that made the change. Stacking is checked against the given design, while
 * presets are checked against a snapshot taken after stacking. warnDepartures and reportDepartures
 * print the sorted list and, with strict, refuse the design.
 */
#include "host/designs/design_departures.h"

#include <algorithm>
#include <iostream>
#include <sstream>

#include "design/design_rules.h"
#include "host/base/host_error.h"
#include "model/catalogue.h"

namespace ksrhost {

namespace {

// The value is tidied to a millionth before streaming, so float noise such as -3.2999999 prints as
// -3.3 in messages.
std::string number(double value) {
    std::ostringstream text;
    text << tidy(value);
    return text.str();
}

// For example, boxField(3, "gain") gives "boxes[3].gain", the spelling every per-box message
// starts with.
std::string boxField(int box, const char* field) { return "boxes[" + std::to_string(box) + "]." + field; }

// Collects departures in the order the stages find them; reviewDesign sorts them by box only at
// the end.
class DepartureList {
public:
    // why: what is wrong with the value; ruledText: what the rules make of
    // it, when that is more than the number.
    void add(int box, const char* field, const char* rule, double value, double ruled, const std::string& why,
             const std::string& ruledText = "") {
        // A negative box means the design as a whole, whose field is named alone, e.g.
        // "gridElevation" rather than "boxes[-1].gridElevation".
        const std::string where = box < 0 ? std::string(field) : boxField(box, field);
        // Both values are stored tidied; the message ends with ruledText when one is given (a type
        // described by name) and otherwise with the tidied ruled number.
        departures.push_back(Departure{box, field, rule, tidy(value), tidy(ruled),
                                       where + ": " + why + "; the rules make it " +
                                           (ruledText.empty() ? number(ruled) : ruledText)});
    }

    std::vector<Departure> departures;
};

const char* typeName(int32_t type) {
    // boxTypeTable is indexed only after isCatalogueId accepts the id, so an unknown type gets a
    // fixed phrase instead.
    return ksr::isCatalogueId(type) ? ksr::boxTypeTable[static_cast<size_t>(type)].name : "box of no known type";
}

const char* presetName(int32_t preset) {
    // An out-of-range preset gives an empty name, so describeBoxType then appends only a space.
    return preset >= 0 && preset < static_cast<int32_t>(ksr::presetNames.size())
               ? ksr::presetNames[static_cast<size_t>(preset)]
               : "";
}

// The type of the nearest line box at or above index, or kNoBoxAbove.
int32_t lastLineBoxAbove(const ksr::WorkingDesign& design, int32_t index) {
    // The scan starts at index itself, so when that box is not a single cabinet its own type is
    // returned.
    for (int32_t k = index; k >= 0; --k) {
        const int32_t type = design.boxes[static_cast<size_t>(k)].type;
        if (!ksr::isSingleCabinet(type)) return type;
    }
    return ksr::kNoBoxAbove;
}

void reviewStacking(const ksr::WorkingDesign& given, const ksr::WorkingDesign& stacked, DepartureList& list) {
    // Starts at 1 because box 0 has no box above to be judged against; its angle is handled in
    // reviewDesign.
    for (int32_t i = 1; i < given.boxCount; ++i) {
        const ksr::DesignBox& mine = given.boxes[static_cast<size_t>(i)];
        const ksr::DesignBox& ruled = stacked.boxes[static_cast<size_t>(i)];
        // above comes from the stacked design, not the given one, so each box is described against
        // the box above as the rules left it.
        const ksr::DesignBox& above = stacked.boxes[static_cast<size_t>(i - 1)];
        if (mine.type != ruled.type) {
            std::string why = describeBoxType(mine.type) + " may not hang below " + describeBoxType(above.type);
            // When the type may follow the box directly above and was still changed, the message
            // adds the nearest line box above the run of single cabinets, or kNoBoxAbove when
            // there is none.
            if (ksr::canFollow(mine.type, above.type)) {
                why += " in a run of single cabinets below " + describeBoxType(lastLineBoxAbove(stacked, i - 1));
            }
            list.add(i, "type", "stacking", mine.type, ruled.type, why, describeBoxType(ruled.type));
        }
        // Exact float comparison, so any change the walk made to range or step is reported with
        // the ruled angle.
        if (mine.differenceAngle != ruled.differenceAngle) {
            list.add(i, "differenceAngle", "splay", mine.differenceAngle, ruled.differenceAngle,
                     number(mine.differenceAngle) + " degrees is not a splay angle a " + typeName(ruled.type) +
                         " may take below a " + typeName(above.type));
        }
    }
}

void reviewPresets(const ksr::WorkingDesign& stacked, const ksr::WorkingDesign& unified, DepartureList& list) {
    for (int32_t i = 0; i < stacked.boxCount; ++i) {
        // mine is the type after stacking, so a box the stacking walk changed is not reported
        // again here unless unifyPresets changes it further.
        const int32_t mine = stacked.boxes[static_cast<size_t>(i)].type;
        const int32_t ruled = unified.boxes[static_cast<size_t>(i)].type;
        if (mine == ruled) continue;
        list.add(i, "type", "preset", mine, ruled,
                 describeBoxType(mine) + " differs from the preset of the array's first line box",
                 describeBoxType(ruled));
    }
}

}  // namespace

std::string describeBoxType(int32_t type) {
    // An id outside the catalogue is described by its number only, e.g. "type 42".
    if (!ksr::isCatalogueId(type)) return "type " + std::to_string(type);
    const ksr::BoxTypeEntry& entry = ksr::boxTypeTable[static_cast<size_t>(type)];
    std::string text = "type " + std::to_string(type) + " (" + entry.name;
    // Only line boxes get the preset name after the type name.
    if (ksr::isLineBox(type)) text += std::string(" ") + presetName(entry.preset);
    return text + ")";
}

DesignReview reviewDesign(const HostDesign& design) {
    const ksr::WorkingDesign& given = design.working;
    DepartureList list;
    // review.ruled starts as a copy of the design and is repaired in place through ruled; given
    // stays the original for every comparison.
    DesignReview review{{}, design};
    ksr::WorkingDesign& ruled = review.ruled.working;

    // Listed boxes beyond boxCount make one whole-design departure: 14 listed with boxCount 12
    // reports boxes[12] to boxes[13] as left out, with ruled value 12.
    if (design.listedBoxes > given.boxCount) {
        list.add(-1, "boxes", "box count", design.listedBoxes, given.boxCount,
                 std::to_string(design.listedBoxes) + " boxes listed but boxCount is " +
                     std::to_string(given.boxCount),
                 std::to_string(given.boxCount) + " boxes: boxes[" + std::to_string(given.boxCount) +
                     "] to boxes[" + std::to_string(design.listedBoxes - 1) + "] are left out");
    }
    // Any grid elevation that wholeGrid changes is reported as not a whole degree.
    ksr::wholeGrid(ruled);
    if (ruled.gridElevation != given.gridElevation) {
        list.add(-1, "gridElevation", "grid", given.gridElevation, ruled.gridElevation,
                 number(given.gridElevation) + " degrees is not a whole degree");
    }
    ksr::DesignBox& top = ruled.boxes[0];
    // Box 0's angle is zeroed before stacking runs, so that change is reported once, under "first
    // box", and the walk starts from a zero top angle.
    if (top.differenceAngle != 0.0f) {
        list.add(0, "differenceAngle", "first box", top.differenceAngle, 0.0,
                 "the first box hangs at the grid elevation (set gridElevation to tilt the array)");
        top.differenceAngle = 0.0f;
    }

    // The dialog's walk over all 16 boxes also fills the slots beyond
    // boxCount with types that may hang below the boxes above them.
    ksr::enforceStacking(ruled, ksr::ClampAngles::all);
    // Only boxes 1 to boxCount-1 are compared, so the slots beyond boxCount that the walk refills
    // are never reported.
    reviewStacking(given, ruled, list);
    // This snapshot sits between the two stages, so reviewPresets sees only the types that
    // unifyPresets changes.
    const ksr::WorkingDesign stacked = ruled;
    ksr::unifyPresets(ruled);
    reviewPresets(stacked, ruled, list);

    // Gains are checked only up to boxCount; slots beyond it keep the gain they had.
    for (int32_t i = 0; i < given.boxCount; ++i) {
        ksr::DesignBox& box = ruled.boxes[static_cast<size_t>(i)];
        const float gain = ksr::roundGain(box.gain);
        if (gain == box.gain) continue;
        // This only chooses the message: a gain within 0..kLowestGain, or exactly kMutedGain,
        // merely missed the step, while +3 or -50 is out of range; either way the ruled value is
        // roundGain's result.
        const bool inRange = box.gain <= 0.0f && (box.gain >= ksr::kLowestGain || box.gain == ksr::kMutedGain);
        list.add(i, "gain", "gain", box.gain, gain,
                 number(box.gain) + (inRange ? " dB is not on the dialog's 0.5 dB steps"
                                             : " dB is outside the dialog's range 0..-12 dB (or -99, muted)"));
        box.gain = gain;
    }
    // Elevations derive from the difference angles, so they are recomputed once every angle and
    // type has settled.
    ksr::recomputeElevations(ruled);
    // The ruled design keeps exactly boxCount boxes, so boxes that were left out are dropped when
    // it is written.
    review.ruled.listedBoxes = given.boxCount;

    // Box by box from the top, the design as a whole first.
    std::stable_sort(list.departures.begin(), list.departures.end(),
                     [](const Departure& a, const Departure& b) { return a.box < b.box; });
    // The stable sort above puts -1 (the whole design) first and keeps, within a box, the order
    // the stages found the departures.
    review.departures = std::move(list.departures);
    return review;
}

void warnDepartures(const DesignReview& review, const std::string& source) {
    // One line per departure and no summary, so an empty review prints nothing.
    for (const Departure& d : review.departures) {
        std::cerr << "ksrhost: warning: " << source << ": " << d.message << "\n";
    }
}

void reportDepartures(const HostDesign& design, const std::string& source, bool strict) {
    const DesignReview review = reviewDesign(design);
    warnDepartures(review, source);
    // The warnings are printed before the throw so the error can point at them; without strict, a
    // design with departures is only warned about.
    if (strict && !review.passes()) {
        throw HostError(source + ": " + std::to_string(review.departures.size()) +
                        " departure(s) from the design rules (--strict); see the warnings above, or check the "
                        "design with 'ksrhost design check'");
    }
}

}  // namespace ksrhost
