/*
 * Wraps a ksr::FileReplacement in an ostream so a command writes into a temporary file that only
 * commit moves over the target. The constructor checks the name and reserves the replacement; for
 * "-" it leaves the replacement, buffer and stream null, so stream() and finish() fall back to the
 * standard stream given. finish pushes the buffered bytes out and closes the temporary, commit
 * passes this one file to commitTogether, and failWith turns the replacement's reason into a
 * FileError naming the path and the option.
 */
#include "host/outputs/output_file.h"

#include <array>
#include <filesystem>
#include <ostream>

#include "host/base/host_error.h"
#include "host/outputs/output_set.h"

namespace ksrhost {

namespace {

// Hands the stream's bytes to the replacement in pieces of a fixed size.
class ReplacementBuffer final : public std::streambuf {
public:
    // The put area is the whole 16384-byte array, so overflow runs only when it is full or when
    // the stream passes eof to flush.
    explicit ReplacementBuffer(ksr::FileReplacement& replacement) : replacement_(replacement) {
        setp(bytes_.data(), bytes_.data() + bytes_.size());
    }

protected:
    // The area is drained first, and ch then goes into the emptied area; a lone eof only asks for
    // the drain and is answered with not_eof, so the stream does not take it as a failure.
    int_type overflow(int_type ch) override {
        if (!drain()) return traits_type::eof();
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
        return ch;
    }
    // flush() reaches the buffer through sync; -1 makes the stream set badbit, which finish()
    // tests.
    int sync() override { return drain() ? 0 : -1; }

private:
    // The put area is reset before append is called, whether or not append succeeds; an empty area
    // counts as success without calling append.
    bool drain() {
        const std::string_view pending(pbase(), static_cast<size_t>(pptr() - pbase()));
        setp(bytes_.data(), bytes_.data() + bytes_.size());
        return pending.empty() || replacement_.append(pending);
    }

    ksr::FileReplacement& replacement_;
    std::array<char, 16384> bytes_{};
};

}  // namespace

void requireFileName(const std::string& path, const std::string& option) {
    // A trailing slash or backslash is refused from the text alone, before the file system is
    // asked.
    if (path.empty()) throw HostError(option + ": expected a file name, got ''");
    const char last = path.back();
    if (last == '/' || last == '\\') throw HostError(option + ": expected a file name, got the folder '" + path + "'");
    std::error_code error;
    // An error while asking is ignored, so a path whose status cannot be read is not taken for a
    // folder and goes on to the replacement.
    if (std::filesystem::is_directory(path, error)) {
        throw FileError("cannot write '" + path + "' (" + option + "): it is a folder, not a file");
    }
}

void requireFolderOf(const std::string& path, const std::string& option) {
    // A bare name such as "a.json" has an empty parent, meaning the current folder, and passes.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
        throw FileError("cannot write '" + path + "' (" + option + "): the folder '" + folder.string() +
                        "' does not exist (No such file or directory)");
    }
}

OutputFile::OutputFile(const std::string& path, const std::string& option, std::ostream& standard,
                       const std::string& suffix)
    : path_(path), option_(option), standard_(standard) {
    // For "-" nothing is reserved; the three pointers stay null.
    if (path == "-") return;
    requireFileName(path, option);
    replacement_ = std::make_unique<ksr::FileReplacement>(path, suffix);
    // fail() throws, so the buffer and stream are only made over a replacement that reports ok.
    if (!replacement_->ok()) fail();
    buffer_ = std::make_unique<ReplacementBuffer>(*replacement_);
    file_ = std::make_unique<std::ostream>(buffer_.get());
}

OutputFile::~OutputFile() = default;

std::ostream& OutputFile::stream() { return file_ ? *file_ : standard_; }

void OutputFile::failWith(const std::string& tail) const {
    // A replacement still ok means the failure was in the stream's writes, not in the replacement.
    std::string reason = replacement_->ok() ? std::string("a write failed") : replacement_->reason();
    const std::string written = "cannot be written: ";
    // A reason starting "cannot be written: " loses that prefix; any other reason R becomes "it
    // R", so both read after the path and option.
    reason = reason.rfind(written, 0) == 0 ? reason.substr(written.size()) : "it " + reason;
    // EFBIG: the process was given a limit on the size of the files it
    // writes (ulimit -f), and the output would pass it.
    if (reason.find("File too large") != std::string::npos) {
        reason += " (the output passes the file-size limit this process was given, ulimit -f)";
    }
    throw FileError("cannot write '" + path_ + "' (" + option_ + "): " + reason + tail);
}

const std::string& OutputFile::temporaryPath() {
    // finish() flushes and closes the temporary first, so another program can write it whole.
    finish();
    return replacement_->temporaryPath();
}

void OutputFile::finish() {
    if (!replacement_) {
        if (!standard_.flush()) throw FileError("cannot write the standard output (" + option_ + ")");
        return;
    }
    // The stream is flushed before the temporary is closed so the last buffered bytes reach it;
    // either failing throws.
    if (!file_->flush() || !replacement_->closeTemporary()) fail();
}

// A set of one, so a single output goes through the same all-or-none path.
void OutputFile::commit() { commitTogether({this}); }

}  // namespace ksrhost
