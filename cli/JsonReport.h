#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/StreamConvert.h"
#include "playlist/Workbench.h"

// The report --report writes: for each input, what was read, written, left
// out and not carried, as JSON for scripts.

namespace cli {

struct InputReport {
    std::string input;   // as the user named it
    std::string output;  // as the result was named; empty when nothing was written
    enum class Status { kConverted, kNotice, kFailed } status = Status::kFailed;
    std::string reason;  // why it failed
    playlist::TTargetFormat target = playlist::tfTxt;
    // Of a conversion that ran; none when the input could not be read.
    std::optional<StreamOutcome> outcome;
};

// Names are UTF-8 where they can be; bytes that are not become U+FFFD.
// `operations`: what the list operations did, when they ran.
std::string JsonReport(const std::vector<InputReport>& inputs,
                       const playlist::WorkbenchCounts* operations = nullptr);

}  // namespace cli
