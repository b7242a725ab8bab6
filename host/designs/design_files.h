#pragma once
// A design file of either kind: JSON (host_design.h) or a .velt exchange
// file (velt_files.h).

#include <string>

#include "host/designs/host_design.h"

namespace ksrhost {

// Reads a design file: JSON, or a .velt exchange file imported as the design
// dialog's Import does it (starting from the default design). Throws
// HostError naming the file.
HostDesign readDesignFile(const std::string& path);

}  // namespace ksrhost
