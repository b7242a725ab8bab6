/*
 * Paths that isVeltPath accepts are imported as exchange files; any other path is read as text and
 * parsed as a JSON design.
 */
#include "host/designs/design_files.h"

#include "host/base/text_file.h"
#include "host/designs/velt_files.h"

namespace ksrhost {

HostDesign readDesignFile(const std::string& path) {
    if (isVeltPath(path)) return importVeltFile(path);
    return parseDesignJson(readTextFile(path, "design file"), path);
}

}  // namespace ksrhost
