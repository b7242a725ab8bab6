// JSON designs: reading, the refusals that name the field, writing, and the
// setup record a host hands in.

#include "design/design_rules.h"
#include "host/designs/design_files.h"
#include "host/designs/host_design.h"
#include "host/designs/json_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/base/host_error.h"

namespace ksrhost {
namespace {

// Tests the JSON side of designs. parseDesignJson turns a text into a HostDesign with 16 box slots
// and worked-out elevations. The file also covers the HostError messages for bad input,
// designToJson read back through the parser, toSetupRecord for the host record, readDesignFile
// naming a missing path, and tooDeep counting nesting. kSource is the source name each refusal
// must carry. refusal() turns a parse into its message, or into an empty string when the text is
// accepted, so one loop can check many texts.
constexpr const char* kSource = "design.json";

// The message of the HostError that parsing text gives, or "" when it parses.
std::string refusal(const std::string& text) {
    // Only HostError is caught. Any other exception escapes refusal and fails the test that called
    // it.
    try {
        parseDesignJson(text, kSource);
    } catch (const HostError& e) {
        return e.what();
    }
    return "";
}

TEST(DesignJson, DifferenceAnglesGiveElevationsFromTheGrid) {
    const HostDesign d = parseDesignJson(R"({"boxCount": 4, "gridElevation": -2, "groundStacked": 1, "hostValue": 7,
        "boxes": [{"type": 4, "differenceAngle": 0, "gain": -1.5},
                  {"type": 6, "differenceAngle": -1},
                  {"type": 4, "differenceAngle": -2, "gain": -99},
                  {"type": 8, "differenceAngle": -3}]})",
                                         kSource);
    // Each elevation is the one above plus its difference, and the first box's is taken from the
    // grid. So −2 and differences 0, −1, −2, −3 give −2, −3, −5, −8. A missing gain reads as 0,
    // and −99 is kept as given.
    const ksr::WorkingDesign& w = d.working;
    EXPECT_EQ(w.boxCount, 4);
    EXPECT_EQ(w.gridElevation, -2.0f);
    EXPECT_EQ(w.groundStacked, 1);
    EXPECT_EQ(d.hostValue, 7);
    const int types[] = {4, 6, 4, 8};
    const float gains[] = {-1.5f, 0.0f, -99.0f, 0.0f};
    const float elevations[] = {-2.0f, -3.0f, -5.0f, -8.0f};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(w.boxes[i].type, types[i]) << i;
        EXPECT_EQ(w.boxes[i].gain, gains[i]) << i;
        EXPECT_EQ(w.elevations[i], elevations[i]) << i;
    }
    // Boxes not listed are the default design's, hung straight below.
    for (size_t i = 4; i < 16; ++i) {
        EXPECT_EQ(w.boxes[i].type, 5) << i;
        EXPECT_EQ(w.boxes[i].differenceAngle, 0.0f) << i;
        // Unlisted slots have difference 0, so they sit at the last listed box's −8.
        EXPECT_EQ(w.elevations[i], -8.0f) << i;
    }
}

TEST(DesignJson, ElevationsGiveDifferenceAngles) {
    const HostDesign d = parseDesignJson(R"({"gridElevation": 1,
        "boxes": [{"type": 0, "elevation": 1}, {"type": 0, "elevation": -2.5},
                  {"type": 1, "elevation": -6.5, "differenceAngle": -4}, {"type": 0, "elevation": -16.5}]})",
                                         kSource);
    EXPECT_EQ(d.working.boxCount, 4);  // from the list when boxCount is left out
    // Differences are each elevation minus the one above: −2.5 − 1 = −3.5, −6.5 − (−2.5) = −4 and
    // −16.5 − (−6.5) = −10. Box 2 gives both values, and they must agree.
    const float differences[] = {0.0f, -3.5f, -4.0f, -10.0f};
    for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(d.working.boxes[i].differenceAngle, differences[i]) << i;
    EXPECT_FLOAT_EQ(d.working.elevations[3], -16.5f);
}

