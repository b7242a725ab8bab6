/*
 * Checks the bridge between the splay dialog's text fields and a SplayRequest. openingSplayFields
 * fills the texts a new dialog shows. readSplayFields turns edited texts, read against a design,
 * into either a request or a message that starts with or names the refused field. Each test starts
 * from a known-good set of texts and changes one or a few fields, then reads them against the same
 * eight-box array, so a refusal can be traced to that change alone. Zone texts matter only when
 * the second zone is switched on.
 */
#include "splay/splay_dialog_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using ksr::SplayFieldTexts;

// The loop sets type 4 on every slot of boxes, including those past boxCount.
ksr::WorkingDesign flownLineArray() {
    ksr::WorkingDesign design;
    design.boxCount = 8;
    for (auto& box : design.boxes) box.type = 4;
    return design;
}

// These texts read as a valid request, and the tests below change single fields of this set so
// each refusal has one cause. The values differ from the opening defaults (trim 9.5 against 10,
// slope -1.5 against 0), so a reading that fell back to defaults would fail the exact comparison
// in ReadEveryFieldWithBlanksAroundItsNumber.
SplayFieldTexts typical() {
    SplayFieldTexts texts;
    texts.trim = "9.5";
    texts.near = "4";
    texts.far = "36";
    texts.floorNear = "0";
    texts.floorFar = "1.5";
    texts.earHeight = "1.2";
    texts.slope = "-1.5";
    texts.maxStep = "3";
    // allowZeroSplay is on here while the opening texts leave it off, so the checkbox is seen to
    // pass through.
    texts.allowZeroSplay = true;
    return texts;
}

}  // namespace

TEST(SplayFields, OpenWithTheDefaultsAndTheArraysHeightWhenPlaced) {
    // With no array height, the trim text is the default "10".
    const SplayFieldTexts unplaced = ksr::openingSplayFields(std::nullopt);
    EXPECT_EQ(std::vector<std::string>({unplaced.trim, unplaced.near, unplaced.far, unplaced.floorNear,
                                        unplaced.floorFar, unplaced.earHeight, unplaced.slope, unplaced.maxStep}),
              std::vector<std::string>({"10", "5", "40", "0", "0", "1.2", "0", "2"}));
    EXPECT_FALSE(unplaced.allowZeroSplay);

    // A finite height replaces only the trim text, written as "12.5".
    EXPECT_EQ(ksr::openingSplayFields(12.5f).trim, "12.5");
    // A height that is no finite number is not offered.
    for (float height : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(ksr::openingSplayFields(height).trim, "10") << height;
    }
}

TEST(SplayFields, TheOpeningTextsReadBackAsTheDefaultRequest) {
    const ksr::SplayFieldReading reading =
        ksr::readSplayFields(flownLineArray(), ksr::openingSplayFields(std::nullopt));
    // ASSERT stops the test before an empty request is dereferenced, and the streamed message says
    // why it was refused.
    ASSERT_TRUE(reading.request) << reading.message;
    // The opening texts must parse to exactly the values a default-constructed SplayRequest holds,
    // so a default changed in one place and not the other shows up here.
    const ksr::SplayRequest defaults;
    EXPECT_EQ(reading.request->trim, defaults.trim);
    EXPECT_EQ(reading.request->earHeight, defaults.earHeight);
    EXPECT_EQ(reading.request->maxStep, defaults.maxStep);
}

TEST(SplayFields, ReadEveryFieldWithBlanksAroundItsNumber) {
    SplayFieldTexts texts = typical();
    // Leading and trailing spaces and a tab are accepted around the number.
    texts.far = "  36 ";
    texts.slope = "\t-1.5";
    const ksr::SplayFieldReading reading = ksr::readSplayFields(flownLineArray(), texts);
    ASSERT_TRUE(reading.request) << reading.message;
    // A successful reading carries an empty message.
    EXPECT_TRUE(reading.message.empty());
    const ksr::SplayRequest& r = *reading.request;
    EXPECT_EQ(std::vector<double>({r.trim, r.near, r.far, r.floorNear, r.floorFar, r.earHeight, r.slope, r.maxStep}),
              std::vector<double>({9.5, 4, 36, 0, 1.5, 1.2, -1.5, 3}));
    EXPECT_TRUE(r.allowZeroSplay);
}

