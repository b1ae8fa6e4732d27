#pragma once

#include <string_view>

#include "playlist/ExtendedReading.h"

// The kinds of detail the extended reading counts when the target cannot hold
// them, with the words the command line, its JSON report and the window tell
// them by, in the order all of them report them.

namespace playlist {

struct DroppedKind {
    Dropped kind;
    std::string_view key;         // the JSON report's name
    std::string_view one, many;   // the command line's words, in English
    std::u16string_view caption;  // the window's line
};

inline constexpr DroppedKind kDroppedKinds[] = {
    {Dropped::kGroup, "group", "group", "groups", u"未保留的分组（DPL 不支持）"},
    {Dropped::kLogo, "logo", "logo", "logos", u"未保留的台标（tvg-logo）"},
    {Dropped::kEpgId, "epg-id", "EPG id", "EPG ids", u"未保留的节目单 ID（tvg-id）"},
    {Dropped::kCatchup, "catchup", "catch-up setting", "catch-up settings",
     u"未保留的回看设置（catchup）"},
    {Dropped::kRequestHeader, "request-header", "request-header line", "request-header lines",
     u"未保留的请求头行（#EXTVLCOPT）"},
    {Dropped::kName, "tvg-name", "tvg-name", "tvg-names", u"未保留的节目单名称（tvg-name）"},
    {Dropped::kAttribute, "attribute", "other attribute", "other attributes", u"未保留的其他属性"},
    {Dropped::kPlayerOption, "player-option", "player-option line", "player-option lines",
     u"未保留的播放器选项行（#EXTVLCOPT、#KODIPROP、#EXTHTTP）"},
    {Dropped::kDuration, "duration", "duration other than -1", "durations other than -1",
     u"未保留的时长（-1 以外）"},
    {Dropped::kHeaderAttribute, "header-attribute", "list header attribute",
     "list header attributes", u"未保留的列表头属性（#EXTM3U）"},
    {Dropped::kComment, "comment", "comment line", "comment lines", u"未保留的注释行"},
    {Dropped::kAddressLabel, "address-label", "address with a $label kept in it",
     "addresses with a $label kept in them", u"地址中保留的“$”标签"},
};
static_assert(std::size(kDroppedKinds) == kDroppedKindCount);

}  // namespace playlist
