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

    // The size of a dimension; throws std::logic_error when there is none.
    std::size_t dimension(const std::string& name) const;
};

// The document as the bytes of a netCDF-4 file. The library builds the file
// in memory, so that no disk failure can reach it (the HDF5 layer beneath it
// does not survive a failed write to disk); the caller writes the bytes
// through its own file handling. shownName names the file in messages.
// Throws FileError with the library's reason when a step fails, and
// std::logic_error for a document whose variables do not fit their
// dimensions.
std::string sofaFileBytes(const SofaDocument& document, const std::string& shownName);

// The netCDF library's version text, for the files' API attributes.
std::string netcdfLibraryVersion();

}  // namespace ksrhost
