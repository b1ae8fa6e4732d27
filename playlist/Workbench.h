#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/TextTools.h"
#include "playlist/LinkMarks.h"
#include "playlist/M3uList.h"

// The operations on a whole list, in the order they apply: rename, filter,
// deduplicate, sort (merging comes before, as the inputs are read).

namespace playlist {

enum class Dedupe { kNone, kExact, kAddress, kName };
enum class SortBy { kNone, kGroup, kName, kGroupThenName };

struct Rename {
    platform::Pattern pattern;
    std::string replacement;
};

struct Operations {
    std::vector<Rename> renames;
    bool nameFromTvgName = false;
    std::vector<platform::Pattern> includeGroups, excludeGroups, includeNames, excludeNames;
    // Groups left out by their exact names, as a list of check boxes does.
    std::vector<std::string> leftOutGroups;
    Dedupe dedupe = Dedupe::kNone;
    SortBy sort = SortBy::kNone;
    bool groupsByName = false;  // group order by collation, not as first seen

    bool Filters() const noexcept {
        return !includeGroups.empty() || !excludeGroups.empty() || !includeNames.empty() ||
               !excludeNames.empty() || !leftOutGroups.empty();
    }
    bool Any() const noexcept {
        return !renames.empty() || nameFromTvgName || Filters() || dedupe != Dedupe::kNone ||
               sort != SortBy::kNone;
    }
};

// What the operations did.
struct WorkbenchCounts {
    std::size_t in = 0;
    std::size_t renamed = 0;
    std::size_t filteredOut = 0;
    std::size_t duplicates = 0;
    // --dedupe address: (name kept, name dropped) where they differ.
    std::vector<std::pair<std::string, std::string>> otherNames;
    std::size_t out = 0;
    // What the link check found, when it ran.
    std::optional<LinkCounts> links;
};

// A rename rule as the user writes it, REGEX=REPLACEMENT: the first "=" not
// written "\=" ends the expression, and "\=" stands for "=" in it. Nothing
// when the rule has no such "=".
std::optional<std::pair<std::string, std::string>> SplitRenameRule(std::string_view rule);

// A list of any of the three forms, read as the extended reading writes it
// into M3U; `check` is called now and then, and may throw to stop it.
M3uList ReadListText(std::string_view utf8, const std::function<void()>& check = {});

WorkbenchCounts Apply(const Operations& operations, M3uList& list);

// Whether two names are one to the operations: the same in NFC, case folded.
bool SameName(std::string_view a, std::string_view b);

// Whether every operation asked for decides on one channel at a time
// (rename, filter, --dedupe exact or address), so a list can go through
// them as it is read, without being held.
bool Streams(const Operations& operations) noexcept;

// Those operations, for channels that come one at a time, as Apply would
// treat them: a channel is renamed in place and told whether it stays. What
// it holds is the keys of the channels kept, not the channels. --dedupe name
// and the sort are left to ApplyRest.
class ChannelStream {
  public:
    // `textsStay`: the channels' texts (and those Take() keeps in `home`)
    // outlive the stream, which then points into them instead of copying.
    // `namesLater`: the names of --dedupe address that differ as bytes are
    // told without comparing them as names, for the caller to compare with
    // SameName() elsewhere (on another thread). `expected`: about how many
    // channels will come, when known, so the keys' table need not grow
    // through every size to theirs.
    explicit ChannelStream(const Operations& operations, bool textsStay = false,
                           bool namesLater = false, std::size_t expected = 0);
    ~ChannelStream();
    ChannelStream(const ChannelStream&) = delete;
    ChannelStream& operator=(const ChannelStream&) = delete;

    // Takes the next channels: `kept` says which stay. A renamed channel's
    // text is kept in `home`.
    void Take(std::span<M3uChannel> channels, M3uList& home, std::vector<bool>& kept);
    const WorkbenchCounts& Counts() const noexcept { return counts_; }
    // The (kept, dropped) names told since the last call.
    std::vector<std::pair<std::string, std::string>> TakeOtherNames();
    // Those of them that, with `textsStay` and `namesLater`, are views into
    // the channels' texts, for whoever keeps them to copy; TakeOtherNames()
    // copies them.
    std::vector<std::pair<std::string_view, std::string_view>> TakeOtherNameViews();

  private:
    struct Seen;
    const Operations& ops_;
    bool textsStay_;
    bool namesLater_;
    std::unique_ptr<Seen> seen_;
    WorkbenchCounts counts_;
    std::vector<std::pair<std::string_view, std::string_view>> laterNames_;
};

// What Apply does to the list of the channels a ChannelStream kept, once
// they are all there: the counts are the stream's and the rest's. With
// `order`, sorted channels stay where they are and `order` says where they
// go (order[j] goes to j; empty for no sort), for a list only written out.
WorkbenchCounts ApplyRest(const Operations& operations, const ChannelStream& streamed,
                          M3uList& list, std::vector<std::size_t>* order = nullptr);

// Each group with its channel count, in first-seen order; "" is no group.
std::vector<std::pair<std::string, std::size_t>> Groups(const M3uList& list);

}  // namespace playlist
