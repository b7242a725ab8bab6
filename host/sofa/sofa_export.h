#pragma once
// Writing directivity files: the engine's entry points for the command line
// (ksrhost data export --sofa) and for any other front end that wants the
// same files. Each file goes through the one safe output path: a temporary
// file beside the target, moved over it only when the whole file was
// written, so a failure leaves the previous file as it was.

#include <cstdint>
#include <string>
#include <vector>

#include "host/sofa/sofa_directivity.h"

namespace ksrhost {

// The stamp of a file written now: the current UTC time and this program's
// version.
SofaStamp currentSofaStamp();

// Writes the directivity of box type `type` to path. option names the path in
// messages ("--sofa"). Throws HostError for a type outside 0..9 or without
// measured data (8, 9), FileError when the file cannot be written.
void exportBoxTypeSofa(int32_t type, const std::string& path, const std::string& option,
                       const SofaStamp& stamp = currentSofaStamp());

// Writes one file per box type with measured data into an existing folder,
// named by boxTypeFileName; returns the paths in type order. Each file is
// replaced whole; a failure stops at that file (those before it are written)
// with a FileError naming it.
std::vector<std::string> exportAllBoxTypesSofa(const std::string& folder, const std::string& option,
                                               const SofaStamp& stamp = currentSofaStamp());

// Writes a designed array, box by box, to path.
void exportArraySofa(const SofaArray& array, const std::string& path, const std::string& option,
                     const SofaStamp& stamp = currentSofaStamp());

}  // namespace ksrhost
