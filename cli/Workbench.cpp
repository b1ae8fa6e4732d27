/*
 * Carries out the list operations on a channel list held in memory, changing it in place and
 * counting what was done. Apply() is the way in: names are rewritten first, so the filters, the
 * duplicate keys and the sort see the new ones, and filtering comes before deduplication, so a
 * channel left out cannot be the one kept for its duplicates. The channels keep their relative
 * order up to the sort, which is stable itself. Groups() counts a list's channels by group, and
 * StringSource::Read() serves bytes from memory.
 */
#include "cli/Workbench.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace cli {

namespace {

bool AnyFinds(const std::vector<platform::Pattern>& patterns, std::string_view text) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [text](const platform::Pattern& p) { return p.Finds(text); });
}

// An empty include set lets a channel through, while a filled one needs a match. Group and name
// must both pass, and one match of an exclusion drops the channel whatever was included.
bool Kept(const Operations& ops, const playlist::M3uChannel& channel) {
    if (!ops.includeGroups.empty() && !AnyFinds(ops.includeGroups, channel.group)) {
        return false;
    }
    if (!ops.includeNames.empty() && !AnyFinds(ops.includeNames, channel.name)) {
        return false;
    }
    return !AnyFinds(ops.excludeGroups, channel.group) && !AnyFinds(ops.excludeNames, channel.name);
}

std::string FirstAddress(const playlist::M3uChannel& channel) {
    return channel.addresses.empty() ? std::string() : channel.addresses.front();
}

void RenameAll(const Operations& ops, playlist::M3uList& list, WorkbenchCounts& counts) {
    if (!ops.nameFromTvgName && ops.renames.empty()) {
        return;
    }
    for (playlist::M3uChannel& channel : list.channels) {
        // The tvg-name, where there is one, starts the chain, and each rule works on the result of
        // the one before: "a" to "b" and then "b" to "c" leaves "c". The channel is touched and
        // counted only when the end differs from its old name.
        std::string name =
            ops.nameFromTvgName && !channel.tvgName.empty() ? channel.tvgName : channel.name;
        for (const Rename& rename : ops.renames) {
            name = rename.pattern.ReplaceAll(name, rename.replacement);
        }
        if (name != channel.name) {
            channel.Rename(std::move(name));
            ++counts.renamed;
        }
    }
}

void DedupeAll(const Operations& ops, playlist::M3uList& list, WorkbenchCounts& counts) {
    if (ops.dedupe == Dedupe::kNone) {
        return;
    }
    std::unordered_map<std::string, std::size_t> firstOf;  // key → index in `kept`
    std::vector<playlist::M3uChannel> kept;
    kept.reserve(list.channels.size());
    for (playlist::M3uChannel& channel : list.channels) {
        std::string key;
        switch (ops.dedupe) {
            case Dedupe::kExact:
                // The line break holds the two halves apart: "ab" with "c" and "a" with "bc" would
                // otherwise make one key.
                key = platform::NameKey(channel.name) + '\n' + FirstAddress(channel);
                break;
            case Dedupe::kAddress:
                key = FirstAddress(channel);
                break;
            case Dedupe::kName:
                key = platform::NameKey(channel.name) + '\n' + platform::NameKey(channel.group);
                break;
            case Dedupe::kNone:
                break;
        }
        const auto [at, added] = firstOf.try_emplace(std::move(key), kept.size());
        if (added) {
            kept.push_back(std::move(channel));
            continue;
        }
        ++counts.duplicates;
        playlist::M3uChannel& first = kept[at->second];
        if (ops.dedupe == Dedupe::kName) {
            for (const std::string& address : channel.addresses) {
                first.AddBackup(address);
            }
        } else if (ops.dedupe == Dedupe::kAddress &&
                   platform::NameKey(first.name) != platform::NameKey(channel.name)) {
            counts.otherNames.emplace_back(first.name, channel.name);
        }
    }
    list.channels = std::move(kept);
}

void SortAll(const Operations& ops, playlist::M3uList& list) {
    if (ops.sort == SortBy::kNone) {
        return;
    }
    const platform::Collation collation;
    std::unordered_map<std::string, std::size_t> groupRank;
    for (const playlist::M3uChannel& channel : list.channels) {
        // The size is read before the insertion, so groups met as A, B, A, C get the ranks 0, 1
        // and 2.
        groupRank.try_emplace(channel.group, groupRank.size());
    }
    if (ops.groupsByName) {
        std::vector<std::string> groups;
        for (const auto& [group, rank] : groupRank) {
            groups.push_back(group);
        }
        std::stable_sort(groups.begin(), groups.end(),
                         [&](const std::string& a, const std::string& b) {
                             return collation.Compare(a, b) < 0;
                         });
        for (std::size_t i = 0; i < groups.size(); ++i) {
            groupRank[groups[i]] = i;
        }
    }
    const bool byGroup = ops.sort == SortBy::kGroup || ops.sort == SortBy::kGroupThenName;
    const bool byName = ops.sort == SortBy::kName || ops.sort == SortBy::kGroupThenName;
    std::stable_sort(list.channels.begin(), list.channels.end(),
                     [&](const playlist::M3uChannel& a, const playlist::M3uChannel& b) {
                         // Each group has a rank by now, so the lookup inserts nothing. Within a
                         // group the name decides when asked to; otherwise neither channel comes
                         // first and the stable sort leaves them as they stood.
                         if (byGroup && a.group != b.group) {
                             return groupRank[a.group] < groupRank[b.group];
                         }
                         return byName && collation.Compare(a.name, b.name) < 0;
                     });
}

}  // namespace

WorkbenchCounts Apply(const Operations& ops, playlist::M3uList& list) {
    WorkbenchCounts counts;
    counts.in = list.channels.size();
    RenameAll(ops, list, counts);
    if (!ops.includeGroups.empty() || !ops.excludeGroups.empty() || !ops.includeNames.empty() ||
        !ops.excludeNames.empty()) {
        // Survivors move to the front in their old order and the tail is cut off. With 10 channels
        // in, 3 filtered out here and 2 duplicates dropped below, `out` is 5.
        const auto end = std::stable_partition(
            list.channels.begin(), list.channels.end(),
            [&ops](const playlist::M3uChannel& channel) { return Kept(ops, channel); });
        counts.filteredOut = static_cast<std::size_t>(list.channels.end() - end);
        list.channels.erase(end, list.channels.end());
    }
    DedupeAll(ops, list, counts);
    SortAll(ops, list);
    counts.out = list.channels.size();
    return counts;
}

std::vector<std::pair<std::string, std::size_t>> Groups(const playlist::M3uList& list) {
    std::vector<std::pair<std::string, std::size_t>> groups;
    std::unordered_map<std::string, std::size_t> index;
    for (const playlist::M3uChannel& channel : list.channels) {
        const auto [at, added] = index.try_emplace(channel.group, groups.size());
        if (added) {
            groups.emplace_back(channel.group, 0);
        }
        ++groups[at->second].second;
    }
    return groups;
}

std::size_t StringSource::Read(char* buffer, std::size_t size) {
    // With 10 bytes held and 8 already given, a request for 4 gets 2 and the next one gets 0, the
    // sign of the end.
    const std::size_t n = std::min(size, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
}

}  // namespace cli
