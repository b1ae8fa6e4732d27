#include "playlist/Workbench.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "playlist/ConvertText.h"

namespace playlist {

bool SameName(std::string_view a, std::string_view b) {
    return a == b || platform::NameKey(a) == platform::NameKey(b);
}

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

// True when the rules gave the channel another name.
bool RenameOne(const Operations& ops, M3uList& home, M3uChannel& channel) {
    if (!ops.nameFromTvgName && ops.renames.empty()) {
        return false;
    }
    std::string name(ops.nameFromTvgName && !channel.tvgName.empty() ? channel.tvgName
                                                                     : channel.name);
    for (const Rename& rename : ops.renames) {
        name = rename.pattern.ReplaceAll(name, rename.replacement);
    }
    if (name == channel.name) {
        return false;
    }
    home.Rename(channel, name);
    return true;
}

// What the first channel of each kind is found by: the address itself, else
// NFC, case-folded names made in `made`.
std::string_view DedupeKey(Dedupe dedupe, const M3uChannel& channel, std::string& made) {
    if (dedupe == Dedupe::kAddress) {
        return FirstAddress(channel);
    }
    made = platform::NameKey(channel.name);
    made += '\n';
    if (dedupe == Dedupe::kExact) {
        made += FirstAddress(channel);
    } else {
        made += platform::NameKey(channel.group);
    }
    return made;
}

// A duplicate of the channel named `firstName`, which stays: true when it
// is a channel of the same address under another name, to be told; `check`
// false leaves names that differ only as bytes for the caller to compare.
bool CountDuplicate(const Operations& ops, std::string_view firstName, const M3uChannel& duplicate,
                    WorkbenchCounts& counts, bool check = true) {
    ++counts.duplicates;
    return ops.dedupe == Dedupe::kAddress && firstName != duplicate.name &&
           (!check || !SameName(firstName, duplicate.name));
}

// The first index of each key, the keys kept by the caller: a slot holds a
// key's hash in its upper half and its index + 1 in the lower, so a million
// keys cost 16 MB and no allocation each.
class KeyIndex {
  public:
    explicit KeyIndex(std::size_t expected) {
        std::size_t size = 16;
        while (size < 2 * expected) {
            size *= 2;
        }
        slots_.assign(size, 0);
    }

    // The index of the first key equal to `key`, and false; else `index`,
    // now that key's, and true.
    template <typename KeyOf>
    std::pair<std::size_t, bool> Insert(std::string_view key, std::size_t index,
                                        const KeyOf& keyOf) {
        return Insert(key, Hash(key), index, keyOf);
    }

    template <typename KeyOf>
    std::pair<std::size_t, bool> Insert(std::string_view key, std::uint32_t hash, std::size_t index,
                                        const KeyOf& keyOf) {
        if (2 * (count_ + 1) > slots_.size()) {
            Grow();
        }
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const std::uint64_t slot = slots_[at];
            if (slot == 0) {
                slots_[at] = (std::uint64_t{hash} << 32) | (index + 1);
                ++count_;
                return {index, true};
            }
            if (slot >> 32 == hash) {
                const std::size_t other = (slot & 0xFFFFFFFFu) - 1;
                if (keyOf(other) == key) {
                    return {other, false};
                }
            }
        }
    }

    static std::uint32_t Hash(std::string_view key) noexcept {
        const std::uint64_t hash = std::hash<std::string_view>()(key);
        return static_cast<std::uint32_t>(hash ^ (hash >> 32));
    }

    // A key's slot is fetched from memory while other keys are looked up.
    void Prefetch(std::uint32_t hash) const noexcept {
        __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    }

  private:
    void Grow() {
        std::vector<std::uint64_t> old(slots_.size() * 2, 0);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const std::uint64_t slot : old) {
            if (slot != 0) {
                std::size_t at = (slot >> 32) & mask;
                while (slots_[at] != 0) {
                    at = (at + 1) & mask;
                }
                slots_[at] = slot;
            }
        }
    }

    std::vector<std::uint64_t> slots_;
    std::size_t count_ = 0;
};

// Texts found by their number: copied into blocks that never move, or, for
// texts that outlive the table, where they are.
class Texts {
  public:
    std::size_t Count() const noexcept { return views_.size(); }
    std::string_view operator[](std::size_t i) const noexcept { return views_[i]; }
    void Add(std::string_view text, bool copy) {
        if (copy && !text.empty()) {
            constexpr std::size_t kBlock = 1 << 20;
            if (blocks_.empty() || room_ - used_ < text.size()) {
                // A text longer than a block has one of its own size.
                room_ = std::max(kBlock, text.size());
                blocks_.push_back(std::make_unique<char[]>(room_));
                used_ = 0;
            }
            char* at = blocks_.back().get() + used_;
            std::copy(text.begin(), text.end(), at);
            used_ += text.size();
            text = std::string_view(at, text.size());
        }
        views_.push_back(text);
    }

