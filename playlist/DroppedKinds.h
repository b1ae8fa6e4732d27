#pragma once

#include <cstddef>
#include <string_view>

#include "playlist/ExtendedReading.h"

// The kinds of detail the extended reading counts when the target cannot hold
// them, with the words the command line and the window tell them by, in the
// order both report them.

namespace playlist {

struct DroppedKind {
    std::size_t ReadReport::*count;
    std::string_view one, many;   // the command line's words, in English
    std::u16string_view caption;  // the window's line
};

inline constexpr DroppedKind kDroppedKinds[] = {
    {&ReadReport::droppedGroups, "group", "groups", u"未保留的分组（DPL 不支持）"},
    {&ReadReport::droppedLogos, "logo", "logos", u"未保留的台标（tvg-logo）"},
    {&ReadReport::droppedEpgIds, "EPG id", "EPG ids", u"未保留的节目单 ID（tvg-id）"},
    {&ReadReport::droppedCatchups, "catch-up setting", "catch-up settings",
     u"未保留的回看设置（catchup）"},
    {&ReadReport::droppedRequestHeaders, "request-header line", "request-header lines",
     u"未保留的请求头行（#EXTVLCOPT）"},
};

}  // namespace playlist
