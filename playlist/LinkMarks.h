#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/LinkCheck.h"
#include "playlist/M3uList.h"

// A list marked with what a link check found: nothing removed unless asked.
// In M3U each checked channel's entry line gets check-status="ok|slow|geo|
// dead|timeout|not-checked" and check-ms; a TXT list, which holds no
// attributes, gets a group for each status that is not ok instead.

namespace playlist {

struct LinkMarking {
    // Check the backups too, and put the first that plays before an address
    // that does not.
    bool preferWorking = false;
    // The statuses as groups, for a list written as TXT; else attributes.
    bool groups = false;
    std::vector<platform::LinkStatus> drop;  // channels of these statuses are removed
};

struct LinkCounts {
    // Channels by the status of the address they play, by LinkStatus.
    std::array<std::size_t, platform::kLinkStatuses> channels{};
    std::size_t backupsPutFirst = 0;
    std::size_t dropped = 0;
};

// The addresses to check, channel by channel: each one's first address, and
// its backups after it with `backups`.
std::vector<std::string> LinkAddresses(const M3uList& list, bool backups);

// Marks the list with `verdicts`, one for each of
// LinkAddresses(list, marking.preferWorking) in order. A channel no verdict
// reached keeps the marks it had.
LinkCounts MarkLinks(M3uList& list, const std::vector<platform::LinkVerdict>& verdicts,
                     const LinkMarking& marking);

}  // namespace playlist