  private:
    // A deque grows without moving what it holds: no moment holds it twice.
    std::deque<std::string_view> views_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t room_ = 0;  // of the last block
    std::size_t used_ = 0;
};

void RenameAll(const Operations& ops, M3uList& list, WorkbenchCounts& counts) {
    for (M3uChannel& channel : list.channels) {
        if (RenameOne(ops, list, channel)) {
            ++counts.renamed;
        }
    }
}

// The key table points into the channels and their keys: channels are only
// marked while it does, and dropped afterwards.
void DedupeAll(const Operations& ops, M3uList& list, WorkbenchCounts& counts) {
    if (ops.dedupe == Dedupe::kNone) {
        return;
    }
    std::vector<M3uChannel>& channels = list.channels;
    // Made keys are laid end to end: a million of them take a few blocks.
    Texts keys;
    std::string made;
    for (const M3uChannel& channel : channels) {
        keys.Add(DedupeKey(ops.dedupe, channel, made), ops.dedupe != Dedupe::kAddress);
    }
    KeyIndex firstOf(channels.size());
    std::vector<bool> dropped(channels.size());
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const auto [first, added] =
            firstOf.Insert(keys[i], i, [&keys](std::size_t at) { return keys[at]; });
        if (added) {
            continue;
        }
        dropped[i] = true;
        if (CountDuplicate(ops, channels[first].name, channels[i], counts)) {
            counts.otherNames.emplace_back(channels[first].name, channels[i].name);
        }
        if (ops.dedupe == Dedupe::kName) {
            for (const std::string_view address : channels[i].addresses) {
                list.AddBackup(channels[first], address);
            }
        }
    }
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

// Where each channel goes: order[j] is the one that goes to j.
std::vector<std::size_t> SortOrder(const Operations& ops, const M3uList& list) {
    const platform::Collation collation;
    const std::vector<M3uChannel>& channels = list.channels;
    const bool byGroup = ops.sort == SortBy::kGroup || ops.sort == SortBy::kGroupThenName;
    const bool byName = ops.sort == SortBy::kName || ops.sort == SortBy::kGroupThenName;
    // Each channel's group by its rank: first seen, or by name.
    std::vector<std::size_t> rank(channels.size());
    std::vector<std::string_view> groups;
    if (byGroup) {
        std::unordered_map<std::string_view, std::size_t> seen;
        for (std::size_t i = 0; i < channels.size(); ++i) {
            const auto [at, added] = seen.try_emplace(channels[i].group, groups.size());
            if (added) {
                groups.push_back(channels[i].group);
            }
            rank[i] = at->second;
        }
        if (ops.groupsByName) {
            std::vector<std::size_t> byName(groups.size());
            for (std::size_t i = 0; i < byName.size(); ++i) {
                byName[i] = i;
            }
            std::stable_sort(byName.begin(), byName.end(), [&](std::size_t a, std::size_t b) {
                return collation.Compare(groups[a], groups[b]) < 0;
            });
            std::vector<std::size_t> rankOf(groups.size());
            for (std::size_t i = 0; i < byName.size(); ++i) {
                rankOf[byName[i]] = i;
            }
            for (std::size_t& r : rank) {
                r = rankOf[r];
            }
        }
    }
    // The order is worked out on indices, then the channels move in place.
    std::vector<std::size_t> order(channels.size());
    if (byName) {
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            if (rank[a] != rank[b]) {
                return rank[a] < rank[b];
            }
            return collation.Compare(channels[a].name, channels[b].name) < 0;
        });
    } else {
        // By group alone: a counting sort, stable and in one pass.
        std::vector<std::size_t> next(groups.size() + 1);
        for (const std::size_t r : rank) {
            ++next[r + 1];
        }
        for (std::size_t g = 1; g < next.size(); ++g) {
            next[g] += next[g - 1];
        }
        for (std::size_t i = 0; i < rank.size(); ++i) {
            order[next[rank[i]]++] = i;
        }
    }
    return order;
}

void SortAll(const Operations& ops, M3uList& list) {
    if (ops.sort == SortBy::kNone) {
        return;
    }
    std::vector<std::size_t> order = SortOrder(ops, list);
    std::vector<M3uChannel>& channels = list.channels;
    // Each cycle of the order moves round once.
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] == i) {
            continue;
        }
        M3uChannel held = std::move(channels[i]);
        std::size_t j = i;
        while (order[j] != i) {
            const std::size_t from = order[j];
            channels[j] = std::move(channels[from]);
            order[j] = j;
            j = from;
        }
        channels[j] = std::move(held);
        order[j] = j;
    }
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