TEST(SplayFields, TextThatIsNotOneFiniteNumberNamesItsField) {
    struct Field {
        // A pointer to member lets one loop put the same bad text into each of the eight fields in
        // turn.
        std::string SplayFieldTexts::*text;
        const char* name;
    };
    const Field fields[] = {
        {&SplayFieldTexts::trim, "Rigging height"},
        {&SplayFieldTexts::near, "Near edge"},
        {&SplayFieldTexts::far, "Far edge"},
        {&SplayFieldTexts::floorNear, "Floor height at the near edge"},
        {&SplayFieldTexts::floorFar, "Floor height at the far edge"},
        {&SplayFieldTexts::earHeight, "Ear height"},
        {&SplayFieldTexts::slope, "Target slope"},
        {&SplayFieldTexts::maxStep, "Largest step"},
    };
    for (const Field& field : fields) {
        // Each text fails in its own way: empty or blank, letters, trailing letters after a
        // number, two numbers, NaN and infinity in either case, 1e999 which overflows to infinity,
        // a doubled sign, and a decimal comma.
        for (const char* bad : {"", "  ", "abc", "12abc", "1 2", "nan", "NaN", "inf", "-inf", "1e999", "--3", "3,5"}) {
            SplayFieldTexts texts = typical();
            texts.*field.text = bad;
            const ksr::SplayFieldReading reading = ksr::readSplayFields(flownLineArray(), texts);
            EXPECT_FALSE(reading.request) << field.name << " '" << bad << "'";
            // The message need only contain the field's dialog label, not start with it.
            EXPECT_NE(reading.message.find(field.name), std::string::npos) << reading.message;
        }
    }
}

TEST(SplayFields, NumbersThatCannotBeComputedGetTheCheckersMessage) {
    struct Case {
        const char* what;
        std::string SplayFieldTexts::*text;
        const char* value;
    };
    // These texts parse as finite numbers but describe geometry the checker refuses, and only a
    // non-empty message is required, not its wording. With typical() near at 4, both far 3 and far
    // 4 fail, so the far edge must lie strictly beyond the near one.
    const Case cases[] = {
        {"far before near", &SplayFieldTexts::far, "3"},
        {"far at near", &SplayFieldTexts::far, "4"},
        {"trim below the lowest floor", &SplayFieldTexts::trim, "-51"},
        {"trim beyond reach", &SplayFieldTexts::trim, "201"},
    };
    for (const Case& c : cases) {
        SplayFieldTexts texts = typical();
        texts.*c.text = c.value;
        const ksr::SplayFieldReading reading = ksr::readSplayFields(flownLineArray(), texts);
        EXPECT_FALSE(reading.request) << c.what;
        EXPECT_FALSE(reading.message.empty()) << c.what;
    }
}

