#pragma once

#include <cstddef>
#include <vector>

namespace playlist {

// How a source is read. The exact reading is the default everywhere.
enum class TReading { rdExact, rdExtended };
using enum TReading;

// What a conversion read, and what the extended reading left out of the
// result or could not carry into it; the exact reading only counts entries.
struct ReadReport {
    // How many line numbers of channels left out are kept.
    static constexpr std::size_t kLeftOutLinesKept = 5;

    std::size_t entries = 0;                // entries written to the result
    std::size_t entriesWithoutAddress = 0;  // next entry or the end came before an address
    std::size_t unreadableLines = 0;        // neither entry, address, heading, comment nor blank
    std::size_t extraAddresses = 0;         // backup sources after an entry's address

    // What the result's format cannot hold, of the entries written: each
    // counts the entries that had it, request headers count their lines.
    std::size_t droppedGroups = 0;          // group-title, #EXTGRP or a heading, into DPL
    std::size_t droppedLogos = 0;           // tvg-logo
    std::size_t droppedEpgIds = 0;          // tvg-id
    std::size_t droppedCatchups = 0;        // catchup, catchup-source, catchup-days...
    std::size_t droppedRequestHeaders = 0;  // #EXTVLCOPT http-user-agent, -referrer, -origin

    // 1-based source lines of the first channels left out, in order.
    std::vector<std::size_t> leftOutLines{};

    // Channels missing from the result: entries without an address and lines
    // that could not be read, which may each have been one.
    std::size_t ChannelsLeftOut() const noexcept { return entriesWithoutAddress + unreadableLines; }
    // Everything passed over, extra addresses (which lose nothing) included.
    std::size_t LeftOut() const noexcept { return ChannelsLeftOut() + extraAddresses; }
    std::size_t Dropped() const noexcept {
        return droppedGroups + droppedLogos + droppedEpgIds + droppedCatchups +
               droppedRequestHeaders;
    }
    bool operator==(const ReadReport&) const = default;
};

}  // namespace playlist