TEST(DesignJson, TrueAndFalseServeForGroundStacked) {
    // Four boxes, because a design needs 4..16 of them.
    const std::string boxes = R"("boxes": [{"type": 5, "differenceAngle": 0}, {"type": 5, "differenceAngle": 0},
        {"type": 5, "differenceAngle": 0}, {"type": 5, "differenceAngle": 0}])";
    EXPECT_EQ(parseDesignJson("{\"groundStacked\": true, " + boxes + "}", kSource).working.groundStacked, 1);
    EXPECT_EQ(parseDesignJson("{\"groundStacked\": false, " + boxes + "}", kSource).working.groundStacked, 0);
}

TEST(DesignJson, BadInputIsRefusedNamingTheSourceAndTheField) {
    const std::string four = R"({"type": 5, "differenceAngle": 0}, {"type": 5, "differenceAngle": 0},
                                {"type": 5, "differenceAngle": 0})";
    struct Case {
        std::string text;
        std::string expected;  // part of the message
    };
    // Count rules: boxCount 3 is refused even with 4 boxes listed. 12.0 is taken as a whole 12 and
    // then refused against the list, while 4.5 is not whole. Without boxCount, the list alone must
    // hold 4..16 boxes. Five runs of three boxes plus two make 17, one over the limit. 4294967296
    // is 2^32. The nesting case fails at byte 89: the prefix up to the brackets is 25 bytes, so
    // the 65th '[' sits at offset 25 + 64.
    const Case cases[] = {
        {R"({"boxCount": 4, "boxes": [)", "not valid JSON"},
        {"[1, 2]", "(top level): expected a JSON object"},
        {R"({"boxCount": 4})", "boxes: missing"},
        {R"({"boxes": {"type": 5}})", "boxes: expected a list"},
        {R"({"boxCount": 3, "boxes": [{"type": 5, "differenceAngle": 0}, )" + four + "]}", "boxCount: 3 is outside 4..16"},
        {R"({"boxCount": 17, "boxes": [)" + four + "]}", "boxCount: 17 is outside 4..16"},
        {R"({"boxCount": 12, "boxes": [{"type": 5, "differenceAngle": 0}, )" + four + "]}",
         "boxes: 4 boxes listed, fewer than boxCount 12"},
        {R"({"boxes": [)" + four + "]}", "boxes: 3 boxes listed, an array has 4..16"},
        {R"({"boxCount": 4.5, "boxes": []})", "boxCount: expected a whole number, got 4.5"},
        {R"({"boxCount": 1e300, "boxes": [)" + four + "]}", "boxCount: 1e+300 is outside 4..16"},
        {R"({"boxCount": 12.0, "boxes": [)" + four + "]}", "boxes: 3 boxes listed, fewer than boxCount 12"},
        {R"({"boxCount": 4, "boxes": )" + std::string(65, '[') + std::string(65, ']') + "}",
         "nest more than 64 deep (at byte 89)"},
        {R"({"boxCount": 4, "boxes": [)" + four + R"(, {"type": 5, "differenceAngle": )" + std::string(5000, '7') +
             "}]}",
         "number overflow parsing '7777777777"},
        {R"({"boxes": [{"type": 12, "differenceAngle": 0}, )" + four + "]}",
         "boxes[0].type: 12 is not a box type (0..9)"},
        {R"({"boxes": [)" + four + R"(, {"type": "KSR516", "differenceAngle": 0}]})",
         R"(boxes[3].type: "KSR516" is not a box type)"},
        {R"({"boxes": [)" + four + R"(, {"differenceAngle": 0}]})", "boxes[3].type: missing"},
        {R"({"boxes": [)" + four + R"(, {"type": 5}]})", "boxes[3]: needs a differenceAngle or an elevation"},
        {R"({"boxes": [)" + four + R"(, {"type": 5, "differenceAngle": "-2"}]})",
         "boxes[3].differenceAngle: expected a number"},
        {R"({"boxes": [)" + four + R"(, {"type": 5, "differenceAngle": 1e308}]})",
         "boxes[3].differenceAngle: 1e+308 is outside -180..180"},
        {R"({"boxes": [)" + four + R"(, {"type": 5, "differenceAngle": 0, "gain": -1e40}]})",
         "boxes[3].gain: -1e+40 is outside -100..100"},
        {R"({"boxes": [)" + four + R"(, {"type": 5, "elevation": -3, "differenceAngle": -2}]})",
         "boxes[3]: differenceAngle -2 and elevation -3 disagree"},
        {R"({"boxes": [)" + four + R"(, {"type": 5, "differenceAngle": 0, "gian": -3}]})", "boxes[3].gian: unknown field"},
        {R"({"gridElevaton": 3, "boxes": [)" + four + R"(, {"type": 5, "differenceAngle": 0}]})",
         "gridElevaton: unknown field"},
        {R"({"groundStacked": 2, "boxes": [)" + four + R"(, {"type": 5, "differenceAngle": 0}]})",
         "groundStacked: 2 is outside 0..1"},
        {R"({"hostValue": 4294967296, "boxes": [)" + four + R"(, {"type": 5, "differenceAngle": 0}]})",
         "hostValue: 4294967296 is outside"},
        {R"({"boxes": [)" + four + ", " + four + ", " + four + ", " + four + ", " + four + R"(, {"type": 5, "differenceAngle": 0}, {"type": 5, "differenceAngle": 0}]})",
         "boxes: 17 boxes listed, at most 16"},
    };
    for (const Case& c : cases) {
        const std::string message = refusal(c.text);
        // Every message must carry "design.json: " as well as its own expected part.
        EXPECT_NE(message.find(std::string(kSource) + ": "), std::string::npos) << c.text << "\n" << message;
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.text << "\n-> " << message;
    }
}

