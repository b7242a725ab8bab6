// Replacing a file so that a failure leaves the old one as it was. Runs
// natively and, for the Windows replacement, under Wine.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "exchange/file_access.h"
#include "exchange/temporary_files.h"
#include "refusing_sink.h"
#include "scratch_folder.h"

#if defined(_WIN32)
#include "platform/windows_header.h"
#else
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

using exchange_test::readBytes;
using exchange_test::ScratchFolder;
using exchange_test::writeBytes;

// Bytes large enough that part of them reaches the disk before the end.
std::string manyBytes() {
    std::string bytes;
    // The loop stops on the first line that takes the size to 300000 or more, so the text runs a
    // few bytes past that. Every call builds the same bytes, which lets a test compare a file with
    // a second call.
    for (int i = 0; bytes.size() < 300000; ++i) bytes += " 1, " + std::to_string(i) + "\r\n";
    return bytes;
}

// A fill that hands the bytes over in two pieces.
auto writing(const std::string& bytes) {
    // The lambda keeps its own copy of bytes, so the fill can be run after the argument is gone.
    // It is true only when both appends succeed, and the second is not tried once the first fails.
    return [bytes](ksr::ByteSink& out) {
        // With fewer than 10 bytes the whole text goes in the first piece and the second append
        // gets an empty string. For "" both pieces are empty.
        const size_t split = std::min<size_t>(10, bytes.size());
        return out.append(bytes.substr(0, split)) && out.append(bytes.substr(split));
    };
}

TEST(ReplaceFile, WritesANewFileAndReplacesAnOldOne) {
    ScratchFolder folder;
    const std::string path = folder.file("a.velt");
    ASSERT_EQ(ksr::replaceFile(path, writing(manyBytes())), 0);
    EXPECT_EQ(readBytes(path), manyBytes());
    // The writes go from long to short to empty, and each read checks that nothing of the longer
    // earlier content is left.
    ASSERT_EQ(ksr::replaceFile(path, writing("short\r\n")), 0);
    EXPECT_EQ(readBytes(path), "short\r\n");
    ASSERT_EQ(ksr::replaceFile(path, writing("")), 0);
    EXPECT_EQ(readBytes(path), "");
    // Only the target is in the folder after all three writes, so no temporary stays beside it.
    EXPECT_EQ(folder.entries(), (std::set<std::string>{"a.velt"}));
}

TEST(ReplaceFile, AFailureMidwayLeavesTheOldFileAndNoTemporary) {
    ScratchFolder folder;
    const std::string path = folder.file("project.velt");
    writeBytes(path, "the user's project\r\n");
    const std::string bytes = manyBytes();
    // taken runs from 0 to one byte short of the whole text. Each case expects -1, the old
    // contents and a folder that holds nothing else.
    for (size_t taken : {size_t{0}, size_t{5000}, size_t{200000}, bytes.size() - 1}) {
        const int32_t result = ksr::replaceFile(path, [&](ksr::ByteSink& out) {
            exchange_test::RefusingSink failing(out, taken);
            return failing.append(bytes);
        });
        EXPECT_EQ(result, -1) << taken;
        EXPECT_EQ(readBytes(path), "the user's project\r\n") << taken;
        EXPECT_EQ(folder.entries(), (std::set<std::string>{"project.velt"})) << taken;
    }
}

TEST(ReplaceFile, FailsWhereTheFileCannotBe) {
    ScratchFolder folder;
    // A parent folder that does not exist gives -1, and nothing is created in the scratch folder.
    EXPECT_EQ(ksr::replaceFile(folder.file("missing/a.velt"), writing("x")), -1);
    EXPECT_TRUE(folder.entries().empty());

    std::filesystem::create_directory(folder.path() / "folder");
    writeBytes(folder.path() / "folder" / "inside", "kept");
    // A folder at the target path gives -1. The checks after it show that the folder and its file
    // survive and that no temporary appears.
    EXPECT_EQ(ksr::replaceFile(folder.file("folder"), writing("x")), -1);
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "folder"));
    EXPECT_EQ(readBytes(folder.path() / "folder" / "inside"), "kept");
    EXPECT_EQ(folder.entries(), (std::set<std::string>{"folder"}));
}

TEST(ReplaceFile, ABareNameIsInTheWorkingFolder) {
    ScratchFolder folder;
    const std::filesystem::path previous = std::filesystem::current_path();
    // The working folder is changed for the call and put back on the next line, before any
    // expectation runs, so a failing check cannot leave later tests in this folder.
    std::filesystem::current_path(folder.path());
    const int32_t result = ksr::replaceFile("bare.velt", writing("bare\r\n"));
    std::filesystem::current_path(previous);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readBytes(folder.path() / "bare.velt"), "bare\r\n");
    EXPECT_EQ(folder.entries(), (std::set<std::string>{"bare.velt"}));
}

