#include "playlist/Workbench.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "playlist/ConvertText.h"

namespace playlist {

namespace {

bool AnyFinds(const std::vector<platform::Pattern>& patterns, std::string_view text) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [text](const platform::Pattern& p) { return p.Finds(text); });
}

bool Kept(const Operations& ops, const M3uChannel& channel) {
    if (!ops.includeGroups.empty() && !AnyFinds(ops.includeGroups, channel.group)) {
        return false;
    }
    if (!ops.includeNames.empty() && !AnyFinds(ops.includeNames, channel.name)) {
        return false;
    }
    return !AnyFinds(ops.excludeGroups, channel.group) &&
           !AnyFinds(ops.excludeNames, channel.name) &&
           std::find(ops.leftOutGroups.begin(), ops.leftOutGroups.end(), channel.group) ==
               ops.leftOutGroups.end();
}

std::string_view FirstAddress(const M3uChannel& channel) {
    return channel.addresses.empty() ? std::string_view() : channel.addresses.front();
}

void RenameAll(const Operations& ops, M3uList& list, WorkbenchCounts& counts) {
    if (!ops.nameFromTvgName && ops.renames.empty()) {
        return;
    }
    for (M3uChannel& channel : list.channels) {
        std::string name(ops.nameFromTvgName && !channel.tvgName.empty() ? channel.tvgName
                                                                         : channel.name);
        for (const Rename& rename : ops.renames) {
            name = rename.pattern.ReplaceAll(name, rename.replacement);
        }
        if (name != channel.name) {
            list.Rename(channel, name);
            ++counts.renamed;
        }
    }
}

// Keys of the first channel of each kind, looked up in place: channels are
// only marked while the table points into them, and dropped afterwards.
void DedupeAll(const Operations& ops, M3uList& list, WorkbenchCounts& counts) {
    if (ops.dedupe == Dedupe::kNone) {
        return;
    }
    std::vector<M3uChannel>& channels = list.channels;
    std::vector<std::string> keys;  // the NFC, case-folded ones
    if (ops.dedupe != Dedupe::kAddress) {
        keys.reserve(channels.size());
        for (const M3uChannel& channel : channels) {
            keys.push_back(
                ops.dedupe == Dedupe::kExact
                    ? platform::NameKey(channel.name) + '\n' + std::string(FirstAddress(channel))
                    : platform::NameKey(channel.name) + '\n' + platform::NameKey(channel.group));
        }
    }
    std::unordered_map<std::string_view, std::size_t> firstOf;
    firstOf.reserve(channels.size());
    std::vector<bool> dropped(channels.size());
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const std::string_view key =
            ops.dedupe == Dedupe::kAddress ? FirstAddress(channels[i]) : std::string_view(keys[i]);
        const auto [at, added] = firstOf.try_emplace(key, i);
        if (added) {
            continue;
        }
        dropped[i] = true;
        ++counts.duplicates;
        M3uChannel& first = channels[at->second];
        if (ops.dedupe == Dedupe::kName) {
            for (const std::string_view address : channels[i].addresses) {
                list.AddBackup(first, address);
            }
        } else if (ops.dedupe == Dedupe::kAddress &&
                   platform::NameKey(first.name) != platform::NameKey(channels[i].name)) {
            counts.otherNames.emplace_back(std::string(first.name), std::string(channels[i].name));
        }
    }
    firstOf.clear();
    if (counts.duplicates == 0) {
        return;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        if (!dropped[i]) {
            if (kept != i) {
                channels[kept] = std::move(channels[i]);
            }
            ++kept;
        }
    }
    channels.erase(channels.begin() + static_cast<std::ptrdiff_t>(kept), channels.end());
}

