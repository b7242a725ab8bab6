#pragma once
// A SOFA file as plain data: named dimensions, global attributes and double
// variables, each with its own dimensions and text attributes; and the one
// writer that turns it into a netCDF-4 file. What goes into a document (the
// conventions, the frames, the values) is sofa_directivity's concern; this
// file only knows the container.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace ksrhost {

using SofaAttributes = std::vector<std::pair<std::string, std::string>>;

// A double variable: values in row-major order over its dimensions.
struct SofaVariable {
    std::string name;
    std::vector<std::string> dimensions;
    std::vector<double> values;
    SofaAttributes attributes;
};

struct SofaDocument {
    std::vector<std::pair<std::string, std::size_t>> dimensions;
    SofaAttributes attributes;  // global
    std::vector<SofaVariable> variables;

    // The variable of that name; throws std::logic_error when there is none.
    const SofaVariable& variable(const std::string& name) const;
    // The size of a dimension; throws std::logic_error when there is none.
    std::size_t dimension(const std::string& name) const;
};

// Creates (or overwrites) the netCDF-4 file at path and writes the document
// into it. shownName names the file in messages (the user's name for it when
// path is a temporary file). Throws FileError with the library's reason when
// a step fails; a partly written file is then left for the caller to remove.
// Throws std::logic_error for a document whose variables do not fit their
// dimensions.
void writeSofaFile(const SofaDocument& document, const std::string& path, const std::string& shownName);

// The netCDF library's version text, for the files' API attributes.
std::string netcdfLibraryVersion();

}  // namespace ksrhost
