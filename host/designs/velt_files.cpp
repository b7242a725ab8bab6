/*
 * Reads and writes exchange files through the portable core. isVeltPath picks them by extension,
 * and importVeltFile loads the text and imports it over the default design. exportVeltFile hands
 * the working design to the exporter.
 */
#include "host/designs/velt_files.h"

#include <algorithm>
#include <cctype>

#include "design/design_rules.h"
#include "exchange/design_exchange.h"
#include "exchange/exchange_reader.h"
#include "host/base/host_error.h"

namespace ksrhost {

bool isVeltPath(const std::string& path) {
    constexpr std::string_view kExtension = ".velt";
    if (path.size() < kExtension.size()) return false;
    // Lowers the path's last five characters and compares them with ".velt", so "A.VELT" matches;
    // a path shorter than the extension never does.
    return std::equal(kExtension.begin(), kExtension.end(), path.end() - static_cast<std::ptrdiff_t>(kExtension.size()),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

HostDesign importVeltFile(const std::string& path) {
    const ksr::LoadedText loaded = ksr::loadExchangeText(path);
    if (loaded.status == ksr::LoadStatus::unreadable) {
        throw FileError("cannot read exchange file '" + path + "': no such file, not readable or too large");
    }
    if (loaded.status == ksr::LoadStatus::tooShort) {
        throw HostError(path + ": This file contains no valid data (shorter than 32 bytes).");
    }
    HostDesign design = defaultHostDesign();
    // A failed import throws. On success, listedBoxes follows the imported box count, then
    // wholeGrid and recomputeElevations run on the working design in that order.
    if (!ksr::importExchangeDocument(ksr::parseExchangeText(loaded.text), design.working).imported) {
        throw HostError(path + ": This file contains no valid data (no Array.Main.BoxCount with rows of a KSR box type).");
    }
    design.listedBoxes = design.working.boxCount;
    ksr::wholeGrid(design.working);
    ksr::recomputeElevations(design.working);
    return design;
}

void exportVeltFile(const HostDesign& design, const std::string& path, int32_t version) {
    const ksr::ExportResult result = ksr::exportExchangeFile(design.working, path, version);
    // Any result that was not written becomes a FileError carrying the exporter's reason.
    if (!result.written()) throw FileError("velt export: " + result.reason);
}

}  // namespace ksrhost