void SortAll(const Operations& ops, M3uList& list) {
    if (ops.sort == SortBy::kNone) {
        return;
    }
    const platform::Collation collation;
    std::vector<M3uChannel>& channels = list.channels;
    std::unordered_map<std::string_view, std::size_t> groupRank;
    std::vector<std::string_view> groups;
    for (const M3uChannel& channel : channels) {
        if (groupRank.try_emplace(channel.group, groups.size()).second) {
            groups.push_back(channel.group);
        }
    }
    if (ops.groupsByName) {
        std::stable_sort(groups.begin(), groups.end(), [&](std::string_view a, std::string_view b) {
            return collation.Compare(a, b) < 0;
        });
        for (std::size_t i = 0; i < groups.size(); ++i) {
            groupRank[groups[i]] = i;
        }
    }
    const bool byGroup = ops.sort == SortBy::kGroup || ops.sort == SortBy::kGroupThenName;
    const bool byName = ops.sort == SortBy::kName || ops.sort == SortBy::kGroupThenName;
    // The order is worked out on indices, then the channels move once.
    std::vector<std::size_t> rank(channels.size());
    for (std::size_t i = 0; i < channels.size(); ++i) {
        rank[i] = byGroup ? groupRank[channels[i].group] : 0;
    }
    std::vector<std::size_t> order(channels.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (rank[a] != rank[b]) {
            return rank[a] < rank[b];
        }
        return byName && collation.Compare(channels[a].name, channels[b].name) < 0;
    });
    std::vector<M3uChannel> sorted;
    sorted.reserve(channels.size());
    for (const std::size_t i : order) {
        sorted.push_back(std::move(channels[i]));
    }
    channels = std::move(sorted);
}

}  // namespace

std::optional<std::pair<std::string, std::string>> SplitRenameRule(std::string_view rule) {
    std::size_t equals = 0;
    while ((equals = rule.find('=', equals)) != std::string_view::npos && equals > 0 &&
           rule[equals - 1] == '\\') {
        ++equals;
    }
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    std::string pattern(rule.substr(0, equals));
    for (std::size_t at = 0; (at = pattern.find("\\=", at)) != std::string::npos;) {
        pattern.erase(at, 1);
    }
    return std::pair{std::move(pattern), std::string(rule.substr(equals + 1))};
}

M3uList ReadListText(std::string_view utf8, const std::function<void()>& check) {
    // The M3U between, as the reading writes it: a line break after each line.
    class Lines final : public ResultSink<char> {
      public:
        explicit Lines(const std::function<void()>& check) : ResultSink("\n"), check_(check) {}
        void Take(const ResultLines<char>& lines) override {
            if (check_) {
                check_();
            }
            text.append(lines.Text());
        }
        std::string text;

      private:
        const std::function<void()>& check_;
    };
    Lines m3u(check);
    m3u.text.reserve(utf8.size() + utf8.size() / 8);
    ConvertText(utf8, tfM3u, m3u, rdExtended);
    return ReadM3uList(std::move(m3u.text));
}

WorkbenchCounts Apply(const Operations& ops, M3uList& list) {
    WorkbenchCounts counts;
    counts.in = list.channels.size();
    RenameAll(ops, list, counts);
    if (ops.Filters()) {
        const auto end =
            std::stable_partition(list.channels.begin(), list.channels.end(),
                                  [&ops](const M3uChannel& channel) { return Kept(ops, channel); });
        counts.filteredOut = static_cast<std::size_t>(list.channels.end() - end);
        list.channels.erase(end, list.channels.end());
    }
    DedupeAll(ops, list, counts);
    SortAll(ops, list);
    counts.out = list.channels.size();
    return counts;
}

std::vector<std::pair<std::string, std::size_t>> Groups(const M3uList& list) {
    std::vector<std::pair<std::string, std::size_t>> groups;
    std::unordered_map<std::string, std::size_t> index;
    for (const M3uChannel& channel : list.channels) {
        const auto [at, added] = index.try_emplace(std::string(channel.group), groups.size());
        if (added) {
            groups.emplace_back(std::string(channel.group), 0);
        }
        ++groups[at->second].second;
    }
    return groups;
}

}  // namespace playlist
