// Several files replaced as one: all of them, or none. Runs natively and,
// for the Windows moves and hard links, under Wine.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "exchange/file_access.h"
#include "scratch_folder.h"

namespace {

using exchange_test::readBytes;
using exchange_test::ScratchFolder;
using exchange_test::writeBytes;

struct Target {
    const char* name;
    const char* old;  // nullptr: no file before
};

// Replacements of the targets, each filled with "new <name>".
std::vector<std::unique_ptr<ksr::FileReplacement>> replacing(const ScratchFolder& folder,
                                                             const std::vector<Target>& targets) {
    std::vector<std::unique_ptr<ksr::FileReplacement>> replacements;
    for (const Target& t : targets) {
        if (t.old != nullptr) writeBytes(folder.path() / t.name, t.old);
        replacements.push_back(std::make_unique<ksr::FileReplacement>(folder.file(t.name)));
        EXPECT_TRUE(replacements.back()->ok()) << replacements.back()->reason();
        EXPECT_TRUE(replacements.back()->append(std::string("new ") + t.name));
    }
    return replacements;
}

std::vector<ksr::FileReplacement*> pointers(const std::vector<std::unique_ptr<ksr::FileReplacement>>& owned) {
    std::vector<ksr::FileReplacement*> list;
    for (const auto& r : owned) list.push_back(r.get());
    return list;
}

TEST(ReplacementSet, EveryTargetReceivesItsBytesAndNothingIsLeft) {
    const ScratchFolder folder;
    const std::vector<Target> targets = {{"section.csv", "old section"}, {"line.csv", nullptr}, {"pic.png", "old"}};
    auto owned = replacing(folder, targets);
    std::vector<ksr::FileReplacement*> list = pointers(owned);
    ASSERT_TRUE(ksr::commitTogether(list.data(), list.size()));
    owned.clear();
    for (const Target& t : targets) EXPECT_EQ(readBytes(folder.path() / t.name), std::string("new ") + t.name);
    EXPECT_EQ(folder.entries(), (std::set<std::string>{"section.csv", "line.csv", "pic.png"}));
}

// The move of a later target fails after the earlier ones were moved: each
// earlier target gets its previous file back (or is gone again where there
// was none), and no temporary or kept copy stays.
TEST(ReplacementSet, AFailedLaterMovePutsTheEarlierFilesBack) {
    struct Case {
        const char* what;
        std::vector<Target> targets;
        size_t failing;
    };
    const std::vector<Case> cases = {
        {"the second of two", {{"section.csv", "old section"}, {"line.csv", "old line"}}, 1},
        {"the third, the first new", {{"a.json", nullptr}, {"b.json", "old b"}, {"c.json", "old c"}}, 2},
        {"the first", {{"a.json", "old a"}, {"b.json", "old b"}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchFolder folder;
        auto owned = replacing(folder, c.targets);
        std::vector<ksr::FileReplacement*> list = pointers(owned);
        // Checks pass, then the move itself fails: its temporary file is gone.
        ASSERT_TRUE(owned[c.failing]->closeTemporary());
        std::filesystem::remove(owned[c.failing]->temporaryPath());
        EXPECT_FALSE(ksr::commitTogether(list.data(), list.size()));
        EXPECT_FALSE(owned[c.failing]->ok());
        EXPECT_NE(owned[c.failing]->reason().find("cannot be written"), std::string::npos);
        owned.clear();
        std::set<std::string> expected;
        for (const Target& t : c.targets) {
            if (t.old == nullptr) {
                EXPECT_FALSE(std::filesystem::exists(folder.path() / t.name)) << t.name;
            } else {
                EXPECT_EQ(readBytes(folder.path() / t.name), t.old) << t.name;
                expected.insert(t.name);
            }
        }
        EXPECT_EQ(folder.entries(), expected);
    }
}

// A target refused at the last check (made read-only meanwhile) stops the
// set before any move.
TEST(ReplacementSet, ATargetRefusedAtTheEndStopsEveryMove) {
    const ScratchFolder folder;
    auto owned = replacing(folder, {{"section.csv", "old section"}, {"line.csv", "old line"}});
    std::vector<ksr::FileReplacement*> list = pointers(owned);
    std::filesystem::remove(folder.path() / "line.csv");
    std::filesystem::create_directory(folder.path() / "line.csv");
    EXPECT_FALSE(ksr::commitTogether(list.data(), list.size()));
    EXPECT_EQ(owned[1]->reason(), "is a folder, not a file");
    owned.clear();
    EXPECT_EQ(readBytes(folder.path() / "section.csv"), "old section");
    EXPECT_EQ(folder.entries(), (std::set<std::string>{"section.csv", "line.csv"}));
}

}  // namespace
