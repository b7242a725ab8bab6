/*
 * Draws PNG pictures by running Python renderer scripts as child processes, then checks that the
 * result starts with the PNG signature. renderPicture tries each python3 or python found on PATH
 * in turn until one runs the script with a status other than the missing-matplotlib status 3, and
 * turns the final status into a FileError that lists the files already written. renderSplayPicture
 * runs one fixed interpreter instead. rendererScript prefers a script beside the running program
 * to the copy in the sources.
 */
#include "host/outputs/render.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/base/host_error.h"

#if defined(_WIN32)
#include "platform/windows_header.h"

#include <process.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace ksrhost {

namespace {

// render_map.py's exit status when the Python running it lacks matplotlib.
constexpr int kNoMatplotlib = 3;
// Our status for a Python that could not be started.
constexpr int kNotStarted = -1;
#if !defined(_WIN32)
// The child's status when exec failed.
constexpr int kExecFailed = 127;
#endif

// Every python3 and python on PATH, in PATH's order, each file once.
std::vector<std::filesystem::path> pythonsOnPath() {
#if defined(_WIN32)
    constexpr char kSeparator = ';';
    const char* names[] = {"python3.exe", "python.exe"};
#else
    constexpr char kSeparator = ':';
    const char* names[] = {"python3", "python"};
#endif
    std::vector<std::filesystem::path> found;
    const char* path = std::getenv("PATH");
    // An unset PATH becomes the empty string, read below as one empty entry, the current folder.
    std::string rest = path != nullptr ? path : "";
    while (true) {
        // With no separator left, substr takes the rest whole and the loop ends after this entry.
        const size_t end = rest.find(kSeparator);
        const std::string folder = rest.substr(0, end);
        for (const char* name : names) {
            std::error_code error;
            // An empty PATH entry means the current folder.
            const std::filesystem::path candidate = std::filesystem::path(folder.empty() ? "." : folder) / name;
            if (!std::filesystem::is_regular_file(candidate, error)) continue;
            // The canonical path makes a python linked to python3 one entry, so it is run once.
            const std::filesystem::path real = std::filesystem::weakly_canonical(candidate, error);
            if (std::find(found.begin(), found.end(), real) == found.end()) found.push_back(real);
        }
        if (end == std::string::npos) break;
        rest.erase(0, end + 1);
    }
    return found;
}

// Runs the interpreter with the script and arguments; its exit status, or
// kNotStarted.
int runPython(const std::filesystem::path& interpreter, const std::string& script,
              const std::vector<std::string>& arguments) {
    const std::string program = interpreter.string();
    // argv is the interpreter, the script, then the arguments, ended by a null pointer for execv
    // and _spawnv.
    std::vector<const char*> argv{program.c_str(), script.c_str()};
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    argv.push_back(nullptr);
#if defined(_WIN32)
    // _P_WAIT waits for the child and returns its exit code, or -1 when it could not be started.
    const intptr_t status = _spawnv(_P_WAIT, program.c_str(), argv.data());
    return status < 0 ? kNotStarted : static_cast<int>(status);
#else
    const pid_t child = fork();
    if (child == 0) {
        // execv returns only on failure; _exit then ends the child without running the parent's
        // exit handlers.
        execv(program.c_str(), const_cast<char* const*>(argv.data()));
        _exit(kExecFailed);
    }
    int wait = 0;
    // A child ended by a signal, or a failed fork or wait, counts as not started.
    if (child < 0 || waitpid(child, &wait, 0) != child || !WIFEXITED(wait)) return kNotStarted;
    const int status = WEXITSTATUS(wait);
    // Status 127 is read as a failed exec, so a script exiting 127 itself also counts as not
    // started.
    return status == kExecFailed ? kNotStarted : status;
#endif
}

// Throws FileError unless the renderer left a PNG at path: a renderer that
// exits 0 without drawing must not replace the old picture with nothing.
void requireDrawnPicture(const std::string& path, const std::string& png, const std::string& script) {
    // Only the first eight bytes are compared; the literal's terminator is not.
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    std::ifstream file(path, std::ios::binary);
    char head[8] = {};
    file.read(head, sizeof head);
    // Nothing read, including a file that could not be opened, is reported as empty; fewer than
    // eight bytes or other bytes as not a PNG.
    if (file.gcount() == 8 && std::equal(head, head + 8, kSignature)) return;
    throw FileError("--png: " + script + " ended without error but drew no PNG picture (" +
                    (file.gcount() == 0 ? std::string("the file is empty") : std::string("the file is not a PNG")) +
                    "); '" + png + "' is as it was");
}

}  // namespace

