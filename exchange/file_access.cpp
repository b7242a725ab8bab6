/*
 * Writes a file by building its replacement beside it and renaming that over the target, so
 * readers see either the old contents or the new ones. FileReplacement resolves the target,
 * refuses anything that is not a writable regular file, and creates a uniquely named temporary in
 * the same folder. It registers that temporary with the signal-time cleanup table while signals
 * are held and copies the old file's permissions onto it. append gathers bytes in a 64 KiB buffer.
 * commit or commitTogether then flushes, syncs and closes each temporary, checks each target again
 * and moves the temporaries into place; when several files go together, hard links to the previous
 * files let a failed move put the earlier targets back. The destructor removes any temporary that
 * was not committed, and replaceFile wraps the whole sequence around a fill callback.
 */
#include "exchange/file_access.h"

#include <atomic>
#include <cctype>
#include <memory>
#include <vector>

#include "exchange/temporary_files.h"

#if defined(_WIN32)
#include "platform/windows_header.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#endif

namespace ksr {
namespace {

// Bytes gathered before one write to the temporary file.
constexpr size_t kWriteBufferSize = size_t{64} << 10;

// Shared by every temporary and kept-file name in the process; together with the process id it
// keeps names from colliding between threads and between processes, because the atomic increment
// gives each caller its own number.
std::atomic<unsigned> temporarySerial{0};

#if defined(_WIN32)

using FileHandle = HANDLE;
const FileHandle kNoFile = INVALID_HANDLE_VALUE;
constexpr const char* kSeparators = "\\/";

// file_ holds the handle as an intptr_t; these two convert between that and the platform handle.
FileHandle handleOf(std::intptr_t stored) { return reinterpret_cast<FileHandle>(stored); }
std::intptr_t stored(FileHandle file) { return reinterpret_cast<std::intptr_t>(file); }

// The system's sentence for the last error, without its full stop.
std::string lastErrorText() {
    const DWORD code = GetLastError();
    char text[512] = {};
    // FormatMessageA returns the count of characters written and 0 when it fails, so a failure
    // leaves message empty and falls back to the code number.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text, sizeof text, nullptr);
    std::string message(text, length);
    // Trims the trailing CR, LF, full stop and spaces so the text can sit inside "(...)" in a
    // message; "The system cannot find the path specified.\r\n" ends at "specified".
    while (!message.empty() && (message.back() == '\r' || message.back() == '\n' || message.back() == '.' ||
                                message.back() == ' ')) {
        message.pop_back();
    }
    return message.empty() ? "Windows error " + std::to_string(code) : message;
}

bool missingFolderError() {
    const DWORD code = GetLastError();
    return code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND;
}

bool createTemporary(const std::string& path, FileHandle& file) {
    // CREATE_NEW fails when the name already exists, which nameTaken recognises so the constructor
    // tries the next serial; share mode 0 keeps others from opening the file while it is held.
    file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file != kNoFile;
}

bool nameTaken() { return GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS; }

std::string processNumber() { return std::to_string(GetCurrentProcessId()); }

bool writeAll(FileHandle file, const char* bytes, size_t size) {
    while (size > 0) {
        // WriteFile takes a DWORD length, so at most 1 GiB goes per call: a 3 GiB block takes
        // three calls. A zero-byte write counts as failure, so the loop cannot spin forever.
        const DWORD chunk = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(file, bytes, chunk, &written, nullptr) || written == 0) return false;
        bytes += written;
        size -= written;
    }
    return true;
}

bool syncFile(FileHandle file) { return FlushFileBuffers(file) != 0; }
bool closeFile(FileHandle file) { return CloseHandle(file) != 0; }
void removeFile(const std::string& path) { DeleteFileA(path.c_str()); }

bool moveFile(const std::string& from, const std::string& to) {
    // REPLACE_EXISTING lets the move overwrite the target; WRITE_THROUGH makes the call return
    // only once the move has been flushed to disk.
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool linkFile(const std::string& existing, const std::string& name) {
    // CreateHardLinkA takes the new name first, the reverse of this function's parameters.
    return CreateHardLinkA(name.c_str(), existing.c_str(), nullptr) != 0;
}

// File attributes stay with the old file; a read-only one is refused before.
bool copyPermissions(const std::string&, FileHandle) { return true; }

// Windows paths are used as given; no links are followed.
std::string resolvedTarget(const std::string& target) { return target; }

// A path into the device namespace ("\\.\COM1", "\\?\GLOBALROOT\...").
bool devicePath(const std::string& path) {
    // "\\.\COM1" passes: characters 0, 1 and 3 are separators of either kind and character 2 is
    // '.'.
    return path.size() >= 4 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/') &&
           (path[2] == '.' || path[2] == '?') && (path[3] == '\\' || path[3] == '/');
}

std::string fileNameOf(const std::string& path) {
    // ':' counts as a separator, so "C:nul" yields "nul".
    const size_t separator = path.find_last_of(":\\/");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// Returns "" when the target may be replaced and otherwise a phrase that follows the path in a
// message. A target that does not exist yet is accepted, because it will be created.
std::string refusalOf(const std::string& target) {
    if (devicePath(target)) return "is a device path, not a file";
    if (isWindowsDeviceName(fileNameOf(target))) return "is the name of a Windows device, not a file";
    const DWORD attributes = GetFileAttributesA(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return {};
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "is a folder, not a file";
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return "is a device, not a file";
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return "is read-only";
    return {};
}

#else

using FileHandle = int;
constexpr FileHandle kNoFile = -1;
constexpr const char* kSeparators = "/";

FileHandle handleOf(std::intptr_t stored) { return static_cast<FileHandle>(stored); }
std::intptr_t stored(FileHandle file) { return file; }

std::string lastErrorText() { return std::strerror(errno); }
bool missingFolderError() { return errno == ENOENT || errno == ENOTDIR; }

// Created with the mode a new file gets from the process's umask.
bool createTemporary(const std::string& path, FileHandle& file) {
    // O_EXCL makes creation fail with EEXIST when the name exists, which drives the retry;
    // O_CLOEXEC keeps the descriptor out of programs started by exec.
    file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return file != kNoFile;
}

bool nameTaken() { return errno == EEXIST; }

std::string processNumber() { return std::to_string(getpid()); }

bool writeAll(FileHandle file, const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t written = write(file, bytes, size);
        // An interrupted write is retried. A write of 0 bytes sets ENOSPC so lastErrorText has a
        // reason, and a short write loops on the rest.
        if (written < 0 && errno == EINTR) continue;
        if (written == 0) errno = ENOSPC;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool syncFile(FileHandle file) { return fsync(file) == 0; }
bool closeFile(FileHandle file) { return close(file) == 0; }
void removeFile(const std::string& path) { unlink(path.c_str()); }
// The temporary sits in the target's folder, so it is on the same filesystem and rename replaces
// the target in one step.
bool moveFile(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }
bool linkFile(const std::string& existing, const std::string& name) {
    return link(existing.c_str(), name.c_str()) == 0;
}

// The new file keeps the owner, group and permission bits of the one it
// replaces. Only the superuser may give a file to another user: anyone else
// keeps the group where they belong to it and otherwise becomes the owner of
// the new file, with the old bits (a set-user-ID or set-group-ID bit the
// system would not let stand is dropped by it).
bool copyPermissions(const std::string& target, FileHandle file) {
    struct stat old {};
    // With no old file to copy from, the new file keeps the mode it was created with.
    if (stat(target.c_str(), &old) != 0) return true;
    // Tries owner and group first, then group alone. If both fail, the error is cleared and
    // ignored; only a failing fchmod is reported.
    if (fchown(file, old.st_uid, old.st_gid) != 0 && fchown(file, static_cast<uid_t>(-1), old.st_gid) != 0) {
        errno = 0;
    }
    // 07777 keeps the permission, set-ID and sticky bits and drops the file-type bits.
    return fchmod(file, old.st_mode & 07777) == 0;
}

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

// The folder part of a path, for a relative link's text; "" for a bare name.
std::string linkFolderOf(const std::string& path) {
    // Keeps the trailing slash: "a/b/link" gives "a/b/", so relative link text "x" becomes
    // "a/b/x".
    const size_t separator = path.find_last_of('/');
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

// The file a symbolic link names, so that the link itself stays a link. A
// link to a file that does not exist yet is followed too (as the system
// follows it when a file is opened through it): the new file is made where
// the link points. Chains of links are followed up to the system's own
// limit of 40.
std::string resolvedTarget(const std::string& target) {
    // realpath succeeds only when the whole chain exists; otherwise the loop below follows the
    // links by hand.
    const std::unique_ptr<char, FreeDeleter> resolved(realpath(target.c_str(), nullptr));
    if (resolved) return std::string(resolved.get());
    std::string path = target;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat status {};
        // Stops at the first path that cannot be examined or is not a link, such as the missing
        // file a dangling link names.
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
        // A link's st_size is the length of its text. The 256 extra bytes let a result that fills
        // the buffer be recognised as truncated, in which case the path reached so far is kept.
        std::string text(static_cast<size_t>(status.st_size > 0 ? status.st_size : 0) + 256, '\0');
        const ssize_t length = readlink(path.c_str(), text.data(), text.size());
        if (length <= 0 || static_cast<size_t>(length) >= text.size()) return path;
        text.resize(static_cast<size_t>(length));
        // Absolute link text replaces the path; relative text is read against the link's own
        // folder. "/data/out.csv" pointing to "../real.csv" becomes "/data/../real.csv".
        path = text.front() == '/' ? text : linkFolderOf(path) + text;
    }
    return path;
}

bool inGroup(gid_t group) {
    if (getegid() == group) return true;
    gid_t groups[256];
    // Supplementary groups are read only up to 256; a getgroups error returns -1, and the loop
    // then runs zero times.
    const int count = getgroups(256, groups);
    for (int i = 0; i < count; ++i) {
        if (groups[i] == group) return true;
    }
    return false;
}

std::string refusalOf(const std::string& target) {
    struct stat status {};
    if (stat(target.c_str(), &status) != 0) {
        // A missing target is accepted. Any other failure, such as EACCES on a folder in the path,
        // refuses with the system's reason.
        if (errno == ENOENT) return {};
        return std::string("cannot be reached: ") + std::strerror(errno);
    }
    if (S_ISDIR(status.st_mode)) return "is a folder, not a file";
    if (S_ISCHR(status.st_mode)) return "is a character device, not a file";
    if (S_ISBLK(status.st_mode)) return "is a block device, not a file";
    if (S_ISFIFO(status.st_mode)) return "is a FIFO (named pipe), not a file";
    if (S_ISSOCK(status.st_mode)) return "is a socket, not a file";
    if (!S_ISREG(status.st_mode)) return "is not a regular file";
    // The system lets the superuser write any file; its bits still say
    // whether the user meant it to be written.
    const uid_t user = geteuid();
    // Picks the bit that governs this user. For mode 0644 owned by another user whose group the
    // caller is not in, S_IWOTH applies; it is clear, so the target is refused.
    const mode_t bit = user == 0                    ? (S_IWUSR | S_IWGRP | S_IWOTH)
                       : user == status.st_uid      ? S_IWUSR
                       : inGroup(status.st_gid)     ? S_IWGRP
                                                    : S_IWOTH;
    if ((status.st_mode & bit) == 0) return "is read-only (Permission denied)";
    return {};
}

#endif

// The folder holding path; "." for a bare name. A separator that stands for
// a root ("/", "C:\") is kept.
std::string folderOf(const std::string& path) {
    // "/x" gives "/", "C:\x" gives "C:\", "a/b" gives "a", and "name" gives ".".
    const size_t separator = path.find_last_of(kSeparators);
    if (separator == std::string::npos) return ".";
    if (separator == 0 || path[separator - 1] == ':') return path.substr(0, separator + 1);
    return path.substr(0, separator);
}

std::string joined(const std::string& folder, const std::string& name) {
    // folder is never empty here, because folderOf returns "." for a bare name; "." and "f" give
    // "./f".
    const char last = folder.back();
    return (last == '/' || last == '\\') ? folder + name : folder + "/" + name;
}

}  // namespace

bool pathExists(const std::string& path) {
#if defined(_WIN32)
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
    struct stat status {};
    // stat follows links, so a dangling link counts as missing.
    return stat(path.c_str(), &status) == 0;
#endif
}

// Only the part before the first dot is compared, upper-cased and with trailing spaces trimmed:
// "com3.log" gives "COM3" (true), "con .txt" gives "CON" (true), and "COM0" is false.
bool isWindowsDeviceName(std::string_view fileName) {
    std::string name;
    for (const char ch : fileName) {
        if (ch == '.') break;
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL" || name == "CONIN$" || name == "CONOUT$") {
        return true;
    }
    return name.size() == 4 && (name.compare(0, 3, "COM") == 0 || name.compare(0, 3, "LPT") == 0) && name[3] >= '1' &&
           name[3] <= '9';
}

std::string replacementRefusal(const std::string& target) {
    try {
        // Checks the same resolved path the constructor would use, without creating anything; an
        // exception while building the strings becomes the out-of-memory reason.
        return refusalOf(resolvedTarget(target));
    } catch (...) {
        return "cannot be checked (out of memory)";
    }
}

// file_ starts as no file, so every early return leaves a closed state that append and the
// destructor recognise.
FileReplacement::FileReplacement(const std::string& target, const std::string& suffix) : file_(stored(kNoFile)) {
    target_ = resolvedTarget(target);
    if (const std::string refusal = refusalOf(target_); !refusal.empty()) {
        fail(refusal);
        return;
    }
    const std::string folder = folderOf(target_);
    FileHandle file = kNoFile;
    // Only a name collision moves on to the next serial, for up to 100 tries; any other creation
    // error fails at once. Folder "/data", pid 4711, serial 7 and suffix ".tmp" give
    // "/data/.ksr-4711-7.tmp".
    for (int attempt = 0; attempt < 100 && file == kNoFile; ++attempt) {
        const std::string path =
            joined(folder, ".ksr-" + processNumber() + "-" + std::to_string(temporarySerial++) + suffix);
        // Signals stay blocked from creation through registration, so no ending signal arrives
        // while the file exists but the table does not know it.
        const SignalsHeld held;
        if (createTemporary(path, file)) {
            temporaryPath_ = path;
            watchTemporaryFile(path.c_str());
        } else if (!nameTaken()) {
            if (missingFolderError()) {
                fail("cannot be written: the folder '" + folder + "' does not exist (" + lastErrorText() + ")");
            } else {
                fail("cannot be written: " + lastErrorText());
            }
            return;
        }
    }
    if (file == kNoFile) {
        fail("cannot be written: no free name for a temporary file in '" + folder + "'");
        return;
    }
    file_ = stored(file);
    // On failure the handle stays open and the temporary stays registered; the destructor closes
    // and removes it.
    if (!copyPermissions(target_, file)) fail("cannot be written: " + lastErrorText());
}

FileReplacement::~FileReplacement() {
    // Closes a handle still open, then removes an uncommitted temporary and its table entry
    // together while signals are held.
    if (handleOf(file_) != kNoFile) closeFile(handleOf(file_));
    if (!temporaryPath_.empty() && !committed_) {
        const SignalsHeld held;
        removeFile(temporaryPath_);
        forgetTemporaryFile(temporaryPath_.c_str());
    }
}

bool FileReplacement::fail(const std::string& problem) {
    // Only the first problem is kept. Returning false lets callers write "return step ||
    // fail(...)".
    if (problem_.empty()) problem_ = problem;
    return false;
}

bool FileReplacement::flushBuffer() {
    const bool written = writeAll(handleOf(file_), buffer_.data(), buffer_.size());
    // The buffer is emptied even when the write fails.
    buffer_.clear();
    return written || fail("cannot be written: " + lastErrorText());
}

bool FileReplacement::append(std::string_view bytes) {
    if (!ok() || handleOf(file_) == kNoFile) return fail("cannot be written: the file is closed");
    // Flushes when the new bytes would not fit: 60 KiB held plus 10 KiB more flushes the 60 first.
    // Bytes over 64 KiB always trigger this flush, so they are written directly only after the
    // bytes before them.
    if (buffer_.size() + bytes.size() > kWriteBufferSize && !flushBuffer()) return false;
    if (bytes.size() > kWriteBufferSize) {
        return writeAll(handleOf(file_), bytes.data(), bytes.size()) || fail("cannot be written: " + lastErrorText());
    }
    buffer_.append(bytes);
    return true;
}

bool FileReplacement::closeTemporary() {
    // Already closed: the result just reflects the recorded state, so calling this twice is
    // harmless.
    if (handleOf(file_) == kNoFile) return ok();
    // When a problem is already recorded, flushing and syncing are skipped. Otherwise the data
    // reaches the disk before the rename makes it visible.
    const bool written = ok() && flushBuffer() && (syncFile(handleOf(file_)) || fail("cannot be written: " + lastErrorText()));
    // The close runs even after a failed write, so the handle is never left open.
    const bool closed = closeFile(handleOf(file_)) || fail("cannot be written: " + lastErrorText());
    file_ = stored(kNoFile);
    return written && closed;
}

bool FileReplacement::readyToMove() {
    if (!closeTemporary()) return false;
    // The target is checked again after writing, because it may have become read-only or something
    // other than a file since the constructor ran.
    if (const std::string refusal = refusalOf(target_); !refusal.empty()) return fail(refusal);
    return true;
}

bool FileReplacement::commit() {
    FileReplacement* const self = this;
    // A group of one, which skips the keeping of previous files.
    return commitTogether(&self, 1);
}

bool commitTogether(FileReplacement* const* replacements, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // Every temporary is closed and checked before any target is touched; one failure leaves
        // all targets as they were.
        if (!replacements[i]->readyToMove()) return false;
    }
    const SignalsHeld held;
    // The previous file of each target, while later targets are replaced.
    std::vector<std::string> previous(count);
    std::vector<char> existed(count, 0);
    // A single move needs no undo, so previous files are kept only for groups.
    if (count > 1) {
        for (size_t i = 0; i < count; ++i) {
            const std::string& target = replacements[i]->target_;
            if (!pathExists(target)) continue;
            existed[i] = 1;
            const std::string kept =
                joined(folderOf(target), ".ksr-" + processNumber() + "-" + std::to_string(temporarySerial++) + ".old");
            // If the link fails, previous stays empty and this target cannot be put back later.
            if (linkFile(target, kept)) {
                previous[i] = kept;
                watchTemporaryFile(kept.c_str());
            }
        }
    }
    const auto dropPrevious = [&] {
        for (const std::string& kept : previous) {
            if (kept.empty()) continue;
            removeFile(kept);
            forgetTemporaryFile(kept.c_str());
        }
    };
    for (size_t i = 0; i < count; ++i) {
        FileReplacement& r = *replacements[i];
        if (moveFile(r.temporaryPath_, r.target_)) {
            r.committed_ = true;
            forgetTemporaryFile(r.temporaryPath_.c_str());
            continue;
        }
        // This replacement stays uncommitted, so its destructor removes its temporary, as do the
        // destructors of the later ones.
        r.fail("cannot be written: " + lastErrorText());
        // Back to the previous files, newest first.
        for (size_t j = i; j-- > 0;) {
            FileReplacement& done = *replacements[j];
            if (!previous[j].empty()) {
                // Moving the kept file back clears its entry, so dropPrevious does not remove it.
                if (moveFile(previous[j], done.target_)) {
                    forgetTemporaryFile(previous[j].c_str());
                    previous[j].clear();
                }
            } else if (existed[j] == 0) {
                // A target that did not exist before the group began is removed again.
                removeFile(done.target_);
            }
        }
        // Removes the kept links that remain; after a successful group they are the old files'
        // second names.
        dropPrevious();
        return false;
    }
    dropPrevious();
    return true;
}

int32_t replaceFile(const std::string& target, const std::function<bool(ByteSink&)>& fill, std::string* reason) {
    try {
        FileReplacement replacement(target);
        // fill writes through the ByteSink interface. If it returns false without recording a
        // problem, the reason is plain "cannot be written".
        const bool written = replacement.ok() && fill(replacement) && replacement.commit();
        if (!written && reason != nullptr) {
            *reason = replacement.ok() ? std::string("cannot be written") : replacement.reason();
        }
        return written ? 0 : -1;
    } catch (...) {
        // Out of memory while the bytes were made: the temporary file is gone
        // with the object that owned it.
        if (reason != nullptr) reason->clear();
        // An exception leaves the reason empty.
        return -1;
    }
}

}  // namespace ksr
