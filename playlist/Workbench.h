#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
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

// Each group with its channel count, in first-seen order; "" is no group.
std::vector<std::pair<std::string, std::size_t>> Groups(const M3uList& list);

}  // namespace playlist
