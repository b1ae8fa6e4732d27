/*
 * Turns a link check's verdicts into marks on an M3U list. LinkAddresses() lays the addresses out
 * channel by channel, and MarkLinks() walks the channels in that same order with a running index,
 * so both must see the same list and the same choice about backups. Marking comes first, removal
 * and sorting by status after it, because statuses are matched to channels by position.
 */
#include "playlist/LinkMarks.h"

#include <algorithm>
#include <stdexcept>

namespace playlist {

using platform::LinkStatus;

namespace {

bool Plays(LinkStatus status) noexcept {
    return status == LinkStatus::kOk || status == LinkStatus::kSlow;
}

}  // namespace

std::vector<std::string> LinkAddresses(const M3uList& list, bool backups) {
    std::vector<std::string> addresses;
    for (const M3uChannel& channel : list.channels) {
        const std::size_t n = backups ? channel.addresses.size() : 1;
        for (std::size_t i = 0; i < n && i < channel.addresses.size(); ++i) {
            addresses.emplace_back(channel.addresses[i]);
        }
    }
    return addresses;
}

LinkCounts MarkLinks(M3uList& list, const std::vector<platform::LinkVerdict>& verdicts,
                     const LinkMarking& marking) {
    LinkCounts counts;
    std::vector<LinkStatus> statuses;
    statuses.reserve(list.channels.size());
    std::size_t next = 0;
    for (M3uChannel& channel : list.channels) {
        // As many verdicts as LinkAddresses() gave addresses for this channel: 0 when it has none,
        // else 1 or, with backups, all of them.
        const std::size_t n = std::min(channel.addresses.size(),
                                       marking.preferWorking ? channel.addresses.size() : 1);
        // Channels before this one are already marked when this throws; surplus verdicts are
        // ignored.
        if (next + n > verdicts.size()) {
            throw std::invalid_argument("fewer verdicts than addresses");
        }
        const platform::LinkVerdict* verdict = &verdicts[next];
        if (marking.preferWorking && !Plays(verdict->status)) {
            // A backup that plays at full speed first, else one that plays slowly.
            std::size_t best = 0;
            for (std::size_t i = 1; i < n; ++i) {
                const LinkStatus status = verdicts[next + i].status;
                // With dead, slow, slow, ok the first slow sets `best` to 1, the second leaves it,
                // and ok sets it to 3 and ends the search.
                if (status == LinkStatus::kOk ||
                    (Plays(status) && (best == 0 || !Plays(verdicts[next + best].status)))) {
                    best = i;
                    if (status == LinkStatus::kOk) {
                        break;
                    }
                }
            }
            if (best != 0) {
                list.PutFirst(channel, best);
                verdict = &verdicts[next + best];
                ++counts.backupsPutFirst;
            }
        }
        // Moves past the backups' verdicts too, whichever address was chosen.
        next += n;
        const LinkStatus status = verdict->status;
        statuses.push_back(status);
        ++counts.channels[static_cast<std::size_t>(status)];
        if (status == LinkStatus::kNotReached) {
            continue;
        }
        const std::string name(platform::LinkStatusName(status));
        if (marking.groups) {
            // A channel that is ok keeps its own group.
            if (status != LinkStatus::kOk) {
                list.SetAttribute(channel, "group-title", name);
            }
            continue;
        }
        list.SetAttribute(channel, "check-status", name);
        if (status != LinkStatus::kNotChecked) {
            list.SetAttribute(channel, "check-ms", std::to_string(verdict->ms));
        }
    }
    std::vector<std::pair<LinkStatus, M3uChannel>> kept;
    kept.reserve(list.channels.size());
    // `statuses` still has one element for each channel here, so index i fits both.
    for (std::size_t i = 0; i < list.channels.size(); ++i) {
        if (std::find(marking.drop.begin(), marking.drop.end(), statuses[i]) !=
            marking.drop.end()) {
            ++counts.dropped;
        } else {
            kept.emplace_back(statuses[i], std::move(list.channels[i]));
        }
    }
    if (marking.groups) {
        // Each status's group once, after the channels that play in their own.
        const auto order = [](LinkStatus status) {
            return status == LinkStatus::kNotReached ? 0 : static_cast<int>(status);
        };
        // Stable, so channels of one status keep the list's order; those not reached sort as 0.
        std::stable_sort(kept.begin(), kept.end(), [&](const auto& a, const auto& b) {
            return order(a.first) < order(b.first);
        });
    }
    list.channels.clear();
    for (auto& [status, channel] : kept) {
        list.channels.push_back(std::move(channel));
    }
    return counts;
}

}  // namespace playlist
