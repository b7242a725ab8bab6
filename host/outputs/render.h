#pragma once
// Drawing pictures with the renderer scripts, render_map.py and
// render_splay.py: each beside this program (an installed copy) or in the
// sources. Both need Python 3 with matplotlib.

#include <string>
#include <vector>

namespace ksrhost {

// The renderer script name: beside this program, else the copy in the
// sources at source.
std::string rendererScript(const char* name, const char* source);

// Runs render_map.py with arguments, by the first of python3 and python on
// the user's PATH that has matplotlib. png names the picture and written the
// files already written, for the messages. Throws FileError when no Python
// can be started, when it lacks matplotlib, or when the script fails (its
// own message is on the error stream above ours).
void renderPicture(const std::vector<std::string>& arguments, const std::string& png,
                   const std::vector<std::string>& written);

// Runs render_splay.py on the picture data written to data, drawing png,
// with the system's Python 3 (else the first python3 on PATH; python on
// Windows). Throws FileError when it fails.
void renderSplayPicture(const std::string& data, const std::string& png);

}  // namespace ksrhost
