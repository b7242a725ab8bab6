// ksrhost: the reference host of the KSR line-array module. It loads the
// module as a simulation host does and lets a designer or a tester script it.

#include <iostream>
#include <new>

#include <nlohmann/json.hpp>

#include "host/base/host_error.h"
#include "host/base/memory_use.h"
#include "host/cli/commands.h"
#include "host/outputs/interruption.h"

namespace {

using namespace ksrhost;

// The command names used by both the "unknown command" and the "a command is required" messages;
// the list is plain text, so a new top-level sub-command must also be added here to be named in
// them.
constexpr const char* kCommands = "info, predict, map, velt, design, data";

// The first argument that is neither an option nor an option's value: the
// sub-command the user meant.
std::string firstWord(int argc, char** argv) {
    // Index 0 is the program, so the scan starts at 1; "--module" consumes the word after it as
    // its value, so a module path is never taken for the command. For example "ksrhost --module
    // lib.so predcit" returns "predcit".
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--module") {
            ++i;
        } else if (!word.empty() && word[0] != '-') {
            return word;
        }
    }
    // Empty when every word is an option or the value of --module; main then reports that a
    // command is required instead of naming an unknown one.
    return {};
}

// Standard output is flushed before the message goes to standard error, so output already printed
// appears before the error when both streams share a terminal or file. The status is returned so
// that callers can write "return fail(...)".
int fail(int status, const std::string& message) {
    std::cout.flush();
    std::cerr << "ksrhost: error: " << message << "\n";
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "ksrhost: the reference host of the KSR line-array module.\n"
        "info, predict and map load the module (libksr.so beside this program on Linux, ksr.dll by ordinal on\n"
        "Windows) and reach the model through its exports only, in a host's calling order. velt and design use\n"
        "the module's portable core directly (the exchange files and design rules have no exports), and so does data\n"
        "(the measured balloons have no export).\n"
        "Options may come in any order, before or after the sub-command's files.",
        "ksrhost"};
    app.footer(
        "Exit status: 0 success; 1 bad input (an option, a field of a design, scene or seats file, a module that\n"
        "cannot be loaded); 2 a file could not be read or written, or memory ran out. Every error names the file,\n"
        "field or option.");
    // CLI11 takes a positive count as both the least and the most, so exactly one top-level
    // sub-command is accepted. Nested ones such as splay under design are not counted here.
    app.require_subcommand(1);
    // Options of the top level (--module) may also stand after the sub-command.
    app.fallthrough();
    // Paths may start with '/' (Wine passes Unix paths through); on Windows
    // CLI11 would otherwise take them for "/option" switches.
    app.allow_windows_style_options(false);
    // Stays empty without --module; only info, predict and map hand it to LoadedModule.
    std::string modulePath;
    app.add_option("--module", modulePath, "The module to load instead of the one beside this program");

    InfoOptions info;
    PredictOptions predict;
    MapOptions map;
    VeltOptions velt;
    DesignOptions design;
    SplayOptions splay;
    DataOptions data;
    // Each add function binds the sub-command's options to the struct above, so parsing fills
    // these locals; the returned pointers are asked parsed() after parsing to choose what runs.
    CLI::App* infoCommand = addInfoCommand(app, info);
    CLI::App* predictCommand = addPredictCommand(app, predict);
    CLI::App* mapCommand = addMapCommand(app, map);
    const VeltCommands veltCommands = addVeltCommands(app, velt);
    CLI::App* checkCommand = addDesignCommands(app, design);
    // splay hangs under the design sub-command, so it can only be added after addDesignCommands
    // has created "design".
    CLI::App* splayCommand = addSplayCommand(*app.get_subcommand("design"), splay);
    CLI::App* dataExportCommand = addDataCommands(app, data);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // Help requests end here through app.exit, which prints the help and returns its status,
        // not kExitBadInput.
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // When parsing failed before any sub-command was recognised, the first bare word is taken
        // to be the mistyped command.
        const std::string word = firstWord(argc, argv);
        if (app.get_subcommands().empty() && !word.empty()) {
            return fail(kExitBadInput, "unknown command '" + word + "'; expected one of " + kCommands +
                                           " (ksrhost --help lists them)");
        }
        if (app.get_subcommands().empty()) {
            return fail(kExitBadInput, std::string("a command is required: one of ") + kCommands);
        }
        // A sub-command was recognised, so the error concerns its options, and the message points
        // at that sub-command's own help.
        return fail(kExitBadInput, std::string(e.what()) + " (ksrhost " + app.get_subcommands().front()->get_name() +
                                       " --help lists the options)");
    }

    // Done after parsing succeeded and before any command runs.
    removeTemporariesOnInterruption();
    try {
        // Each command that needs the module loads it from modulePath; the LoadedModule is a
        // temporary that lives only for that one call.
        if (infoCommand->parsed()) runInfo(LoadedModule(modulePath), info, std::cout);
        if (predictCommand->parsed()) runPredict(LoadedModule(modulePath), predict, std::cout);
        if (mapCommand->parsed()) runMap(LoadedModule(modulePath), map, std::cout);
        if (veltCommands.import->parsed()) runVeltImport(velt, std::cout);
        if (veltCommands.exportFile->parsed()) runVeltExport(velt, std::cout);
        if (checkCommand->parsed()) runDesignCheck(design, std::cout);
        if (splayCommand->parsed()) runSplay(splay, std::cout);
        if (dataExportCommand->parsed()) runDataExport(data, std::cout);
    } catch (const FileError& e) {
        return fail(kExitFileAccess, e.what());
    } catch (const HostError& e) {
        return fail(e.exitStatus(), e.what());
    } catch (const std::bad_alloc&) {
        // Every output is still a temporary file, removed on the way out; the
        // previous files are as they were.
        const std::string& advice = MemoryUse::advice();
        // The description and advice come from the MemoryUse objects the commands construct, for
        // example "out of memory while mapping 5000 seats in plan; nothing was written (take a
        // larger --resolution, smaller areas or fewer arrays)". The parenthesis is added only when
        // the advice is not empty.
        return fail(kExitFileAccess, "out of memory while " + MemoryUse::described() + "; nothing was written" +
                                         (advice.empty() ? std::string() : " (" + advice + ")"));
    } catch (const std::exception& e) {
        // Any other standard exception is reported as an internal error, with exit status 1.
        return fail(kExitBadInput, std::string("internal error: ") + e.what());
    }
    // A failed write to standard output, such as a closed pipe or a full disk, leaves cout failed;
    // checking after the final flush turns that into exit status 2 instead of success.
    std::cout.flush();
    if (!std::cout) return fail(kExitFileAccess, "cannot write the standard output");
    return kExitSuccess;
}