// Every refused target keeps its contents and kind, no temporary file stays,
// and the reason names what the target is.
void expectRefused(const ScratchFolder& folder, const std::string& path, const std::string& reasonPart,
                   const std::set<std::string>& entries) {
    // The refusal is asked for alone first. Then replaceFile, given a reason to fill, must give -1
    // and the same phrase. entries is the whole expected listing, so any temporary left behind
    // fails.
    EXPECT_NE(ksr::replacementRefusal(path).find(reasonPart), std::string::npos)
        << path << ": " << ksr::replacementRefusal(path);
    std::string reason;
    EXPECT_EQ(ksr::replaceFile(path, writing("new"), &reason), -1) << path;
    EXPECT_NE(reason.find(reasonPart), std::string::npos) << path << ": " << reason;
    EXPECT_EQ(folder.entries(), entries) << path;
}

TEST(ReplaceFile, RefusesAFolderAndNamesTheReason) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder.path() / "folder");
    expectRefused(folder, folder.file("folder"), "is a folder", {"folder"});
    std::string reason;
    EXPECT_EQ(ksr::replaceFile(folder.file("missing/a.velt"), writing("x"), &reason), -1);
    EXPECT_NE(reason.find("does not exist"), std::string::npos) << reason;
    // An empty refusal means that a new name in an existing folder may be written.
    EXPECT_TRUE(ksr::replacementRefusal(folder.file("new.velt")).empty());
}

TEST(FileReplacement, LeavesTheTargetUntilCommittedAndRemovesItsTemporary) {
    ScratchFolder folder;
    const std::string path = folder.file("map.png");
    writeBytes(path, "old picture");
    {
        // The second argument is the temporary file's extension, which the next lines check as the
        // last four characters of its path.
        ksr::FileReplacement replacement(path, ".png");
        ASSERT_TRUE(replacement.ok()) << replacement.reason();
        EXPECT_EQ(replacement.temporaryPath().substr(replacement.temporaryPath().size() - 4), ".png");
        EXPECT_TRUE(replacement.append("new picture"));
        EXPECT_TRUE(replacement.closeTemporary());
        EXPECT_EQ(readBytes(replacement.temporaryPath()), "new picture");
        EXPECT_EQ(readBytes(path), "old picture");
        // Two entries: the target and the temporary, which is still there after closeTemporary.
        EXPECT_EQ(folder.entries().size(), 2u);
    }
    // Leaving the scope without commit keeps the old picture and removes the temporary.
    EXPECT_EQ(readBytes(path), "old picture");
    EXPECT_EQ(folder.entries(), (std::set<std::string>{"map.png"}));

    // This replacement calls no closeTemporary: commit alone takes the appended bytes to the
    // target.
    ksr::FileReplacement replacement(path);
    ASSERT_TRUE(replacement.append("committed"));
    ASSERT_TRUE(replacement.commit()) << replacement.reason();
    EXPECT_EQ(readBytes(path), "committed");
    EXPECT_EQ(folder.entries(), (std::set<std::string>{"map.png"}));
}

TEST(FileReplacement, AnInterruptedProgramLeavesNoTemporary) {
    ScratchFolder folder;
    writeBytes(folder.path() / "a.csv", "previous a");
    ksr::FileReplacement first(folder.file("a.csv"));
    ksr::FileReplacement second(folder.file("b.csv"));
    ASSERT_TRUE(first.append("half of a") && second.append("half of b"));
    ASSERT_TRUE(first.closeTemporary() && second.closeTemporary());
    // Three entries: a.csv and two temporaries, since b.csv has no file yet.
    EXPECT_EQ(folder.entries().size(), 3u);
    // While both replacements are still alive, removeTemporaryFiles deletes their temporaries and
    // leaves the old a.csv as it was.
    ksr::removeTemporaryFiles();
    EXPECT_EQ(folder.entries(), (std::set<std::string>{"a.csv"}));
    EXPECT_EQ(readBytes(folder.path() / "a.csv"), "previous a");
}

