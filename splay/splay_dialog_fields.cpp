/*
 * Turns the auto-splay dialog's field texts into a SplayRequest, and turns the request's defaults
 * into field texts. Two tables pair each text member with the request or zone member it fills, and
 * with the name a message gives it. openingSplayFields walks the tables to print values with
 * splayNumberText. readSplayFields walks them to parse with wholeNumber and stops at the first
 * field that fails. A request whose fields all parse then goes through checkSplayRequest, and any
 * complaint about a zone is renamed with the dialog's zone names.
 */
#include "splay/splay_dialog_fields.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace ksr {

namespace {

constexpr std::string_view kBlanks = " \t\r\n\v\f";

// The one finite number the whole text holds, blanks around it allowed.
std::optional<double> wholeNumber(std::string_view text) {
    const size_t start = text.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) return std::nullopt;
    // start was found, so find_last_not_of cannot be npos here; e.g. "  1.5 " gives start 2, last
    // 4, length 3, leaving "1.5".
    text = text.substr(start, text.find_last_not_of(kBlanks) - start + 1);
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // std::from_chars rejects a leading '+', so one is stepped over when a digit or point follows
    // it: "+5" reads 5, while "+", "++5" and "+-5" stay invalid.
    if (*first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+') ++first;
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    // end != last rejects trailing text such as "5m"; out-of-range text fails with an error;
    // isfinite turns away "inf" and "nan", which the general format would otherwise accept.
    if (error != std::errc{} || end != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Member pointers let one loop both print and read every field, so adding a field means adding one
// table row.
struct FieldToRead {
    std::string SplayFieldTexts::*text;
    double SplayRequest::*value;
    const char* name;  // as the user knows the field
    const char* unit;
};

// Order matters: readSplayFields reports only the first field in this order that fails to parse.
constexpr FieldToRead kFields[] = {
    {&SplayFieldTexts::trim, &SplayRequest::trim, "Rigging height", "metres"},
    {&SplayFieldTexts::near, &SplayRequest::near, "Near edge of the audience", "metres"},
    {&SplayFieldTexts::far, &SplayRequest::far, "Far edge of the audience", "metres"},
    {&SplayFieldTexts::floorNear, &SplayRequest::floorNear, "Floor height at the near edge", "metres"},
    {&SplayFieldTexts::floorFar, &SplayRequest::floorFar, "Floor height at the far edge", "metres"},
    {&SplayFieldTexts::earHeight, &SplayRequest::earHeight, "Ear height", "metres"},
    {&SplayFieldTexts::slope, &SplayRequest::slope, "Target slope", "dB per doubling of distance"},
    {&SplayFieldTexts::maxStep, &SplayRequest::maxStep, "Largest step between splays", "degrees"},
};

// The second zone's fields, read only when it is on.
struct ZoneFieldToRead {
    std::string SplayFieldTexts::*text;
    double SplayZone::*value;
    const char* name;
};

// These rows carry no unit; every zone field is a length, and its message says metres.
constexpr ZoneFieldToRead kZoneFields[] = {
    {&SplayFieldTexts::zoneNear, &SplayZone::near, "Balcony or tier, near edge"},
    {&SplayFieldTexts::zoneFar, &SplayZone::far, "Balcony or tier, far edge"},
    {&SplayFieldTexts::zoneFloorNear, &SplayZone::floorNear, "Balcony or tier, floor height at the near edge"},
    {&SplayFieldTexts::zoneFloorFar, &SplayZone::floorFar, "Balcony or tier, floor height at the far edge"},
};

// The second zone a new dialog offers (switched off): a balcony over the
// rear of the default audience.
constexpr SplayZone kOpeningSecondZone{20.0, 35.0, 6.0, 7.0, 0.0};

// "Zone 2: the far edge ..." as the dialog names its zones.
std::string withZoneNames(std::string message) {
    // rfind(prefix, 0) == 0 tests "starts with". For example, "Zone 2: the far edge ..." becomes
    // "Balcony or tier: the far edge ...". Text with neither prefix comes back unchanged.
    const std::pair<const char*, const char*> names[] = {{"Zone 1: ", kFirstZoneName}, {"Zone 2: ", kSecondZoneName}};
    for (const auto& [prefix, name] : names) {
        if (message.rfind(prefix, 0) == 0) return std::string(name) + ": " + message.substr(std::string(prefix).size());
    }
    return message;
}

}  // namespace

std::string splayNumberText(double value) {
    char buffer[32];
    // snprintf returns the length the full text would need; when that is 32 or more, only the
    // sizeof buffer - 1 characters actually written are kept. %g keeps six significant digits, so
    // 1.234567 shows as "1.23457".
    const int length = std::snprintf(buffer, sizeof buffer, "%g", value);
    if (length < 0) return std::string();
    return std::string(buffer, static_cast<size_t>(length) < sizeof buffer ? static_cast<size_t>(length)
                                                                           : sizeof buffer - 1);
}

SplayFieldTexts openingSplayFields(std::optional<float> arrayHeight) {
    SplayRequest request;
    // Only a finite array height replaces the default trim; an empty or non-finite height keeps
    // the request's default.
    if (arrayHeight && std::isfinite(*arrayHeight)) request.trim = *arrayHeight;
    SplayFieldTexts texts;
    for (const FieldToRead& field : kFields) texts.*field.text = splayNumberText(request.*field.value);
    texts.allowZeroSplay = request.allowZeroSplay;
    // The zone texts are filled even though the zone starts off, so switching it on shows sensible
    // numbers.
    for (const ZoneFieldToRead& field : kZoneFields) texts.*field.text = splayNumberText(kOpeningSecondZone.*field.value);
    texts.secondZone = false;
    texts.shadeGains = request.shadeGains;
    return texts;
}

SplayFieldReading readSplayFields(const WorkingDesign& design, const SplayFieldTexts& texts) {
    SplayRequest request;
    for (const FieldToRead& field : kFields) {
        const std::optional<double> value = wholeNumber(texts.*field.text);
        if (!value) {
            // Returns at the first bad field, e.g. trim "abc" gives "Rigging height: type one
            // number, in metres."
            return {std::nullopt,
                    std::string(field.name) + ": type one number, in " + field.unit + "."};
        }
        request.*field.value = *value;
    }
    request.allowZeroSplay = texts.allowZeroSplay;
    request.shadeGains = texts.shadeGains;
    // The zone texts are not parsed while the zone is off, so junk in them is ignored.
    if (texts.secondZone) {
        SplayZone second;
        for (const ZoneFieldToRead& field : kZoneFields) {
            const std::optional<double> value = wholeNumber(texts.*field.text);
            if (!value) return {std::nullopt, std::string(field.name) + ": type one number, in metres."};
            second.*field.value = *value;
        }
        // The first zone is rebuilt from the audience fields, so a request with two zones keeps
        // the audience first.
        request.zones = {SplayZone{request.near, request.far, request.floorNear, request.floorFar, 0.0}, second};
    }
    if (std::optional<std::string> problem = checkSplayRequest(design, request)) {
        // An empty complaint is replaced, so a rejected request always carries a message the user
        // can read.
        if (problem->empty()) *problem = "These values cannot be computed.";
        return {std::nullopt, withZoneNames(*problem)};
    }
    return {request, std::string()};
}

}  // namespace ksr
