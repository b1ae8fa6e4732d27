#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace playlist {

// How a source is read. The exact reading is the default everywhere.
enum class TReading { rdExact, rdExtended };
using enum TReading;

// The kinds of detail a channel may carry that a result's form cannot hold,
// in the order they are reported (DroppedKinds.h gives their words).
enum class Dropped : std::size_t {
    kGroup,            // group-title, #EXTGRP or a heading, into DPL
    kLogo,             // tvg-logo
    kEpgId,            // tvg-id
    kCatchup,          // catchup, catchup-source, catchup-days...
    kRequestHeader,    // #EXTVLCOPT http-user-agent, -referrer, -origin: lines
    kName,             // tvg-name
    kAttribute,        // any other #EXTINF attribute
    kPlayerOption,     // other #EXTVLCOPT, #KODIPROP and #EXTHTTP lines
    kDuration,         // an #EXTINF duration other than -1
    kHeaderAttribute,  // attributes of the #EXTM3U line (url-tvg...): the list's
    kComment,          // comment lines of M3U lists
    kAddressLabel,     // a "$label" after a TXT address, kept in the address
};
inline constexpr std::size_t kDroppedKindCount = 12;

// How often a kind occurred, and the 1-based source line of the first.
struct KindCount {
    std::size_t count = 0;
    std::size_t firstLine = 0;

    void Add(std::size_t line, std::size_t n = 1) noexcept {
        if (n != 0 && count == 0) {
            firstLine = line;
        }
        count += n;
    }
    bool operator==(const KindCount&) const = default;
};

// What a conversion read, and what the extended reading left out of the
// result or could not carry into it; the exact reading only counts entries.
struct ReadReport {
    // How many line numbers of channels left out are kept.
    static constexpr std::size_t kLeftOutLinesKept = 5;

    std::size_t entries = 0;                // entries written to the result
    std::size_t channels = 0;               // channels read (extended), backups not counted
    std::size_t entriesWithoutAddress = 0;  // next entry or the end came before an address
    std::size_t unreadableLines = 0;        // neither entry, address, heading, comment nor blank
    std::size_t backupAddresses = 0;        // addresses after a channel's first, each written

    // What the result's form cannot hold, of the channels written: each
    // counts the channels that had it, line kinds count their lines.
    std::array<KindCount, kDroppedKindCount> dropped{};

    // 1-based source lines of the first channels left out, in order.
    std::vector<std::size_t> leftOutLines{};

    KindCount& operator[](playlist::Dropped kind) noexcept {
        return dropped[static_cast<std::size_t>(kind)];
    }
    const KindCount& operator[](playlist::Dropped kind) const noexcept {
        return dropped[static_cast<std::size_t>(kind)];
    }

    // Channels missing from the result: entries without an address and lines
    // that could not be read, which may each have been one.
    std::size_t ChannelsLeftOut() const noexcept { return entriesWithoutAddress + unreadableLines; }
    std::size_t DroppedTotal() const noexcept {
        std::size_t all = 0;
        for (const KindCount& kind : dropped) {
            all += kind.count;
        }
        return all;
    }
    bool operator==(const ReadReport&) const = default;
};

}  // namespace playlist
