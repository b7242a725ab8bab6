// ksrhost design check: the design dialog's rules on a design (portable
// core, no export of the module).

#include <ostream>

#include "host/base/host_error.h"
#include "host/cli/commands.h"
#include "host/designs/json_fields.h"
#include "host/designs/design_departures.h"
#include "host/designs/design_files.h"

namespace ksrhost {

// Registers "design", which requires a sub-command, and returns "check" so that the caller runs
// runDesignCheck when it is chosen. The design positional is marked required, so CLI11 rejects a
// "check" without a file.
CLI::App* addDesignCommands(CLI::App& app, DesignOptions& options) {
    CLI::App* design = app.add_subcommand("design", "The design dialog's rules (through the module's core)");
    design->require_subcommand(1);
    CLI::App* check = design->add_subcommand(
        "check",
        "Print {\"passes\", \"departures\", \"repaired\"}: whether the design keeps every rule of the design dialog "
        "(stacking, splay angles, one preset, gain steps, whole-degree grid, boxCount), each departure with its box, "
        "rule, value and what the rules make of it, and the design as the dialog keeps it (boxCount boxes). Each "
        "departure is also a warning on standard error; exit status 1 when there is any.");
    check->add_option("design", options.design, "The design, JSON or .velt")->required();
    return check;
}

// The JSON result is written and flushed before the warnings go to the error stream and before the
// HostError is thrown. Standard output therefore holds the complete result even for a failing
// design.
void runDesignCheck(const DesignOptions& options, std::ostream& out) {
    const HostDesign given = readDesignFile(options.design);
    const DesignReview review = reviewDesign(given);

    nlohmann::ordered_json departures = nlohmann::ordered_json::array();
    for (const Departure& d : review.departures) {
        nlohmann::ordered_json entry;
        // A negative box marks a departure of the design as a whole, and such an entry has no
        // "box" key.
        if (d.box >= 0) entry["box"] = d.box;
        entry["field"] = d.field;
        entry["rule"] = d.rule;
        entry["value"] = jsonNumber(d.value);
        entry["ruled"] = jsonNumber(d.ruled);
        entry["message"] = d.message;
        departures.push_back(entry);
    }
    nlohmann::ordered_json result;
    result["passes"] = review.passes();
    result["departures"] = departures;
    // The repaired design is written with its own working boxCount, so boxes beyond that count are
    // left out.
    result["repaired"] = designToJson(review.ruled, review.ruled.working.boxCount);
    out << jsonText(result) << "\n";
    out.flush();
    warnDepartures(review, options.design);
    // A failing design is reported only after its JSON and warnings, and the message carries the
    // number of departures.
    if (!review.passes()) {
        throw HostError(options.design + ": does not pass: " + std::to_string(review.departures.size()) +
                        " departure(s) from the design rules");
    }
}

}  // namespace ksrhost
