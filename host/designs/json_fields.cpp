/*
 * Reads and checks JSON values for design and scene files, each failure becoming a HostError
 * "source: field: message". Text passes tooDeep before parseJsonText hands it to the library
 * parser. JsonFields then checks fields one at a time, while member and wholeNumberIn serve
 * callers that phrase their own messages. tidy, jsonNumber and jsonText work in the other
 * direction, writing numbers and documents for output, with invalid UTF-8 replaced rather than
 * thrown on.
 */
#include "host/designs/json_fields.h"

#include <cmath>
#include <sstream>

#include "host/base/host_error.h"
#include "host/base/text_values.h"

namespace ksrhost {

using nlohmann::json;

// A value as a message quotes it: JSON text, at most a line's worth.
std::string shown(const json& value) {
    // With the replace handler, a string holding invalid UTF-8 is quoted with replacement
    // characters instead of making dump throw while a message is being built.
    return lineWorth(value.dump(-1, ' ', false, json::error_handler_t::replace));
}

void JsonFields::fail(const std::string& field, const std::string& message) const {
    throw HostError(source_ + ": " + field + ": " + message);
}

void JsonFields::onlyKnownFields(const json& object, const std::set<std::string>& known,
                                 const std::string& where) const {
    if (!object.is_object()) fail(where, "expected an object, got " + std::string(object.type_name()));
    for (const auto& [key, value] : object.items()) {
        // A top-level unknown key is named alone and a nested one as where.key, e.g.
        // "boxes[2].angle".
        if (!known.count(key)) fail(where.empty() ? key : where + "." + key, "unknown field");
    }
}

double JsonFields::number(const json& value, const std::string& field, double limit) const {
    if (!value.is_number()) fail(field, "expected a number, got " + shown(value));
    const double x = value.get<double>();
    // The bound is inclusive: with a limit of 180, exactly 180 passes and 180.5 fails.
    if (!std::isfinite(x) || std::fabs(x) > limit) {
        fail(field, shown(value) + " is outside -" + shortNumber(limit) + ".." + shortNumber(limit));
    }
    return x;
}

int64_t JsonFields::integer(const json& value, const std::string& field, int64_t low, int64_t high) const {
    // A fraction gets its own message, so 4.5 reads "expected a whole number" while 20 reads
    // "outside low..high".
    if (!value.is_number() || (value.is_number_float() && !isWholeNumber(value.get<double>()))) {
        fail(field, "expected a whole number, got " + shown(value));
    }
    const std::optional<int64_t> n = wholeNumberIn(value, low, high);
    if (!n) fail(field, shown(value) + " is outside " + std::to_string(low) + ".." + std::to_string(high));
    return *n;
}

Point3 JsonFields::point(const json& value, const std::string& field, double limit, const char* expected) const {
    if (!value.is_array() || value.size() != 3) fail(field, std::string("expected ") + expected);
    Point3 p{};
    // Each coordinate is named with its index, e.g. "positionM[2]".
    for (size_t k = 0; k < 3; ++k) p[k] = number(value[k], field + "[" + std::to_string(k) + "]", limit);
    return p;
}

std::string JsonFields::text(const json& value, const std::string& field) const {
    if (!value.is_string()) fail(field, "expected a text, got " + shown(value));
    return value.get<std::string>();
}

std::optional<size_t> tooDeep(std::string_view text) {
    size_t depth = 0;
    bool inString = false;
    // A single pass over raw bytes that counts only brackets outside strings.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // The byte after a backslash is skipped, so an escaped quote does not end the
                // string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Returns the index of the opener that reaches depth kMaxJsonDepth + 1.
            if (++depth > kMaxJsonDepth) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::nullopt;
}

json parseJsonText(std::string_view text, const std::string& source) {
    if (const std::optional<size_t> at = tooDeep(text)) {
        throw HostError(source + ": lists and objects nest more than " + std::to_string(kMaxJsonDepth) +
                        " deep (at byte " + std::to_string(*at + 1) + "); no design or scene nests so deep");
    }
    try {
        return json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        // parse_error for broken text, out_of_range for a number beyond a double (1e999).
        throw HostError(source + ": not valid JSON: " + jsonErrorText(e));
    }
}

std::optional<json> member(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    return *it;
}

std::optional<int64_t> wholeNumberIn(const json& value, int64_t low, int64_t high) {
    if (value.is_number_unsigned()) {
        const uint64_t n = value.get<uint64_t>();
        // An unsigned value is compared as uint64 against high (which is at least 0) before the
        // cast, so a value such as 2^63 is refused rather than wrapped to a negative int64.
        if (n > static_cast<uint64_t>(high) || static_cast<int64_t>(n) < low) return std::nullopt;
        return static_cast<int64_t>(n);
    }
    if (value.is_number_float()) {
        // 12.0 is the whole number 12; the range check keeps the conversion
        // within int64 (and refuses NaN).
        const double x = value.get<double>();
        if (!isWholeNumber(x) || !(x >= static_cast<double>(low) && x <= static_cast<double>(high))) {
            return std::nullopt;
        }
        // The cast is exact because x has no fraction and lies within low..high.
        return static_cast<int64_t>(x);
    }
    if (!value.is_number_integer()) return std::nullopt;
    const int64_t n = value.get<int64_t>();
    if (n < low || n > high) return std::nullopt;
    return n;
}

std::string shortNumber(double x) {
    std::ostringstream text;
    text << x;
    return text.str();
}

std::string jsonErrorText(const std::exception& e) {
    // nlohmann's messages start with "[json.exception.parse_error.101] ".
    const std::string what = e.what();
    const std::string::size_type bracket = what.find("] ");
    // Without a "] " the whole message is kept.
    std::string text = bracket == std::string::npos ? what : what.substr(bracket + 2);
    // The token it quotes ("last read: '...'", "number overflow parsing
    // '...'"), cut when it is long: a number of a million digits, say.
    const std::string::size_type start = text.find('\'');
    const std::string::size_type end = text.rfind('\'');
    // Needs at least one character between the first and last quote: in "last read: '1e999'" the
    // quotes stay and only the text between them passes through lineWorth.
    if (start != std::string::npos && end > start + 1) {
        text = text.substr(0, start + 1) + lineWorth(std::string_view(text).substr(start + 1, end - start - 1)) +
               text.substr(end);
    }
    return text;
}

bool isWholeNumber(double x) { return std::isfinite(x) && x == std::trunc(x); }

double tidy(double value) {
    // For example, -3.2999999 times 1e6 rounds to -3300000, and dividing by 1e6 gives -3.3.
    const double rounded = std::round(value * 1e6) / 1e6;
    return rounded == 0.0 ? 0.0 : rounded;  // no "-0"
}

nlohmann::ordered_json jsonNumber(double value) {
    const double shown = tidy(value);
    // A whole value becomes an integer only below 1e15, where the cast to int64 fits: -2.0 is
    // written as -2, while 1e20 stays a double.
    if (shown == std::trunc(shown) && std::fabs(shown) < 1e15) return static_cast<int64_t>(shown);
    return shown;
}

std::string jsonText(const nlohmann::ordered_json& document, int indent) {
    // The same replace handler as shown, so output never fails on a text that is not UTF-8.
    return document.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string jsonText(const json& document, int indent) {
    return document.dump(indent, ' ', false, json::error_handler_t::replace);
}

}  // namespace ksrhost
