#pragma once

#include <string_view>

#include "playlist/ExtendedReading.h"

// The kinds of detail the extended reading counts when the target cannot hold
// them, with the words the command line, its JSON report and the window tell
// them by, in the order all of them report them.

namespace playlist {

// The command line's count of a kind, in English, for one and for many
// ("%s group", "%s groups"); its catalogs translate them, found by this name.
struct CountWords {
    constexpr CountWords(std::string_view one, std::string_view many) : one(one), many(many) {}
    std::string_view one, many;
};

struct DroppedKind {
    Dropped kind;
    std::string_view key;  // the JSON report's name
    CountWords count;
    std::u16string_view caption;  // the window's line
};

inline constexpr DroppedKind kDroppedKinds[] = {
    {Dropped::kGroup, "group", CountWords("%s group", "%s groups"), u"未保留的分组（DPL 不支持）"},
    {Dropped::kLogo, "logo", CountWords("%s logo", "%s logos"), u"未保留的台标（tvg-logo）"},
    {Dropped::kEpgId, "epg-id", CountWords("%s EPG id", "%s EPG ids"),
     u"未保留的节目单 ID（tvg-id）"},
    {Dropped::kCatchup, "catchup", CountWords("%s catch-up setting", "%s catch-up settings"),
     u"未保留的回看设置（catchup）"},
    {Dropped::kRequestHeader, "request-header",
     CountWords("%s request-header line", "%s request-header lines"),
     u"未保留的请求头行（#EXTVLCOPT）"},
    {Dropped::kName, "tvg-name", CountWords("%s tvg-name", "%s tvg-names"),
     u"未保留的节目单名称（tvg-name）"},
    {Dropped::kAttribute, "attribute", CountWords("%s other attribute", "%s other attributes"),
     u"未保留的其他属性"},
    {Dropped::kPlayerOption, "player-option",
     CountWords("%s player-option line", "%s player-option lines"),
     u"未保留的播放器选项行（#EXTVLCOPT、#KODIPROP、#EXTHTTP）"},
    {Dropped::kDuration, "duration",
     CountWords("%s duration other than -1", "%s durations other than -1"),
     u"未保留的时长（-1 以外）"},
    {Dropped::kHeaderAttribute, "header-attribute",
     CountWords("%s list header attribute", "%s list header attributes"),
     u"未保留的列表头属性（#EXTM3U）"},
    {Dropped::kComment, "comment", CountWords("%s comment line", "%s comment lines"),
     u"未保留的注释行"},
    {Dropped::kAddressLabel, "address-label",
     CountWords("%s address with a $label kept in it", "%s addresses with a $label kept in them"),
     u"地址中保留的“$”标签"},
};
static_assert(std::size(kDroppedKinds) == kDroppedKindCount);

}  // namespace playlist