std::string rendererScript(const char* name, const char* source) {
#if defined(_WIN32)
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    const std::filesystem::path beside = std::filesystem::path(self).parent_path() / name;
#else
    std::error_code error;
    // When /proc/self/exe cannot be read the parent is empty, so the name is looked for in the
    // current folder.
    const std::filesystem::path beside = std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / name;
#endif
    std::error_code missing;
    // An error while checking counts as missing, giving the source copy.
    if (std::filesystem::exists(beside, missing)) return beside.string();
    return source;
}

void renderPicture(const std::vector<std::string>& arguments, const std::string& png,
                   const std::vector<std::string>& written) {
    const std::string script = rendererScript("render_map.py", KSRHOST_RENDERER_SOURCE);
    std::string files;
    for (const std::string& f : written) files += (files.empty() ? "" : ", ") + f;
    // The first Python on PATH that has matplotlib draws; one without it
    // (a virtual environment, say) hands on to the next.
    int status = kNotStarted;
    std::string tried;
#if defined(_WIN32)
    // Set before any child starts, so every interpreter tried inherits it.
    _putenv("KSRHOST_TRYING_PYTHONS=1");
#else
    setenv("KSRHOST_TRYING_PYTHONS", "1", 1);
#endif
    for (const std::filesystem::path& python : pythonsOnPath()) {
        status = runPython(python, script, arguments);
        // Only interpreters that started are listed in the message.
        if (status != kNotStarted) tried += (tried.empty() ? "" : ", ") + python.string();
        // For example a virtual environment's python returning 3 and then the system python3
        // returning 0: both are listed and the loop stops on 0; any other failure also stops it.
        if (status != kNotStarted && status != kNoMatplotlib) break;
    }
    // Still kNotStarted when PATH holds no interpreter or none could be started.
    if (status == kNotStarted) {
        throw FileError("--png: cannot draw '" + png +
                        "': no python3 or python found on PATH (it needs Python 3 with matplotlib); the CSV files "
                        "are written: " + files);
    }
    if (status == kNoMatplotlib) {
        throw FileError("--png: cannot draw '" + png + "': no Python on PATH has matplotlib (tried " + tried +
                        "; install python3-matplotlib, or pip install matplotlib); the CSV "
                        "files are written: " + files);
    }
    if (status != 0) {
        throw FileError("--png: drawing '" + png + "' with " + script + " failed (see above); the CSV files are written: " +
                        files);
    }
    // The last argument is the file checked; png only names the picture in the message.
    requireDrawnPicture(arguments.back(), png, script);
}

void renderSplayPicture(const std::string& data, const std::string& png) {
    const std::string script = rendererScript("render_splay.py", KSRHOST_SPLAY_RENDERER_SOURCE);
#if defined(_WIN32)
    // On Windows "python" is looked up by _spawnlp's search.
    const intptr_t status = _spawnlp(_P_WAIT, "python", "python", script.c_str(), data.c_str(), png.c_str(), nullptr);
#else
    // The system's Python, where matplotlib comes from the distribution, as
    // for the map; else the first python3 on the path.
    const pid_t child = fork();
    if (child == 0) {
        // execl returns only on failure, and execlp then searches PATH for python3.
        execl("/usr/bin/python3", "python3", script.c_str(), data.c_str(), png.c_str(), nullptr);
        execlp("python3", "python3", script.c_str(), data.c_str(), png.c_str(), nullptr);
        _exit(kExecFailed);
    }
    int wait = 0;
    // A failed fork or wait, or a child ended by a signal, gives -1 and so a failure.
    const int status = child > 0 && waitpid(child, &wait, 0) == child && WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
#endif
    if (status != 0) {
        throw FileError("--png: drawing with " + script + " failed (it needs Python 3 with matplotlib)");
    }
    // Here the script draws straight into png, so that file is the one checked.
    requireDrawnPicture(png, png, script);
}

}  // namespace ksrhost
