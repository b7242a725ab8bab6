/*
 * Writes SOFA directivity files for one box type, for every box type with measured data, or for a
 * designed array. Each entry point checks its input, builds a SofaDocument with the
 * sofa_directivity functions and hands it to writeThroughOutputFile. That function turns the
 * document into netCDF bytes and passes them through an OutputFile that is committed only after
 * the whole write. currentSofaStamp supplies the default time and version stamp.
 */
#include "host/sofa/sofa_export.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "host/base/host_error.h"
#include "host/outputs/output_file.h"
#include "model/catalogue.h"

namespace ksrhost {

namespace {

void writeThroughOutputFile(const SofaDocument& document, const std::string& path, const std::string& option) {
    // Refused before the OutputFile is opened, so nothing is created for "-".
    if (path == "-") throw HostError(option + ": a SOFA file cannot go to the standard output; give a file name");
    OutputFile file(path, option, std::cout);
    // If building the bytes throws, the stream has received nothing and commit is never reached.
    const std::string bytes = sofaFileBytes(document, path);
    file.stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.commit();
}

}  // namespace

SofaStamp currentSofaStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    // gmtime_r fills the UTC fields; the format gives 19 characters, well inside the 32-byte
    // buffer.
    gmtime_r(&now, &utc);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return {text, KSRHOST_VERSION};
}

void exportBoxTypeSofa(int32_t type, const std::string& path, const std::string& option, const SofaStamp& stamp) {
    if (!ksr::isCatalogueId(type)) {
        throw HostError("--type: expected a box type 0..9, got " + std::to_string(type));
    }
    if (!hasDirectivity(type)) {
        throw HostError("--type: box type " + std::to_string(type) + " (" + ksr::boxTypeTable[type].name +
                        ") has no measured directivity; types 0..7 have");
    }
    writeThroughOutputFile(boxTypeDirectivity(type, stamp), path, option);
}

std::vector<std::string> exportAllBoxTypesSofa(const std::string& folder, const std::string& option,
                                               const SofaStamp& stamp) {
    std::error_code error;
    // The error_code overload reports a failed check through error instead of throwing, so a
    // missing or unreadable path simply counts as not a folder.
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
        throw FileError("cannot write into '" + folder + "' (" + option + "): it is not an existing folder");
    }
    std::vector<std::string> written;
    // Files go in type order; a throw from one leaves those before it written and those after it
    // untouched.
    for (int32_t type = 0; type < ksr::kBoxTypeCount; ++type) {
        if (!hasDirectivity(type)) continue;
        const std::string path = (std::filesystem::path(folder) / boxTypeFileName(type)).string();
        writeThroughOutputFile(boxTypeDirectivity(type, stamp), path, option);
        written.push_back(path);
    }
    return written;
}

void exportArraySofa(const SofaArray& array, const std::string& path, const std::string& option,
                     const SofaStamp& stamp) {
    writeThroughOutputFile(arrayDirectivity(array, stamp), path, option);
}

}  // namespace ksrhost
