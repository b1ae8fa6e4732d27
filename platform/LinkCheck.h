#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Cancel.h"

// Which addresses of a list still play. Each is fetched as a player would:
// a streamed GET whose first bytes must arrive, and for HLS the playlist, one
// variant and the first bytes of one segment. Only http and https are
// fetched, redirects included; every other scheme is left unchecked rather
// than called dead. What a server sends goes nowhere but into the verdict.

namespace platform {

// In the order a summary lists them.
enum class LinkStatus {
    kOk,
    kSlow,        // plays, but took longer than `slowAfter`
    kGeo,         // 403 or 451: refused here, likely plays elsewhere
    kDead,        // an error status, an empty body, no connection, a redirect loop
    kTimeout,     // nothing within the timeout, every try
    kNotChecked,  // a scheme other than http(s): rtmp, rtsp, udp...
    kNotReached,  // cancelled or out of time before its turn
};
inline constexpr std::size_t kLinkStatuses = 7;

// "ok", "slow", "geo", "dead", "timeout", "not-checked", "not-reached".
std::string_view LinkStatusName(LinkStatus status) noexcept;

struct LinkVerdict {
    LinkStatus status = LinkStatus::kNotReached;
    std::uint32_t ms = 0;  // the requests' time, retries left out
    int httpStatus = 0;    // of the last response, 0 when none came
    std::string reason;    // why it is not ok, in the program's own words
};

struct LinkCheckOptions {
    std::chrono::milliseconds timeout{10'000};  // for each request
    std::chrono::milliseconds slowAfter{3'000};
    std::chrono::milliseconds budget{0};     // for the whole check; 0: none
    unsigned perHost = 2;                    // connections to one host and port at once
    unsigned jobs = 32;                      // connections at once
    unsigned retries = 2;                    // after a timeout, a failed connection, a 429 or 5xx
    std::chrono::milliseconds backOff{500};  // before the first retry, doubled for each next
    unsigned redirects = 5;
};

// checked of total addresses have their verdict.
using LinkProgress = std::function<void(std::size_t checked, std::size_t total)>;

// A verdict for each of `addresses`, in order; an address given twice is
// fetched once. `progress` is called on the calling thread as verdicts come.
// A cancel is seen within about 50 ms: the transfers under way are dropped
// and what had no verdict yet is kNotReached, as it is once `budget` is spent.
// Throws std::runtime_error when the system's HTTP client cannot start.
std::vector<LinkVerdict> CheckLinks(const std::vector<std::string>& addresses,
                                    const LinkCheckOptions& options, const CancelToken& cancel,
                                    const LinkProgress& progress = {});

}  // namespace platform
