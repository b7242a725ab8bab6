/*
 * Reads an input file whole into a string. A folder, a file that will not open or a failed read
 * becomes a FileError naming the file's role and its quoted path.
 */
#include "host/base/text_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "host/base/host_error.h"

namespace ksrhost {

std::string readTextFile(const std::string& path, const char* what) {
    const std::string named = std::string("cannot read ") + what + " '" + path + "'";
    std::error_code error;
    // The error_code overload keeps is_directory from throwing; if that check itself fails,
    // opening the file decides.
    if (std::filesystem::is_directory(path, error)) throw FileError(named + ": it is a folder, not a file");
    std::ifstream file(path, std::ios::binary);
    if (!file) throw FileError(named + ": no such file or not readable");
    try {
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (file.bad()) throw FileError(named);
        return text;
    } catch (const std::ios_base::failure&) {
        throw FileError(named);
    }
}

}  // namespace ksrhost
