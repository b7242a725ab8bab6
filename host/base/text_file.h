#pragma once
// Reading a whole input file (a design, a scene, a seats list) into memory.

#include <string>

namespace ksrhost {

// The whole content of a file; throws FileError naming the file (a folder,
// a missing or unreadable file). what says what the file is for
// ("design file").
std::string readTextFile(const std::string& path, const char* what);

}  // namespace ksrhost
