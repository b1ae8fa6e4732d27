#pragma once

#include <string>
#include <string_view>

#include "playlist/ConvertPlaylist.h"
#include "playlist/LinkMarks.h"

// The link check from the window: the result pane's list checked address by
// address under the busy indicator, which counts them, and marked where its
// form holds marks. Nothing is removed.

namespace commands {

class Window;

inline constexpr std::u16string_view kCheckLinksEntryCaption = u"检查链接…";

void CheckLinks(Window& window);

// What the check found, for the notice afterwards.
std::u16string LinkCheckReport(const playlist::LinkCounts& counts, playlist::TTargetFormat form);

}  // namespace commands