TEST(DesignJson, WrittenDesignReadsBackTheSame) {
    HostDesign d = defaultHostDesign();
    d.working.boxCount = 6;
    d.working.gridElevation = -3.0f;
    d.working.groundStacked = 1;
    d.hostValue = -12;
    // The third initialiser lands in differenceAngle, as box 3's −3.9 (−1.3 × 3) shows.
    // recomputeElevations is needed because elevations are compared below and setting the boxes
    // alone leaves them stale.
    for (size_t i = 0; i < 6; ++i) d.working.boxes[i] = {static_cast<int32_t>(i % 2 == 0 ? 4 : 7), -0.5f * i, -1.3f * i};
    ksr::recomputeElevations(d.working);

    const nlohmann::ordered_json written = designToJson(d, 6);
    EXPECT_EQ(written["boxes"].size(), 6u);
    // The JSON value must compare equal to the double −3.9, not to the float's longer expansion.
    EXPECT_EQ(written["boxes"][3]["differenceAngle"], -3.9);  // printed as typed, not -3.9000001
    const HostDesign back = parseDesignJson(written.dump(), kSource);
    EXPECT_EQ(back.working.boxCount, 6);
    EXPECT_EQ(back.working.groundStacked, 1);
    EXPECT_EQ(back.hostValue, -12);
    // All 16 slots are compared, so slots past the six written must read back as d holds them.
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(back.working.boxes[i].type, d.working.boxes[i].type) << i;
        EXPECT_FLOAT_EQ(back.working.boxes[i].gain, d.working.boxes[i].gain) << i;
        EXPECT_FLOAT_EQ(back.working.elevations[i], d.working.elevations[i]) << i;
    }
}

TEST(SetupRecordOfADesign, CarriesElevationsAndTheRecordsGainSign) {
    const HostDesign d = parseDesignJson(R"({"gridElevation": -2, "groundStacked": 1, "hostValue": 3,
        "boxes": [{"type": 6, "differenceAngle": 0, "gain": -2.5}, {"type": 6, "differenceAngle": -4},
                  {"type": 4, "differenceAngle": -6, "gain": -1}, {"type": 4, "differenceAngle": -8}]})",
                                         kSource);
    const SetupRecord record = toSetupRecord(d);
    EXPECT_EQ(record.version, 52);
    EXPECT_EQ(record.boxCount, 4);
    EXPECT_EQ(record.gridElevation, -2.0f);
    EXPECT_EQ(record.hostValue, 3);
    EXPECT_EQ(record.groundStacked, 1);
    // Grid −2 with differences 0, −4, −6, −8 gives −2, −6, −12, −20. The record flips each gain's
    // sign, so −2.5 becomes 2.5.
    const float elevations[] = {-2.0f, -6.0f, -12.0f, -20.0f};
    const float gains[] = {2.5f, 0.0f, 1.0f, 0.0f};  // positive lowers the level
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(record.boxes[i].boxElevation, elevations[i]) << i;
        EXPECT_EQ(record.boxes[i].boxGain, gains[i]) << i;
        // signbit catches a −0.0 from flipping a zero gain, which EXPECT_EQ against 0.0f would let
        // through.
        EXPECT_FALSE(std::signbit(record.boxes[i].boxGain)) << i;
    }
    EXPECT_EQ(record.boxes[15].boxType, 5);
    // The last slot keeps the default type 5 and hangs at the last listed box's −20.
    EXPECT_EQ(record.boxes[15].boxElevation, -20.0f);
}