TEST(SplayFields, TheSecondZoneIsReadOnlyWhenOnAndNamedInMessages) {
    SplayFieldTexts texts = typical();
    // With secondZone off the zone texts are not read, so this text must not cause a refusal, and
    // the request keeps an empty zones list.
    texts.zoneNear = "garbage";  // off: never read
    texts.shadeGains = true;
    ksr::SplayFieldReading reading = ksr::readSplayFields(flownLineArray(), texts);
    ASSERT_TRUE(reading.request) << reading.message;
    EXPECT_TRUE(reading.request->zones.empty());
    EXPECT_TRUE(reading.request->shadeGains);

    // Once on, the request holds two zones: the first from the main near, far and floor texts, the
    // second from the zone texts with weight 0.
    texts.secondZone = true;
    texts.zoneNear = "18";
    texts.zoneFar = "30";
    texts.zoneFloorNear = "5";
    texts.zoneFloorFar = " 6.5 ";
    texts.trim = "12";
    reading = ksr::readSplayFields(flownLineArray(), texts);
    ASSERT_TRUE(reading.request) << reading.message;
    ASSERT_EQ(reading.request->zones.size(), 2u);
    const ksr::SplayZone& audience = reading.request->zones[0];
    const ksr::SplayZone& balcony = reading.request->zones[1];
    EXPECT_EQ(std::vector<double>({audience.near, audience.far, audience.floorNear, audience.floorFar}),
              std::vector<double>({4, 36, 0, 1.5}));
    EXPECT_EQ(std::vector<double>({balcony.near, balcony.far, balcony.floorNear, balcony.floorFar, balcony.weight}),
              std::vector<double>({18, 30, 5, 6.5, 0}));

    struct Case {
        std::string SplayFieldTexts::*text;
        const char* value;
        const char* message;  // its beginning
    };
    const Case cases[] = {
        {&SplayFieldTexts::zoneNear, "abc", "Balcony or tier, near edge: type one number"},
        {&SplayFieldTexts::zoneFar, "", "Balcony or tier, far edge: type one number"},
        {&SplayFieldTexts::zoneFloorNear, "1e999", "Balcony or tier, floor height at the near edge"},
        {&SplayFieldTexts::zoneFloorFar, "nan", "Balcony or tier, floor height at the far edge"},
        {&SplayFieldTexts::zoneFar, "10", "Balcony or tier: the far edge of the audience must lie beyond"},
        {&SplayFieldTexts::far, "3", "Audience: the far edge of the audience must lie beyond"},
        {&SplayFieldTexts::zoneFloorNear, "-60", "Balcony or tier: floor heights must lie between"},
    };
    for (const Case& c : cases) {
        // A copy of the accepted two-zone texts, so each case changes one field.
        SplayFieldTexts bad = texts;
        bad.*c.text = c.value;
        const ksr::SplayFieldReading refused = ksr::readSplayFields(flownLineArray(), bad);
        EXPECT_FALSE(refused.request) << c.value;
        // rfind from position 0 only matches at the start, so this checks the message begins with
        // the zone's dialog name: Audience for the main fields, Balcony or tier for the zone
        // fields.
        EXPECT_EQ(refused.message.rfind(c.message, 0), 0u) << refused.message;
    }
}

// An upper circle whose back rows sit above the rigging height is a request
// like any other; only seats that no box can face are refused, by the
// dialog's name for their zone.
TEST(SplayFields, AnUpperCircleAboveTheRiggingHeightIsAccepted) {
    SplayFieldTexts texts = typical();
    texts.trim = "10";
    texts.secondZone = true;
    texts.zoneNear = "14";
    texts.zoneFar = "26";
    texts.zoneFloorNear = "7";
    texts.zoneFloorFar = "12.5";  // ears at 13.7 m, 3.7 m above the trim
    const ksr::SplayFieldReading reading = ksr::readSplayFields(flownLineArray(), texts);
    ASSERT_TRUE(reading.request) << reading.message;
    ASSERT_EQ(reading.request->zones.size(), 2u);
    EXPECT_EQ(reading.request->zones[1].floorFar, 12.5);

    // Worked through: ears sit at 30 + 1.2 = 31.2, which is 21.2 above the trim of 10. Seats at 3
    // and 2 m then lie at atan(21.2 / 3) ≈ 82 and atan(21.2 / 2) ≈ 85 degrees, the figures the
    // message quotes.
    texts.zoneNear = "2";
    texts.zoneFar = "3";
    texts.zoneFloorNear = texts.zoneFloorFar = "30";
    const ksr::SplayFieldReading refused = ksr::readSplayFields(flownLineArray(), texts);
    EXPECT_FALSE(refused.request);
    EXPECT_EQ(refused.message.rfind("Balcony or tier: no box can reach these seats: they are seen 82 to 85 degrees", 0),
              0u)
        << refused.message;
}

TEST(SplayFields, ANewDialogOffersASwitchedOffBalconyAndNoShading) {
    const SplayFieldTexts texts = ksr::openingSplayFields(std::nullopt);
    EXPECT_FALSE(texts.secondZone);
    EXPECT_FALSE(texts.shadeGains);
    // The zone texts are filled even though the zone starts switched off.
    EXPECT_EQ(std::vector<std::string>({texts.zoneNear, texts.zoneFar, texts.zoneFloorNear, texts.zoneFloorFar}),
              std::vector<std::string>({"20", "35", "6", "7"}));
}
