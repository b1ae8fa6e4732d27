#include "ui/commands/Links.h"

#include <gtest/gtest.h>

#include <string>

#include "StandInWindow.h"
#include "support/LoopbackHttpServer.h"

namespace {

// Any path but "/live" gets 404, which is what makes "/gone" a dead link.
HttpReply Answer(std::string_view path, std::string_view) {
    HttpReply reply;
    if (path == "/live") {
        reply.body = "stream bytes";
    } else {
        reply.status = 404;
    }
    return reply;
}

// The result pane's list checked and marked in its own form, as one edit,
// with a notice of what was found; a DPL list, which holds no marks, stays.
TEST(CheckLinks, MarksTheResultPaneInItsOwnForm) {
    const LoopbackHttpServer server(1, Answer);
    const std::string live = server.Url("/live");
    const std::string gone = server.Url("/gone");
    // An empty `marked` means that the text can't be compared whole: the M3U form also records
    // check-ms, a measured time that differs between runs.
    const struct {
        const char* form;
        std::string result;
        std::string marked;
        std::u16string notice;
    } cases[] = {
        {"m3u",
         "#EXTM3U\r\n#EXTINF:-1,A\r\n" + live + "\r\n#EXTINF:-1,B\r\n" + gone +
             "\r\n#EXTINF:-1,C\r\nrtmp://x/y\r\n",
         "",
         u"检查链接：可以播放 1 个，失效 1 个，未检查（非 HTTP 地址） 1 个。\n每个频道都标上了 "
         u"check-status 和 check-ms。"},
        {"txt", "B," + gone + "\r\nA," + live + "\r\n",
         "A," + live + "\r\ndead,#genre#\r\nB," + gone + "\r\n",
         u"检查链接：可以播放 1 个，失效 1 个。\n没有确认能播放的频道已按检查结果分组，放在最后。"},
        {"dpl", "DAUMPLAYLIST\r\n1*file*" + live + "\r\n1*title*A\r\n1*played*0\r\n",
         "DAUMPLAYLIST\r\n1*file*" + live + "\r\n1*title*A\r\n1*played*0\r\n",
         u"检查链接：可以播放 1 个。\nDPL 列表无法记下检查结果，列表没有改动。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        StandInWindow window(c.result);
        commands::CheckLinks(window);
        // This holds for the DPL list too, where the edit puts back the same text.
        EXPECT_EQ(window.resultEdits, 1);
        ASSERT_EQ(window.notices.size(), 1u);
        EXPECT_EQ(window.notices[0], c.notice);
        if (!c.marked.empty()) {
            EXPECT_EQ(window.ResultUtf8(), c.marked);
        } else {
            // Looks only for the three statuses, one for each channel; the rtmp address is the one
            // not checked.
            const std::string result(window.ResultUtf8());
            EXPECT_NE(result.find("check-status=\"ok\""), std::string::npos) << result;
            EXPECT_NE(result.find("check-status=\"dead\""), std::string::npos) << result;
            EXPECT_NE(result.find("check-status=\"not-checked\""), std::string::npos) << result;
        }
    }
}

}  // namespace
