#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "cli/StreamConvert.h"
#include "platform/TextTools.h"
#include "playlist/M3uList.h"

// The operations on a whole list, in the order they apply: rename, filter,
// deduplicate, sort (merging comes before, as the inputs are read).

namespace cli {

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
    Dedupe dedupe = Dedupe::kNone;
    SortBy sort = SortBy::kNone;
    bool groupsByName = false;  // group order by collation, not as first seen

    bool Any() const noexcept {
        return !renames.empty() || nameFromTvgName || !includeGroups.empty() ||
               !excludeGroups.empty() || !includeNames.empty() || !excludeNames.empty() ||
               dedupe != Dedupe::kNone || sort != SortBy::kNone;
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
};

WorkbenchCounts Apply(const Operations& operations, playlist::M3uList& list);

// Each group with its channel count, in first-seen order; "" is no group.
std::vector<std::pair<std::string, std::size_t>> Groups(const playlist::M3uList& list);

// Bytes held in memory, given as a source.
class StringSource : public ByteSource {
  public:
    explicit StringSource(std::string bytes) : bytes_(std::move(bytes)) {}
    std::size_t Read(char* buffer, std::size_t size) override;
    std::uint64_t Remaining() const override { return bytes_.size() - at_; }

  private:
    std::string bytes_;
    std::size_t at_ = 0;
};

// Bytes gathered in memory.
class StringSink : public ByteSink {
  public:
    void Write(std::string_view bytes) override { bytes_.append(bytes); }
    std::string& Bytes() noexcept { return bytes_; }

  private:
    std::string bytes_;
};

}  // namespace cli