bool Streams(const Operations& ops) noexcept {
    return ops.sort == SortBy::kNone && ops.dedupe != Dedupe::kName;
}

struct ChannelStream::Seen {
    // Room for keys of half the channels expected: duplicates are many in
    // real lists, and the table grows past that.
    explicit Seen(std::size_t expected) : index(std::max<std::size_t>(expected / 2, 1 << 16)) {}
    KeyIndex index;
    Texts keys;
    Texts names;  // --dedupe address: the name each address came with first
    struct Looked {
        std::size_t channel;
        std::string_view key;
        std::uint32_t hash;
    };
    std::vector<Looked> batch;
    std::vector<std::string> made;
};

ChannelStream::ChannelStream(const Operations& ops, bool textsStay, bool namesLater,
                             std::size_t expected)
    : ops_(ops),
      textsStay_(textsStay),
      namesLater_(namesLater),
      seen_(ops.dedupe == Dedupe::kExact || ops.dedupe == Dedupe::kAddress
                ? std::make_unique<Seen>(expected)
                : nullptr) {}

ChannelStream::~ChannelStream() = default;

void ChannelStream::Take(std::span<M3uChannel> channels, M3uList& home, std::vector<bool>& kept) {
    kept.assign(channels.size(), false);
    std::size_t left = 0;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        ++counts_.in;
        if (RenameOne(ops_, home, channels[i])) {
            ++counts_.renamed;
        }
        if (ops_.Filters() && !Kept(ops_, channels[i])) {
            ++counts_.filteredOut;
            continue;
        }
        kept[i] = true;
        ++left;
    }
    if (!seen_) {
        counts_.out += left;
        return;
    }
    // The keys of a batch first, so that the table's slots for those a few
    // ahead are on their way while one is looked up.
    Seen& seen = *seen_;
    if (ops_.dedupe != Dedupe::kAddress) {
        seen.made.resize(channels.size());
    }
    std::string unused;
    seen.batch.clear();
    for (std::size_t i = 0; i < channels.size(); ++i) {
        if (kept[i]) {
            const std::string_view key =
                DedupeKey(ops_.dedupe, channels[i], seen.made.empty() ? unused : seen.made[i]);
            seen.batch.push_back({i, key, KeyIndex::Hash(key)});
        }
    }
    constexpr std::size_t kAhead = 8;
    for (std::size_t b = 0; b < seen.batch.size(); ++b) {
        if (b + kAhead < seen.batch.size()) {
            seen.index.Prefetch(seen.batch[b + kAhead].hash);
        }
        const auto& [i, key, hash] = seen.batch[b];
        const auto [first, added] = seen.index.Insert(
            key, hash, seen.keys.Count(), [&seen](std::size_t at) { return seen.keys[at]; });
        if (!added) {
            const std::string_view firstName =
                ops_.dedupe == Dedupe::kAddress ? seen.names[first] : "";
            if (CountDuplicate(ops_, firstName, channels[i], counts_, !namesLater_)) {
                if (textsStay_ && namesLater_) {
                    laterNames_.emplace_back(firstName, channels[i].name);
                } else {
                    counts_.otherNames.emplace_back(firstName, channels[i].name);
                }
            }
            kept[i] = false;
            continue;
        }
        seen.keys.Add(key, !textsStay_ || ops_.dedupe != Dedupe::kAddress);
        if (ops_.dedupe == Dedupe::kAddress) {
            seen.names.Add(channels[i].name, !textsStay_);
        }
        ++counts_.out;
    }
}

std::vector<std::pair<std::string, std::string>> ChannelStream::TakeOtherNames() {
    for (const auto& [kept, dropped] : TakeOtherNameViews()) {
        counts_.otherNames.emplace_back(kept, dropped);
    }
    return std::exchange(counts_.otherNames, {});
}

std::vector<std::pair<std::string_view, std::string_view>> ChannelStream::TakeOtherNameViews() {
    return std::exchange(laterNames_, {});
}

WorkbenchCounts ApplyRest(const Operations& ops, const ChannelStream& streamed, M3uList& list,
                          std::vector<std::size_t>* order) {
    WorkbenchCounts counts = streamed.Counts();
    if (ops.dedupe == Dedupe::kName) {
        DedupeAll(ops, list, counts);
    }
    if (order == nullptr) {
        SortAll(ops, list);
    } else if (ops.sort != SortBy::kNone) {
        *order = SortOrder(ops, list);
    }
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
