/*
 * Decides whether two names reach one file, and moves several outputs over their targets at once.
 * FileSet collects named inputs and outputs, leaving out "-" and empty names, and requireNoClash
 * compares every pair of outputs and each output with every input through sameFile. sameFile
 * trusts the file system's identity when both files exist and otherwise compares resolved paths.
 * commitTogether finishes each output and hands all file replacements to ksr::commitTogether in
 * one call.
 */
#include "host/outputs/output_set.h"

#include <filesystem>

#include "exchange/file_access.h"
#include "host/base/host_error.h"
#include "host/outputs/output_file.h"

namespace ksrhost {

namespace {

namespace fs = std::filesystem;

// Where a name leads when its file does not exist yet: a symbolic link at the
// end is followed as the system follows it when the file is made.
fs::path resolvedPath(const std::string& name) {
    // At most 40 links are followed, so a cycle of links still ends.
    std::error_code error;
    fs::path path(name);
    for (int hop = 0; hop < 40 && fs::is_symlink(fs::symlink_status(path, error)); ++hop) {
        const fs::path link = fs::read_symlink(path, error);
        if (error) break;
        // A relative link target is taken from the link's own folder.
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    // If the last call reports an error, the name is only normalized lexically.
    fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? fs::path(name).lexically_normal() : resolved;
}

// "-" is the standard stream and empty is no file, so neither can clash.
bool usable(const std::string& path) { return !path.empty() && path != "-"; }

}  // namespace

bool sameFile(const std::string& first, const std::string& second) {
    if (!usable(first) || !usable(second)) return false;
    // Identical strings are one file without asking the file system.
    if (first == second) return true;
    std::error_code error;
    // equivalent needs both files to exist; when it reports an error the resolved paths decide.
    if (fs::exists(first, error) && fs::exists(second, error)) {
        const bool same = fs::equivalent(first, second, error);
        if (!error) return same;
    }
    // For example "./a.json" and "a.json", neither made yet, resolve to one absolute path.
    return resolvedPath(first) == resolvedPath(second);
}

void FileSet::input(const std::string& path, const std::string& what) {
    if (usable(path)) inputs_.push_back({path, what});
}

void FileSet::output(const std::string& path, const std::string& option) {
    if (usable(path)) outputs_.push_back({path, option});
}

void FileSet::requireNoClash() const {
    // Only pairs with j after i are compared, so each pair is checked once and the first clash
    // found is thrown.
    for (size_t i = 0; i < outputs_.size(); ++i) {
        const Named& out = outputs_[i];
        for (size_t j = i + 1; j < outputs_.size(); ++j) {
            const Named& other = outputs_[j];
            if (!sameFile(out.path, other.path)) continue;
            throw HostError(out.role + " '" + out.path + "' and " + other.role + " '" + other.path +
                            "' are one file, and one would overwrite the other; give each its own file");
        }
        for (const Named& in : inputs_) {
            if (!sameFile(out.path, in.path)) continue;
            throw HostError(out.role + " '" + out.path + "' is " + in.role + " '" + in.path +
                            "' that this command reads; give the output a file of its own");
        }
    }
}

void commitTogether(std::initializer_list<OutputFile*> outputs) {
    std::vector<ksr::FileReplacement*> replacements;
    std::vector<OutputFile*> files;
    for (OutputFile* output : outputs) {
        // A null entry is skipped, so an output not asked for can be passed as nullptr.
        if (output == nullptr) continue;
        // The standard stream is finished (flushed) too, but only file outputs join the commit;
        // files stays parallel to replacements for the messages.
        output->finish();
        if (ksr::FileReplacement* replacement = output->replacement()) {
            replacements.push_back(replacement);
            files.push_back(output);
        }
    }
    // On failure the replacement no longer ok names the output in the message.
    if (ksr::commitTogether(replacements.data(), replacements.size())) return;
    for (size_t i = 0; i < replacements.size(); ++i) {
        if (!replacements[i]->ok()) {
            // With several outputs the message adds that none was replaced.
            files[i]->failWith(replacements.size() > 1 ? "; no output was replaced" : "");
        }
    }
    // Reached only when no replacement reports itself failed.
    throw FileError("the outputs could not be replaced; every file is as it was");
}

}  // namespace ksrhost