TEST(DesignFiles, AMissingFileIsNamed) {
    try {
        readDesignFile("/nonexistent/folder/array.json");
        FAIL() << "no error";
    } catch (const HostError& e) {
        // The missing path must appear in single quotes in the message.
        EXPECT_NE(std::string(e.what()).find("'/nonexistent/folder/array.json'"), std::string::npos) << e.what();
    }
}

}  // namespace

TEST(DesignJson, AWholeNumberMayBeWrittenWithAZeroFraction) {
    std::string boxes;
    for (int i = 0; i < 6; ++i) boxes += std::string(i ? ", " : "") + R"({"type": 5, "differenceAngle": -1})";
    // 6.0 and 1.0 are accepted as the whole numbers 6 and 1.
    const HostDesign written = parseDesignJson(R"({"boxCount": 6.0, "groundStacked": 1.0, "boxes": [)" + boxes + "]}",
                                               "d.json");
    EXPECT_EQ(written.working.boxCount, 6);
    EXPECT_EQ(written.working.groundStacked, 1);
}

// Quoted input stays within a line whatever its size.
TEST(DesignJson, MessagesQuoteALineOfTheInputAtMost) {
    // Each text runs to about a million bytes, and every message must stay under 300 characters.
    // The texts are a huge number, a huge string where a number belongs, and an array padded with
    // spaces.
    const std::string texts[] = {
        R"({"boxCount": )" + std::string(1000000, '1') + R"(, "boxes": []})",
        R"({"boxCount": ")" + std::string(1000000, 'x') + R"(", "boxes": []})",
        R"({"boxCount": [)" + std::string(1000000, ' ') + "1e999]}",
    };
    for (const std::string& text : texts) {
        try {
            parseDesignJson(text, "d.json");
            ADD_FAILURE() << "accepted";
        } catch (const HostError& e) {
            EXPECT_LT(std::string(e.what()).size(), 300u) << std::string(e.what()).substr(0, 300);
        }
    }
}

TEST(JsonNesting, DepthIsCountedOutsideTexts) {
    struct Case {
        std::string text;
        std::optional<size_t> at;
    };
    // tooDeep gives the offset of the bracket that first passes depth 64, or nothing. In "{\"a\":"
    // plus 70 braces, the braces start at offset 5 and the 64th of them reaches depth 65 at 5 + 63
    // = 68. Brackets inside a string don't count, and an escaped quote doesn't end one: the last
    // case but two stays at depth 64. Falling back to 0 and rising to 40 again stays legal, and
    // unclosed text is only counted.
    const Case cases[] = {
        {std::string(64, '[') + std::string(64, ']'), std::nullopt},
        {std::string(65, '[') + std::string(65, ']'), 64},
        {"{\"a\":" + std::string(70, '{'), 68},
        {"\"" + std::string(1000, '[') + "\"", std::nullopt},
        {R"(["\"[[[[", )" + std::string(63, '[') + "]", std::nullopt},
        {std::string(40, '[') + std::string(40, ']') + std::string(40, '['), std::nullopt},
        {std::string(100000, '['), 64},
    };
    for (const Case& c : cases) EXPECT_EQ(tooDeep(c.text), c.at) << c.text.substr(0, 80);
}

}  // namespace ksrhost
