// libksr.so loaded as ksrhost loads it. The export list it resolves is
// checked against ksr.def and ksr.h in tests/exports/export_list_test.cpp.

#include "host/module/module_loader.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/base/host_error.h"
#include "host/module/module_image.h"

namespace ksrhost {
namespace {

TEST(LoadedModule, ResolvesTheExportsOfLibksr) {
    const LoadedModule module(KSR_MODULE_PATH);
    EXPECT_EQ(module.path(), KSR_MODULE_PATH);
    ASSERT_NE(module.exports().DLLVersion, nullptr);
    EXPECT_EQ(module.exports().DLLVersion(), 1000030);
    const char* name = nullptr;
    EXPECT_EQ(module.exports().DLLGetName(&name), 0);
    EXPECT_STREQ(name, "KSR Array");
    module.require({"DLLVersion", "DLLGetName"});
    EXPECT_THROW(module.require({"DLLNoSuchExport"}), std::logic_error);
    EXPECT_TRUE(module.missingExports().empty());
}

std::string moduleBytes() {
    std::ifstream in(KSR_MODULE_PATH, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The system loader faults on such files; they are refused before it sees
// them, with a message naming the file and what is wrong.
TEST(LoadedModule, ATruncatedOrForeignFileIsRefusedBeforeLoading) {
    const std::string whole = moduleBytes();
    // The file must be larger than 100000 bytes, or the first_100k case would not be cut short at
    // all.
    ASSERT_GT(whole.size(), 100000u);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "ksrhost-module-image-test";
    std::filesystem::create_directories(folder);
    const struct {
        const char* name;
        std::string bytes;
        const char* problem;
    } cases[] = {
        {"first_100k.so", whole.substr(0, 100000), "is truncated or damaged"},
        {"headers_only.so", whole.substr(0, 40), "is truncated or damaged: its headers"},
        {"text.so", "not a module at all\n", "is not a shared object (no ELF header)"},
        {"empty.so", "", "is not a shared object (no ELF header)"},
    };
    for (const auto& c : cases) {
        const std::string path = (folder / c.name).string();
        // The temporary stream is flushed and closed at the end of this statement, before the
        // loader opens the file.
        std::ofstream(path, std::ios::binary) << c.bytes;
        try {
            const LoadedModule module(path);
            // ADD_FAILURE records the failure but does not stop, so the remaining cases still run.
            ADD_FAILURE() << c.name << " loaded";
        } catch (const HostError& e) {
            const std::string message = e.what();
            EXPECT_EQ(e.exitStatus(), kExitBadInput);
            EXPECT_NE(message.find("cannot load the module '" + path + "': the file " + c.problem), std::string::npos)
                << message;
        }
    }
    std::filesystem::remove_all(folder);
    EXPECT_EQ(moduleFileProblem(KSR_MODULE_PATH), std::nullopt);
}

TEST(ModuleImage, EveryCutOfTheModuleIsNamedTruncated) {
    const std::string whole = moduleBytes();
    EXPECT_EQ(imageProblem(whole, nativeImageFormat()), std::nullopt);
    // The cut sizes range from nothing to one byte short of the whole file, and each one must be
    // reported.
    for (size_t size : {size_t{0}, size_t{63}, size_t{64}, size_t{4096}, whole.size() / 2, whole.size() - 1}) {
        EXPECT_NE(imageProblem(whole.substr(0, size), nativeImageFormat()), std::nullopt) << size;
    }
    const std::optional<std::string> asDll = imageProblem(whole, ImageFormat::pe32);
    ASSERT_TRUE(asDll.has_value());
    EXPECT_EQ(*asDll, "is not a Windows DLL (no MZ header)");
}

TEST(ModuleImage, AWindowsDllIsCheckedByItsSectionTable) {
    // A minimal PE32 DLL: MZ, PE header at 64, i386, one section of 16 bytes
    // at 512.
    std::string dll(528, '\0');
    // Writes the value little-endian into size bytes starting at offset at.
    auto put = [&](size_t at, uint32_t value, int size) {
        for (int i = 0; i < size; ++i) dll[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
    };
    dll[0] = 'M';
    dll[1] = 'Z';
    // The word at 0x3c gives the offset of the PE header, here 64.
    put(0x3c, 64, 4);
    dll.replace(64, 4, std::string("PE\0\0", 4));
    put(68, 0x14c, 2);   // i386
    put(70, 1, 2);       // one section
    put(84, 224, 2);     // optional header size
    put(86, 0x2102, 2);  // a 32-bit DLL
    put(88, 0x10b, 2);   // PE32
    // The section table starts after the 4-byte signature, the 20-byte file header and the
    // 224-byte optional header: 64 + 24 + 224 = 312. Its raw size, at +16, is 16, and its file
    // offset, at +20, is 512, so its data ends at 528, exactly the string's length.
    const size_t section = 88 + 224;
    put(section + 16, 16, 4);
    put(section + 20, 512, 4);
    EXPECT_EQ(imageProblem(dll, ImageFormat::pe32), std::nullopt);
    // Cutting the image to 520 bytes ends it inside the section data, which runs from 512 to 528.
    EXPECT_NE(imageProblem(dll.substr(0, 520), ImageFormat::pe32).value_or("").find("truncated"), std::string::npos);
    EXPECT_NE(imageProblem(dll, ImageFormat::pe64).value_or("").find("another processor"), std::string::npos);
    // Clearing 0x2000 from 0x2102 removes the DLL flag and keeps the rest.
    put(86, 0x0102, 2);
    EXPECT_EQ(imageProblem(dll, ImageFormat::pe32), "is a program, not a DLL");
}

// The file of the mathematics library this test runs with.
std::string mathLibraryPath() {
    Dl_info info{};
    // dladdr reports the shared object that holds erfc, which is the math library this test was
    // linked with. An empty string on failure is then caught by the '/' assertion.
    double (*const function)(double) = &::erfc;
    if (dladdr(reinterpret_cast<void*>(function), &info) == 0 || info.dli_fname == nullptr) return {};
    return info.dli_fname;
}

TEST(LoadedModule, ALibraryWithoutTheExportsLoadsAndNamesWhatItLacks) {
    const std::string path = mathLibraryPath();
    ASSERT_NE(path.find('/'), std::string::npos) << path;
    const LoadedModule other(path);
    const std::vector<ExportEntry> missing = other.missingExports();
    // The math library loads, yet it has no entry of the export table, and missingExports lists
    // them all in table order.
    ASSERT_EQ(missing.size(), kExportTable.size());
    for (size_t i = 0; i < missing.size(); ++i) EXPECT_EQ(missing[i].ordinal, kExportTable[i].ordinal);
    try {
        other.require({"CI_GetCompFR"});
        FAIL() << "required export found";
    } catch (const HostError& e) {
        EXPECT_NE(std::string(e.what()).find("lacks the export CI_GetCompFR (ordinal 416)"), std::string::npos)
            << e.what();
    }
}

// A name without a folder is the file in the current folder, never one the
// system's library search finds.
TEST(LoadedModule, ANameWithoutAFolderIsNeverSearchedFor) {
    try {
        // A bare name is taken to mean ./libm.so.6, which does not exist in the current folder, so
        // the load must fail even though the system has that library.
        LoadedModule module("libm.so.6");
        FAIL() << "loaded " << module.path();
    } catch (const HostError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot load the module './libm.so.6'"), std::string::npos) << e.what();
    }
}

TEST(LoadedModule, AModuleThatCannotBeLoadedIsNamed) {
    try {
        LoadedModule module("/nonexistent/libksr.so");
        FAIL() << "loaded";
    } catch (const HostError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot load the module '/nonexistent/libksr.so'"), std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace ksrhost
