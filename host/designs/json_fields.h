#pragma once
// Reading the fields of a JSON design or scene, with messages that name the
// file and the field ("hall.json: arrays[1].positionM[2]: expected a
// number, got \"ten\""), and writing numbers as people typed them.

#include <cstdint>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "host/base/coordinates.h"

namespace ksrhost {

// The reader of one file's (or one embedded object's) fields. source names
// it in every message; each check throws HostError "source: field: what".
class JsonFields {
public:
    explicit JsonFields(std::string source) : source_(std::move(source)) {}

    [[noreturn]] void fail(const std::string& field, const std::string& message) const;

    // "source: field", for the messages of a reader this one hands a part to.
    std::string named(const std::string& field) const { return source_ + ": " + field; }

    // An object holding no field outside known; where names it ("" for the
    // top level, whose own fields are then named alone).
    void onlyKnownFields(const nlohmann::json& object, const std::set<std::string>& known,
                         const std::string& where) const;

    // A finite number within -limit..limit.
    double number(const nlohmann::json& value, const std::string& field, double limit) const;

    // A whole number in low..high (high >= 0); 12.0 counts as 12.
    int64_t integer(const nlohmann::json& value, const std::string& field, int64_t low, int64_t high) const;

    // [x, y, z], each a number within -limit..limit; expected says what the
    // three numbers are, for the message when they are not there.
    Point3 point(const nlohmann::json& value, const std::string& field, double limit, const char* expected) const;

    std::string text(const nlohmann::json& value, const std::string& field) const;

private:
    std::string source_;
};

// Lists and objects nest at most this deep in a file the host reads; deeper
// text is refused before it is parsed, so that no reader of it can run out
// of stack.
inline constexpr size_t kMaxJsonDepth = 64;

// Where text nests deeper than kMaxJsonDepth (the byte that opens one level
// too many); nullopt when it does not. Brackets inside strings do not count.
std::optional<size_t> tooDeep(std::string_view text);

// Whether x is finite and has no fraction (12.0 is the whole number 12).
bool isWholeNumber(double x);

// The text parsed as JSON; a HostError "source: not valid JSON: ..." when it
// is not (broken text, or a number beyond a double such as 1e999), or nests
// deeper than kMaxJsonDepth.
nlohmann::json parseJsonText(std::string_view text, const std::string& source);

// The member of an object, if it has one.
std::optional<nlohmann::json> member(const nlohmann::json& object, const char* key);

// The value when it is a whole number in low..high (high >= 0); a number
// written with a zero fraction (12.0) counts.
std::optional<int64_t> wholeNumberIn(const nlohmann::json& value, int64_t low, int64_t high);

// A number as a stream writes it by default ("180", "1e+06").
std::string shortNumber(double x);

// The message of a JSON library exception without its "[json.exception...]"
// prefix.
std::string jsonErrorText(const std::exception& e);

// A float as a short decimal for output: rounded to a millionth, so that
// single-precision values print as they were typed (-3.3, not -3.2999999).
double tidy(double value);

// A document as the host writes it: indented by indent, every text in UTF-8.
// A byte of a text that is not UTF-8 (a file or seat name in Latin-1, say)
// becomes U+FFFD, the replacement character; everything else is kept.
std::string jsonText(const nlohmann::ordered_json& document, int indent = 2);
std::string jsonText(const nlohmann::json& document, int indent = 2);

// tidy(value) as a JSON number; a whole number as an integer (-2, not -2.0).
nlohmann::ordered_json jsonNumber(double value);

}  // namespace ksrhost
