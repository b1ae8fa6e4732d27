/*
 * Checks that channels renamed, filtered, deduplicated and sorted as a stream give the same list
 * text and counts as Apply gives on the whole list. Cases supplies the sets of operations, and
 * each goes both ways: through Apply on one reading of the list, and through ChannelStream::Take
 * in batches, then ApplyRest and WriteM3uText, on another. Batches go in list order, and the
 * channels kept must be back in the list before ApplyRest. Two more tests fix the results for
 * repeated addresses and for very long keys.
 */
#include "playlist/Workbench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "playlist/M3uList.h"

namespace {

using playlist::Dedupe;
using playlist::Operations;
using playlist::SortBy;

// Names that are one only after folding or NFC, addresses that repeat under
// other names, and groups out of order.
const std::string kList =
    "#EXTM3U\n"
    "#EXTINF:-1 group-title=\"News\" tvg-name=\"BBC One\",bbc 1\nhttp://b/1\n"
    "#EXTINF:-1 group-title=\"Film\",Caf\xC3\xA9\nhttp://c/1\n"
    "#EXTINF:-1 group-title=\"News\",BBC 1\nhttp://b/1\n"
    "#EXTINF:-1 group-title=\"Film\",Cafe\xCC\x81\nhttp://c/2\n"
    "#EXTINF:-1 group-title=\"News\",CNN\nhttp://b/1\n"
    "# a note\n"
    "#EXTINF:-1 group-title=\"Sport\",CAF\xC3\x89\nhttp://c/1\n"
    "#EXTINF:-1 group-title=\"News\",Sky 10\nhttp://s/10\n"
    "#EXTINF:-1 group-title=\"News\",Sky 2\nhttp://s/2\n";

Operations Make(Dedupe dedupe, SortBy sort = SortBy::kNone) {
    Operations ops;
    ops.dedupe = dedupe;
    ops.sort = sort;
    return ops;
}

struct Case {
    const char* what;
    Operations ops;
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    cases.push_back({"exact", Make(Dedupe::kExact)});
    cases.push_back({"address", Make(Dedupe::kAddress)});
    cases.push_back({"name", Make(Dedupe::kName)});
    cases.push_back({"sort by group", Make(Dedupe::kNone, SortBy::kGroup)});
    cases.push_back(
        {"address, sort by group then name", Make(Dedupe::kAddress, SortBy::kGroupThenName)});
    Operations byName = Make(Dedupe::kName, SortBy::kGroup);
    byName.groupsByName = true;
    cases.push_back({"name, groups by name", std::move(byName)});
    Operations renamed = Make(Dedupe::kAddress);
    // The pattern takes a 1 at the end with the blanks before it, so "BBC 1" becomes "BBC One",
    // while "Sky 10" does not match.
    renamed.renames.push_back({platform::Pattern("\\s*1$", false), " One"});
    renamed.nameFromTvgName = true;
    cases.push_back({"renamed, then address", std::move(renamed)});
    Operations filtered = Make(Dedupe::kExact, SortBy::kName);
    filtered.excludeGroups.emplace_back("^Sport$", false);
    filtered.includeNames.emplace_back("[a-z]", true);
    cases.push_back({"filtered, exact, sorted by name", std::move(filtered)});
    return cases;
}

// Compared field by field, so a failure names the count that differs. The pairs in otherNames must
// also stand in the same order.
void ExpectSameCounts(const playlist::WorkbenchCounts& got,
                      const playlist::WorkbenchCounts& expected) {
    EXPECT_EQ(got.in, expected.in);
    EXPECT_EQ(got.renamed, expected.renamed);
    EXPECT_EQ(got.filteredOut, expected.filteredOut);
    EXPECT_EQ(got.duplicates, expected.duplicates);
    EXPECT_EQ(got.otherNames, expected.otherNames);
    EXPECT_EQ(got.out, expected.out);
}

// Channels taken a few at a time as they are read, the rest done on the
// list once it is whole, give the list and counts Apply gives the list read
// whole: also with the names of --dedupe address compared afterwards, taken
// as copies or as views into the channels' texts.
TEST(Workbench, ChannelsTakenAsReadGiveWhatApplyGives) {
    for (const Case& c : Cases()) {
        // 0 lets the stream compare the names itself, 1 takes the pairs as copies and 2 as views,
        // both compared here.
        for (const int later : {0, 1, 2}) {
            const bool namesLater = later != 0;
            SCOPED_TRACE(std::string(c.what) + (later == 1   ? ", names compared later"
                                                : later == 2 ? ", names compared later as views"
                                                             : ""));
            playlist::M3uList whole = playlist::ReadM3uList(kList);
            const playlist::WorkbenchCounts expected = playlist::Apply(c.ops, whole);

            playlist::M3uList read = playlist::ReadM3uList(kList);
            // The list keeps its header and trailing lines, while its channels are taken out to be
            // handed over in batches; only those kept are put back.
            std::vector<playlist::M3uChannel> channels = std::move(read.channels);
            read.channels.clear();
            playlist::ChannelStream stream(c.ops, true, namesLater);
            std::vector<std::pair<std::string, std::string>> otherNames;
            std::vector<bool> kept;
            // The eight channels go as 3, 3 and 2. "bbc 1" and CNN share an address but fall into
            // different batches, so the stream must remember addresses from one Take to the next.
            for (std::size_t at = 0; at < channels.size(); at += 3) {
                const std::span<playlist::M3uChannel> batch(
                    channels.data() + at, std::min<std::size_t>(3, channels.size() - at));
                // `kept` is indexed by the place in this batch, not in the whole list.
                stream.Take(batch, read, kept);
                for (std::size_t i = 0; i < batch.size(); ++i) {
                    if (kept[i]) {
                        read.channels.push_back(std::move(batch[i]));
                    }
                }
                if (later == 2) {
                    for (const auto& [first, other] : stream.TakeOtherNameViews()) {
                        // Pairs not yet compared include names that differ only by folding, such
                        // as "bbc 1" and "BBC 1". These are dropped here, and the others are
                        // copied into strings before the next batch is taken.
                        if (!playlist::SameName(first, other)) {
                            otherNames.emplace_back(first, other);
                        }
                    }
                }
                for (auto& names : stream.TakeOtherNames()) {
                    // When the stream has compared the names itself, its pairs are taken as they
                    // come.
                    if (!namesLater || !playlist::SameName(names.first, names.second)) {
                        otherNames.push_back(std::move(names));
                    }
                }
            }
            std::vector<std::size_t> order;
            // The sequence of the channels comes back in `order`, which WriteM3uText must be given
            // to write them as Apply would leave them.
            playlist::WorkbenchCounts counts = playlist::ApplyRest(c.ops, stream, read, &order);
            // Pairs found while streaming go before any from ApplyRest, since the order is
            // compared too.
            counts.otherNames.insert(counts.otherNames.begin(), otherNames.begin(),
                                     otherNames.end());
            std::string text;
            playlist::WriteM3uText(
                read, [&text](std::string_view piece) { text += piece; }, order);
            EXPECT_EQ(text, playlist::M3uText(whole));
            ExpectSameCounts(counts, expected);
        }
    }
}

// What Apply makes of the list above, to know the cases tell something.
TEST(Workbench, DedupesByTheNamesRule) {
    playlist::M3uList list = playlist::ReadM3uList(kList);
    const playlist::WorkbenchCounts counts = playlist::Apply(Make(Dedupe::kAddress), list);
    EXPECT_EQ(counts.duplicates, 3u);
    // "BBC 1" folds into "bbc 1", "CAFÉ" into "Café"; CNN is another name.
    EXPECT_EQ(counts.otherNames,
              (std::vector<std::pair<std::string, std::string>>{{"bbc 1", "CNN"}}));
    // The e with a separate accent is composed and case is folded, but an accent is not ignored,
    // as the next line shows.
    EXPECT_TRUE(playlist::SameName("Caf\xC3\xA9", "CAFE\xCC\x81"));
    EXPECT_FALSE(playlist::SameName("Cafe", "Caf\xC3\xA9"));
}

// Keys longer than the blocks keys are copied into get blocks of their own,
// and the keys after them new ones, in the whole list and as it streams.
TEST(Workbench, KeysLongerThanABlockAreKeptWhole) {
    // 3 << 19 is 1572864 characters.
    const std::string longName(std::size_t{3} << 19, 'n');
    std::string text = "#EXTM3U\n";
    // Short names follow the long ones, so ordinary keys must still work after a long one. All six
    // channels share one address, so only the names tell them apart.
    for (const std::string& name : {longName, std::string("a"), longName + "x", std::string("b"),
                                    longName, std::string("a")}) {
        text += "#EXTINF:-1," + name + "\nhttp://x/1\n";
    }
    const std::vector<bool> firstOfEach = {true, true, true, true, false, false};
    for (const Dedupe dedupe : {Dedupe::kExact, Dedupe::kName}) {
        SCOPED_TRACE(dedupe == Dedupe::kExact ? "exact" : "name");
        playlist::M3uList whole = playlist::ReadM3uList(text);
        // Six channels less the two repeats at the end leave four. The name with "x" differs only
        // in its last character, so a key cut short would make it a third duplicate.
        EXPECT_EQ(playlist::Apply(Make(dedupe), whole).duplicates, 2u);
        ASSERT_EQ(whole.channels.size(), 4u);
        EXPECT_EQ(whole.channels[2].name, longName + "x");
        EXPECT_EQ(whole.channels[3].name, "b");
    }
    playlist::M3uList read = playlist::ReadM3uList(text);
    const Operations exact = Make(Dedupe::kExact);
    playlist::ChannelStream stream(exact);
    std::vector<bool> kept;
    // The whole list goes in as one batch, and `kept` alone shows the result: the first four stay,
    // the two repeats do not.
    stream.Take(read.channels, read, kept);
    EXPECT_EQ(kept, firstOfEach);
}

}  // namespace
