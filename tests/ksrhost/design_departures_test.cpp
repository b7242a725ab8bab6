// A design's departures from the design dialog's rules, and the design as
// the dialog keeps it.

#include "host/designs/design_departures.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "design/design_rules.h"
#include "host/designs/host_design.h"

namespace ksrhost {
namespace {

// (box, field, rule, value, ruled) of each departure.
using Found = std::tuple<int, std::string, std::string, double, double>;

// Checks reviewDesign. Each case lists the departures it should report as (box, field, rule,
// value, ruled) tuples, in report order. The test also checks that each message begins with the
// field's path, and that the ruled design passes a second review with the same box count. found
// flattens a review into those tuples. designOf builds designs through parseDesignJson, so every
// case first passes the file reader's checks. A box of −1 marks a departure of the whole design,
// such as boxes or gridElevation.
std::vector<Found> found(const DesignReview& review) {
    std::vector<Found> list;
    for (const Departure& d : review.departures) list.emplace_back(d.box, d.field, d.rule, d.value, d.ruled);
    return list;
}

// A design of boxes given as "{type, angle, gain}" texts.
HostDesign designOf(const std::string& head, const std::vector<std::string>& boxes) {
    // With head "\"boxCount\": 8" and a box text "4, \"differenceAngle\": 0" this yields
    // {"boxCount": 8, "boxes": [{"type": 4, "differenceAngle": 0}]}. An empty head adds no comma.
    std::string text = "{" + head + (head.empty() ? "" : ", ") + "\"boxes\": [";
    for (size_t i = 0; i < boxes.size(); ++i) {
        text += (i ? ", " : "") + std::string("{\"type\": ") + boxes[i] + "}";
    }
    return parseDesignJson(text + "]}", "design.json");
}

TEST(DesignDepartures, EachRuleIsNamedWithWhatTheRulesMakeOfTheValue) {
    // Every gain here, −99 included, is a value the rules keep, which is why the last case reports
    // nothing.
    const std::vector<std::string> fourFlown{"4, \"differenceAngle\": 0, \"gain\": -12",
                                             "4, \"differenceAngle\": -2, \"gain\": -0.5",
                                             "8, \"differenceAngle\": 4, \"gain\": 0",
                                             "6, \"differenceAngle\": -5, \"gain\": -99"};
    // expected must follow reviewDesign's order, since vectors of tuples compare element by
    // element.
    const struct {
        const char* name;
        HostDesign design;
        std::vector<Found> expected;
    } cases[] = {
        {"splays of -45 and +30 below a line box",
         designOf("", {"4, \"differenceAngle\": 0", "4, \"differenceAngle\": -45", "6, \"differenceAngle\": 30",
                       "6, \"differenceAngle\": -10"}),
         {{1, "differenceAngle", "splay", -45, -10}, {2, "differenceAngle", "splay", 30, 0}}},
        {"gains off the dialog's range and steps",
         designOf("", {"4, \"differenceAngle\": 0, \"gain\": 6", "4, \"differenceAngle\": 0, \"gain\": -15",
                       "4, \"differenceAngle\": 0, \"gain\": -2.46", "4, \"differenceAngle\": 0, \"gain\": -99"}),
         {{0, "gain", "gain", 6, 0}, {1, "gain", "gain", -15, -99}, {2, "gain", "gain", -2.46, -2.5}}},
        {"boxCount 8 with 12 boxes listed",
         designOf("\"boxCount\": 8", std::vector<std::string>(12, "4, \"differenceAngle\": 0")),
         {{-1, "boxes", "box count", 12, 8}}},
        {"a KSR527 below a KB340 below a KSR516",
         designOf("", {"0, \"differenceAngle\": 0", "8, \"differenceAngle\": 0", "2, \"differenceAngle\": -2",
                       "2, \"differenceAngle\": -2"}),
         {{2, "type", "stacking", 2, 0}, {3, "type", "stacking", 2, 0}}},
        {"mixed presets, a tilted first box and a half-degree grid",
         designOf("\"gridElevation\": -2.5", {"4, \"differenceAngle\": 3", "5, \"differenceAngle\": -1",
                                              "8, \"differenceAngle\": 2", "7, \"differenceAngle\": -1"}),
         {{-1, "gridElevation", "grid", -2.5, -2}, {0, "differenceAngle", "first box", 3, 0},
          {1, "type", "preset", 5, 4}, {3, "type", "preset", 7, 6}}},
        {"a design that keeps every rule", designOf("\"gridElevation\": -3", fourFlown), {}},
    };
    for (const auto& c : cases) {
        const DesignReview review = reviewDesign(c.design);
        EXPECT_EQ(found(review), c.expected) << c.name;
        EXPECT_EQ(review.passes(), c.expected.empty()) << c.name;
        for (const Departure& d : review.departures) {
            // A whole-design departure is named by its bare field, a box's by "boxes[i].field".
            // The rfind at position 0 below is a prefix test for that name and ": ".
            const std::string where = d.box < 0 ? d.field : "boxes[" + std::to_string(d.box) + "]." + d.field;
            EXPECT_EQ(d.message.rfind(where + ": ", 0), 0u) << c.name << ": " << d.message;
        }
        // The design the rules make keeps them.
        EXPECT_TRUE(reviewDesign(review.ruled).passes()) << c.name;
        EXPECT_EQ(review.ruled.working.boxCount, c.design.working.boxCount) << c.name;
    }
}

TEST(DesignDepartures, UnusedSlotsFollowTheBoxesAboveThem) {
    // Six KSR516 boxes: the default type 5 of the slots below them may not
    // hang below a KSR516, so the dialog's walk makes them KSR516 too.
    std::vector<std::string> boxes(6, "0, \"differenceAngle\": -1");
    // The first box stays at 0 because a tilted first box is itself a departure.
    boxes[0] = "0, \"differenceAngle\": 0";
    const HostDesign six = designOf("", boxes);
    const DesignReview review = reviewDesign(six);
    EXPECT_TRUE(review.passes());
    for (size_t i = 6; i < review.ruled.working.boxes.size(); ++i) {
        // Slots from 6 up are not listed, yet the ruled types there must be ones canFollow allows
        // below type 0.
        EXPECT_TRUE(ksr::canFollow(review.ruled.working.boxes[i].type, 0)) << i;
    }
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(review.ruled.working.boxes[i].type, 0) << i;
        // Each −1 difference adds to the box above, so box i hangs at −i. This holds only with the
        // default grid elevation at 0.
        EXPECT_EQ(review.ruled.working.elevations[i], -static_cast<float>(i)) << i;
    }
}

}  // namespace
}  // namespace ksrhost
