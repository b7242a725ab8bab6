#pragma once
// The files one command reads and writes, checked against each other before
// any work, and the outputs replaced together. Two names are one file when
// they reach one device and inode (a symbolic or hard link, "./a.json" and
// "a.json") or, for a file not yet made, when they resolve to one path.

#include <initializer_list>
#include <string>
#include <vector>

namespace ksrhost {

class OutputFile;

class FileSet {
public:
    // A file the command reads; what names it in the message ("the design
    // file"). "-" and empty names are left out.
    void input(const std::string& path, const std::string& what);
    // A file the command writes, named by option ("-o", "--png").
    void output(const std::string& path, const std::string& option);

    // Throws HostError (exit 1) naming both when two outputs are one file or
    // an output is one of the inputs.
    void requireNoClash() const;

private:
    struct Named {
        std::string path, role;
    };
    std::vector<Named> inputs_, outputs_;
};

// Whether two names reach one file (see above).
bool sameFile(const std::string& first, const std::string& second);

// Moves every output's temporary file over its target, all or none (the
// standard output is left out: it was written as the work went). Throws
// FileError naming the output that failed and saying that every file is as
// it was.
void commitTogether(std::initializer_list<OutputFile*> outputs);

}  // namespace ksrhost