TEST(WindowsDeviceName, ReservedWhateverTheCaseOrExtension) {
    const struct {
        const char* name;
        bool device;
    } cases[] = {
        {"NUL", true},        {"nul", true},      {"NUL.velt", true}, {"con.txt", true},  {"Prn", true},
        {"AUX.tar.gz", true}, {"COM1", true},     {"com9.log", true}, {"LPT1", true},     {"lpt9.velt", true},
        {"NUL .velt", true},  {"nul.", true},     {"CONOUT$", true},  {"COM0", false},    {"COM10", false},
        {"LPT", false},       {"null", false},    {"CONSOLE", false}, {"nul_map.csv", false}, {"a.nul", false},
        {"", false},          {"auxiliary", false},
    };
    // By the table, a reserved name counts in any case and with anything after a dot, a space
    // before the dot or a bare trailing dot. COM0, COM10, longer words and names that only contain
    // or end in nul do not count.
    for (const auto& c : cases) EXPECT_EQ(ksr::isWindowsDeviceName(c.name), c.device) << c.name;
}

#if defined(_WIN32)
TEST(ReplaceFile, RefusesWindowsDevicesAndReadOnlyFiles) {
    ScratchFolder folder;
    for (const char* name : {"NUL", "con.velt", "aux", "COM1", "lpt9.log", "PRN.txt"}) {
        // Device names give an empty expected listing: nothing may be created for them.
        expectRefused(folder, folder.file(name), "Windows device", {});
    }
    expectRefused(folder, "\\\\.\\NUL", "device path", {});
    const std::string readOnly = folder.file("kept.velt");
    writeBytes(readOnly, "the user's own");
    ASSERT_NE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY), 0);
    expectRefused(folder, readOnly, "read-only", {"kept.velt"});
    EXPECT_EQ(readBytes(readOnly), "the user's own");
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
}
#else
TEST(ReplaceFile, RefusesFifosSocketsAndFilesItsModeForbids) {
    ScratchFolder folder;
    const std::string fifo = folder.file("pipe.velt");
    // mkfifo makes a named pipe at the target. The expected listing shows that it stays in place
    // after the refusal.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    expectRefused(folder, fifo, "FIFO", {"pipe.velt"});

    const std::string socketPath = folder.file("socket.velt");
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path and a terminating zero. The zeroed address supplies the zero,
    // since copy writes none.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    // bind creates the socket file at the path. The file stays after close, which is why later
    // listings still hold socket.velt.
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    expectRefused(folder, socketPath, "socket", {"pipe.velt", "socket.velt"});
    close(listener);

    // Read-only to everyone, in a folder anyone may write: the superuser too
    // is refused, as the bits say.
    const std::string readOnly = folder.file("kept.velt");
    writeBytes(readOnly, "the user's own");
    // Mode 0444 clears every write bit, so the refusal comes from the bits themselves and not from
    // the folder.
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    expectRefused(folder, readOnly, "read-only", {"pipe.velt", "socket.velt", "kept.velt"});
    EXPECT_EQ(readBytes(readOnly), "the user's own");
    std::filesystem::create_symlink(readOnly, folder.path() / "link.velt");
    // A symbolic link to the read-only file is refused with the same reason, so the check judges
    // what the link points to.
    expectRefused(folder, folder.file("link.velt"), "read-only", {"pipe.velt", "socket.velt", "kept.velt", "link.velt"});
    ASSERT_EQ(chmod(readOnly.c_str(), 0644), 0);
    // With the write bits back, the same file is no longer refused.
    EXPECT_TRUE(ksr::replacementRefusal(readOnly).empty());
}
#endif

TEST(PathExists, ForFilesAndFoldersOnly) {
    ScratchFolder folder;
    writeBytes(folder.path() / "file", "x");
    EXPECT_TRUE(ksr::pathExists(folder.file("file")));
    // pathExists is true for a folder as well as for a file.
    EXPECT_TRUE(ksr::pathExists(folder.path().string()));
    EXPECT_FALSE(ksr::pathExists(folder.file("missing")));
}

#if !defined(_WIN32)
TEST(ReplaceFile, KeepsThePermissionBitsOfTheOldFile) {
    ScratchFolder folder;
    const std::string path = folder.file("shared.velt");
    writeBytes(path, "old");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(ksr::replaceFile(path, writing("new")), 0);
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST(ReplaceFile, WritesThroughASymbolicLink) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder.path() / "real");
    writeBytes(folder.path() / "real" / "project.velt", "old");
    std::filesystem::create_symlink(folder.path() / "real" / "project.velt", folder.path() / "link.velt");
    ASSERT_EQ(ksr::replaceFile(folder.file("link.velt"), writing("new")), 0);
    // The link is still a link, and the file it points to holds the new bytes. The top listing
    // shows that no temporary was left beside the link.
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "link.velt"));
    EXPECT_EQ(readBytes(folder.path() / "real" / "project.velt"), "new");
    EXPECT_EQ(folder.entries(), (std::set<std::string>{"real", "link.velt"}));
}
#endif

}  // namespace
