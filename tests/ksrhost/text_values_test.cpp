// Values typed on the command line, and the module's texts as UTF-8.

#include "host/base/text_values.h"

#include <gtest/gtest.h>

#include <string>

#include "host/base/host_error.h"

namespace ksrhost {
namespace {

// Same helper as for scene files: the HostError message, or an empty string when nothing is
// thrown.
template <class F>
std::string refusal(F&& parse) {
    try {
        parse();
    } catch (const HostError& e) {
        return e.what();
    }
    return "";
}

TEST(TypedValues, Triples) {
    EXPECT_EQ(parseTriple("0,-10,1.2", "--seat"), (Triple{0.0f, -10.0f, 1.2f}));
    EXPECT_EQ(parseTriple(" 1 , +2,3e1", "--seat"), (Triple{1.0f, 2.0f, 30.0f}));
    // Each refusal must start with the option name and quote the whole input in single quotes.
    // NaN, infinity, 1e39 (beyond float range), an empty field and trailing letters are all
    // refused.
    for (const char* bad : {"", "1,2", "1,2,3,4", "1,,3", "a,b,c", "1,2,nan", "1,inf,2", "1,2,1e39", "1,2,3x"}) {
        const std::string message = refusal([&] { parseTriple(bad, "--seat"); });
        EXPECT_EQ(message.rfind("--seat: expected three", 0), 0u) << bad << ": " << message;
        EXPECT_NE(message.find(std::string("'") + bad + "'"), std::string::npos) << message;
    }
}

TEST(TypedValues, RangesGridsAndSegments) {
    // FROM:TO gives a pair with FROM first, and negative values are allowed.
    EXPECT_EQ(parseRange("0.5:40", "--distance"), (std::pair<double, double>{0.5, 40.0}));
    EXPECT_EQ(parseRange("-4:-1", "--height"), (std::pair<double, double>{-4.0, -1.0}));
    // COLUMNSxROWS is checked against the given bounds, 2 and 2000 here.
    EXPECT_EQ(parseGrid("200x100", "--grid", 2, 2000), (std::pair<int, int>{200, 100}));
    const auto [start, end] = parseSegment("0,-1,1.2:0,-40,1.2", "--line");
    EXPECT_EQ(start, (Triple{0.0f, -1.0f, 1.2f}));
    EXPECT_EQ(end, (Triple{0.0f, -40.0f, 1.2f}));

    struct Case {
        const char* text;
        std::string message;
    };
    // TO must be strictly greater than FROM, so equal ends are refused too.
    for (const Case& c : {Case{"40:0", "FROM below TO"}, Case{"3:3", "FROM below TO"}, Case{"0-40", "FROM:TO"},
                          Case{"0:nan", "FROM:TO"}}) {
        EXPECT_NE(refusal([&] { parseRange(c.text, "--distance"); }).find(c.message), std::string::npos) << c.text;
    }
    // A fractional count is a format error. 1e12 instead reaches the bounds check and is refused
    // there with "2..2000".
    for (const Case& c : {Case{"200", "COLUMNSxROWS"}, Case{"20.5x10", "COLUMNSxROWS"}, Case{"1x10", "2..2000"},
                          Case{"10x3000", "2..2000"}, Case{"1e12x5", "2..2000"}}) {
        EXPECT_NE(refusal([&] { parseGrid(c.text, "--grid", 2, 2000); }).find(c.message), std::string::npos) << c.text;
    }
    EXPECT_NE(refusal([] { parseSegment("0,0,0", "--line"); }).find("two points"), std::string::npos);
}

// Positions, angles and ranges stay within a venue: beyond it the model's
// levels mean nothing (a seat at 1e38 m gave -2.5e34 dB).
TEST(TypedValues, PositionsAnglesAndRangesStayInAVenue) {
    // The bounds are inclusive: ±10000 m and ±360 degrees are accepted, while 10000.5 and 361 are
    // refused.
    EXPECT_EQ(parsePoint("-10000,0,10000", "--seat"), (Triple{-10000.0f, 0.0f, 10000.0f}));
    EXPECT_EQ(parseAngles("-360,45,360", "--array-angles"), (Triple{-360.0f, 45.0f, 360.0f}));
    EXPECT_NE(refusal([] { parsePoint("1e38,0,1", "--seat"); }).find("--seat: expected a position"), std::string::npos);
    EXPECT_NE(refusal([] { parsePoint("0,10000.5,1", "--seat"); }).find("within -10000..10000"), std::string::npos);
    EXPECT_NE(refusal([] { parseAngles("0,361,0", "--array-angles"); }).find("within -360..360"), std::string::npos);
    // Range ends share the position limit.
    EXPECT_NE(refusal([] { parseRange("0:1e300", "--distance"); }).find("within -10000..10000"), std::string::npos);
    // Each end of a segment is checked as a position, so the message names a position under the
    // segment's option.
    EXPECT_NE(refusal([] { parseSegment("0,0,0:0,-1e5,0", "--line"); }).find("--line: expected a position"),
              std::string::npos);
}

// Output numbers read as typed: no single-precision noise, no "-0".
TEST(OutputNumbers, ShortestAndRounded) {
    const struct {
        float value;
        const char* text;
    } floats[] = {{1.2f, "1.2"}, {-0.0f, "0"}, {0.1f, "0.1"}, {3.4028235e38f, "3.4028235e+38"}, {-7.125f, "-7.125"}};
    for (const auto& f : floats) EXPECT_EQ(shortest(f.value), f.text) << f.text;
    const struct {
        double value;
        int places;
        const char* text;
    } doubles[] = {{87.12345, 3, "87.123"}, {-0.0004, 3, "0"}, {1.20000005, 4, "1.2"}, {2.5, 0, "3"},
                   {1e300, 3, "1e+300"}, {-300.0, 3, "-300"}};
    for (const auto& d : doubles) EXPECT_EQ(decimal(d.value, d.places), d.text) << d.text;
}

TEST(ModuleTexts, Windows1252BecomesUtf8) {
    // Bytes above the ASCII range become multi-byte UTF-8 sequences, and ASCII text passes through
    // unchanged, as the last check shows.
    EXPECT_EQ(windows1252ToUtf8("5\xB0 Complex Data"), "5\xC2\xB0 Complex Data");
    EXPECT_EQ(windows1252ToUtf8("\x80 \x9F \xFF"), "\xE2\x82\xAC \xC5\xB8 \xC3\xBF");
    EXPECT_EQ(windows1252ToUtf8("\x81"), "\xEF\xBF\xBD");  // undefined in the code page
    EXPECT_EQ(windows1252ToUtf8("KSR Array"), "KSR Array");
}

// An input quoted in a message: whole when short, else cut to a line with
// an ellipsis, never inside a UTF-8 character.
TEST(QuotedInput, ALineWorthAtMost) {
    // Quotes are cut at 80 bytes, with a three-byte ellipsis added after the cut.
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string eighty(80, 'x');
    struct Case {
        std::string text, quoted;
    };
    // Exactly 80 bytes stay whole, while 81 bytes are cut to 80. A newline cuts at the first line.
    // A two-byte character straddling the 80-byte limit is dropped whole, leaving 79.
    const Case cases[] = {
        {"1,2,3", "1,2,3"},
        {eighty, eighty},
        {eighty + "y", eighty + ellipsis},
        {std::string(1000000, '9'), std::string(80, '9') + ellipsis},
        {"one\ntwo", "one" + ellipsis},
        {std::string(79, 'x') + "\xC3\xA9tage", std::string(79, 'x') + ellipsis},
    };
    for (const Case& c : cases) EXPECT_EQ(lineWorth(c.text), c.quoted) << c.text.substr(0, 90);
    try {
        // A 200000-digit coordinate still gives a message under 160 bytes, because the quoted
        // input is cut to a line.
        parsePoint(std::string(200000, '1') + ",0,0", "--seat");
        ADD_FAILURE() << "accepted";
    } catch (const HostError& e) {
        EXPECT_LT(std::string(e.what()).size(), 160u) << e.what();
    }
}

}  // namespace
}  // namespace ksrhost
