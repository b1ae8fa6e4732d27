/*
 * Builds the whole report as one JSON tree in memory and returns it as text. Each input becomes an
 * object of its own, into which OutcomeOf's fields are merged if its conversion ran; the totals of
 * the list operations and the link check follow beside the inputs. Keys come out in the order they
 * are inserted here, because the tree is an ordered_json.
 */
#include "cli/JsonReport.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "playlist/DroppedKinds.h"
#include "playlist/FormatExtensions.h"

namespace cli {
namespace {

using Json = nlohmann::ordered_json;

const char* StatusName(InputReport::Status status) {
    switch (status) {
        case InputReport::Status::kConverted:
            return "converted";
        case InputReport::Status::kNotice:
            return "already-in-target-format";
        case InputReport::Status::kFailed:
            return "failed";
    }
    // Reached only by a value outside the enum; with no default above, a compiler can warn of a
    // status left unhandled.
    return "failed";
}

Json KindOf(playlist::TSourceKind kind) {
    switch (kind) {
        case playlist::skTxt:
            return "txt";
        case playlist::skM3u:
            return "m3u";
        case playlist::skDpl:
            return "dpl";
        // Other kinds become JSON null, so the key "source" is still there.
        default:
            return nullptr;
    }
}

Json OutcomeOf(const StreamOutcome& outcome) {
    const playlist::ReadReport& report = outcome.report;
    Json dropped = Json::array();
    for (const playlist::DroppedKind& kind : playlist::kDroppedKinds) {
        // Kinds with a zero count are skipped; if nothing was dropped, the list is written as [].
        if (const playlist::KindCount& count = report[kind.kind]; count.count != 0) {
            dropped.push_back(
                {{"kind", kind.key}, {"count", count.count}, {"first_line", count.firstLine}});
        }
    }
    // The channels left out are added back to those in the report: 10 and 2 left out give a
    // channels_in of 12.
    return {
        {"source", KindOf(outcome.kind)},
        {"lines", outcome.lines},
        {"channels_in", report.channels + report.ChannelsLeftOut()},
        {"channels_out", report.entries},
        {"backup_addresses", report.backupAddresses},
        {"left_out",
         {{"entries_without_address", report.entriesWithoutAddress},
          {"unreadable_lines", report.unreadableLines},
          {"first_lines", report.leftOutLines}}},
        {"not_carried", std::move(dropped)},
        {"encoding",
         {{"input", outcome.inputEncoding},
          {"guessed_gb18030", outcome.guessedGb18030},
          {"replaced_bytes", outcome.replacedBytes},
          {"substituted_characters", outcome.substituted.characters},
          {"substituted_lines", outcome.substituted.lines}}},
    };
}

}  // namespace

std::string JsonReport(const std::vector<InputReport>& inputs,
                       const playlist::WorkbenchCounts* operations) {
    // Made an array explicitly, since a default Json would print as null when there are no inputs.
    Json all = Json::array();
    for (const InputReport& input : inputs) {
        Json entry = {
            {"input", input.input},
            {"output", input.output.empty() ? Json(nullptr) : Json(input.output)},
            {"status", StatusName(input.status)},
            {"target", playlist::ExtensionOf(input.target)},
        };
        if (!input.reason.empty()) {
            entry["reason"] = input.reason;
        }
        if (input.outcome) {
            // Merges the fields into the entry itself, not under a key of their own; a key used in
            // both would be overwritten.
            entry.update(OutcomeOf(*input.outcome));
        }
        all.push_back(std::move(entry));
    }
    Json report = {{"inputs", std::move(all)}};
    if (operations != nullptr) {
        Json otherNames = Json::array();
        for (const auto& [kept, dropped] : operations->otherNames) {
            otherNames.push_back({{"kept", kept}, {"dropped", dropped}});
        }
        report["operations"] = {
            {"channels_in", operations->in},
            {"renamed", operations->renamed},
            {"filtered_out", operations->filteredOut},
            {"duplicates", operations->duplicates},
            {"same_address_other_names", std::move(otherNames)},
            {"channels_out", operations->out},
        };
        if (const std::optional<playlist::LinkCounts>& links = operations->links) {
            Json statuses = Json::object();
            // The number of a status is also its index into links->channels, so the two must keep
            // the same order.
            for (std::size_t s = 0; s < platform::kLinkStatuses; ++s) {
                std::string name(platform::LinkStatusName(static_cast<platform::LinkStatus>(s)));
                // Turns a name such as a-b into a_b, in the style of the report's other keys.
                std::replace(name.begin(), name.end(), '-', '_');
                statuses[name] = links->channels[s];
            }
            report["links"] = {
                {"channels", std::move(statuses)},
                {"backups_put_first", links->backupsPutFirst},
                {"dropped", links->dropped},
            };
        }
    }
    // The default error handler would throw on a name that is not valid UTF-8 and lose the whole
    // report; the false leaves non-ASCII characters unescaped.
    return report.dump(2, ' ', false, Json::error_handler_t::replace) + '\n';
}

}  // namespace cli
