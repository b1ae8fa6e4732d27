/*
 * Runs CheckLinks against a loopback HTTP server and compares its verdicts. Answer maps each path
 * to a reply that is sound, broken, late or redirected, and the fixture's short time limits turn
 * those replies into distinct statuses. The delays in Answer and the limits in the fixture's
 * constructor depend on each other, so a change to one needs a look at the other. Later tests use
 * the same server to check the reasons, the request counts, cancelling and the time budget.
 */
#include "platform/LinkCheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/LoopbackHttpServer.h"

using platform::LinkStatus;
using namespace std::chrono_literals;

namespace {

HttpReply Playlist(std::string body) {
    HttpReply reply;
    reply.headers = {{"Content-Type", "application/vnd.apple.mpegurl"}};
    reply.body = std::move(body);
    return reply;
}

HttpReply Code(int status) {
    HttpReply reply;
    reply.status = status;
    return reply;
}

HttpReply Body(std::string body, std::chrono::milliseconds delay = 0ms) {
    HttpReply reply;
    reply.body = std::move(body);
    reply.delay = delay;
    return reply;
}

HttpReply Redirect(int status, std::string to) {
    HttpReply reply = Code(status);
    reply.headers = {{"Location", std::move(to)}};
    return reply;
}

HttpReply Endless() {
    HttpReply reply;
    reply.headers = {{"Content-Type", "video/mp2t"}};
    reply.kind = HttpReply::Kind::kEndless;
    return reply;
}

// Every answer the check must tell apart, by path.
HttpReply Answer(std::string_view path, std::string_view head) {
    // The query is cut off, so /hold?0 and /hold?1 are different addresses to the check but get
    // the same reply here.
    path = path.substr(0, path.find('?'));
    // Static, so the count lasts for the whole process, and atomic, so that replies made on
    // several threads can share it. Only the first request for /flaky in a run is refused.
    static std::atomic<int> flaky{0};
    const std::string media = "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\nseg1.ts\n";
    if (path == "/hls/master.m3u8") {
        return Playlist(
            "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000\nlow/index.m3u8\n"
            "#EXT-X-STREAM-INF:BANDWIDTH=1600000\nhigh/index.m3u8\n");
    }
    if (path == "/hls/low/index.m3u8") {
        return Playlist(media);
    }
    // The 100 ms delay of /hold makes requests overlap long enough to be counted together, yet
    // stays under the 400 ms at which the fixture calls a link slow.
    if (path == "/hls/low/seg1.ts" || path == "/stream.ts" || path.starts_with("/hold")) {
        return Body(std::string(1880, 'G'), path.starts_with("/hold") ? 100ms : 0ms);
    }
    if (path == "/live") {  // HLS told by its content type alone
        HttpReply reply = Body("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n/hls/low/index.m3u8\n");
        reply.headers = {{"Content-Type", "application/x-mpegURL"}};
        return reply;
    }
    // The playlist itself answers well; its variant resolves to /hls/gone/index.m3u8, which falls
    // through to the 404 at the end. A check that stopped at the first reply would miss it.
    if (path == "/hls/dead-variant.m3u8") {
        return Playlist("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\ngone/index.m3u8\n");
    }
    if (path == "/hls/dead-segment.m3u8") {
        return Playlist("#EXTM3U\n#EXTINF:4,\nmissing.ts\n");
    }
    if (path == "/hls/no-segment.m3u8") {
        return Playlist("#EXTM3U\n#EXT-X-ENDLIST\n");
    }
    if (path == "/forbidden") {
        return Code(403);
    }
    if (path == "/unavailable") {
        return Code(451);
    }
    // 3000 ms is past the fixture's limit of 1500 ms, so this address times out.
    if (path == "/slow") {
        return Body("late", 3000ms);
    }
    // Longer than the 10 s that the cancel test allows, so a check that waited for this reply
    // would fail there.
    if (path == "/stall") {
        return Body("never", 30s);
    }
    // 700 ms lies between slowAfter (400 ms) and timeout (1500 ms): the link works but counts as
    // slow.
    if (path == "/sluggish") {
        return Body(std::string(100, 'G'), 700ms);
    }
    if (path == "/reset") {
        HttpReply reply;
        reply.kind = HttpReply::Kind::kReset;
        return reply;
    }
    if (path == "/loop") {
        return Redirect(302, "/loop-again");
    }
    if (path == "/loop-again") {
        return Redirect(302, "/loop");
    }
    // A relative target, to be resolved against /moved, which gives /stream.ts.
    if (path == "/moved") {
        return Redirect(301, "stream.ts");
    }
    if (path == "/to-file") {
        return Redirect(302, "file:///etc/passwd");
    }
    if (path == "/empty") {
        return Code(200);
    }
    if (path == "/endless") {
        return Endless();
    }
    // The first request gets 503 and later ones a body, so with one retry the link comes out as
    // kOk. /busy refuses each time and ends as kDead.
    if (path == "/flaky") {
        return flaky++ == 0 ? Code(503) : Body("up again");
    }
    if (path == "/busy") {
        return Code(503);
    }
    if (path == "/agent") {
        // The added line break lets the header match even when it is the last line of a head that
        // comes without its closing break. The break in front of the name keeps a longer header
        // name that ends in User-Agent from matching.
        return (std::string(head) + "\r\n").find("\r\nUser-Agent: TestPlayer/1.0\r\n") !=
                       std::string::npos
                   ? Body("for players only")
                   : Code(403);
    }
    return Code(404);
}

class LinkCheck : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The check goes straight to the loopback server, whatever the machine's proxy.
        for (const char* name :
             {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
#ifdef _WIN32
            // An empty value removes the variable on Windows, which matches unsetenv in the other
            // branch.
            _putenv_s(name, "");
#else
            ::unsetenv(name);
#endif
        }
    }

    // Small values keep the suite quick. Their order matters: the delays in Answer are chosen to
    // fall below slowAfter, between slowAfter and timeout, or beyond timeout.
    LinkCheck() {
        options_.timeout = 1500ms;
        options_.slowAfter = 400ms;
        options_.retries = 1;
        options_.backOff = 20ms;
        options_.jobs = 8;
    }

    // gtest builds the fixture anew for each test, so the request counts start again and a token
    // cancelled in one test does not reach the next.
    LoopbackHttpServer server_{1, Answer};
    platform::LinkCheckOptions options_;
    platform::CancelToken cancel_;
};

TEST_F(LinkCheck, TellsEachKindOfAnswerApart) {
    const struct {
        std::string address;
        LinkStatus status;
    } cases[] = {
        {server_.Url("/hls/master.m3u8"), LinkStatus::kOk},
        {server_.Url("/live"), LinkStatus::kOk},
        {server_.Url("/stream.ts"), LinkStatus::kOk},
        {server_.Url("/endless"), LinkStatus::kOk},
        {server_.Url("/moved"), LinkStatus::kOk},
        {server_.Url("/flaky"), LinkStatus::kOk},
        {server_.Url("/agent") + "|User-Agent=TestPlayer/1.0", LinkStatus::kOk},
        {server_.Url("/agent"), LinkStatus::kGeo},
        {server_.Url("/sluggish"), LinkStatus::kSlow},
        {server_.Url("/forbidden"), LinkStatus::kGeo},
        {server_.Url("/unavailable"), LinkStatus::kGeo},
        {server_.Url("/missing"), LinkStatus::kDead},
        {server_.Url("/hls/dead-variant.m3u8"), LinkStatus::kDead},
        {server_.Url("/hls/dead-segment.m3u8"), LinkStatus::kDead},
        {server_.Url("/hls/no-segment.m3u8"), LinkStatus::kDead},
        {server_.Url("/reset"), LinkStatus::kDead},
        {server_.Url("/loop"), LinkStatus::kDead},
        {server_.Url("/to-file"), LinkStatus::kDead},
        {server_.Url("/empty"), LinkStatus::kDead},
        {server_.Url("/busy"), LinkStatus::kDead},
        {"http://127.0.0.1:1/nobody-listens", LinkStatus::kDead},
        {server_.Url("/slow"), LinkStatus::kTimeout},
        {"rtmp://127.0.0.1/live/a", LinkStatus::kNotChecked},
        {"rtsp://127.0.0.1/a", LinkStatus::kNotChecked},
        {"udp://@239.0.0.1:5000", LinkStatus::kNotChecked},
        {"P2p://abc", LinkStatus::kNotChecked},
    };
    std::vector<std::string> addresses;
    for (const auto& c : cases) {
        addresses.push_back(c.address);
    }
    // The callback appends without a lock, so this test relies on CheckLinks not running the
    // callback on two threads at once.
    std::vector<std::size_t> progress;
    const std::vector<platform::LinkVerdict> verdicts = platform::CheckLinks(
        addresses, options_, cancel_, [&](std::size_t checked, std::size_t total) {
            EXPECT_EQ(total, addresses.size());
            progress.push_back(checked);
        });
    // The loop below indexes both lists with the same i, so a difference in size has to end the
    // test here. Verdicts are expected in the order of the addresses.
    ASSERT_EQ(verdicts.size(), std::size(cases));
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
        SCOPED_TRACE(cases[i].address + ": " + verdicts[i].reason);
        // Names are compared instead of enum values so that a failure prints readable words.
        EXPECT_EQ(platform::LinkStatusName(verdicts[i].status),
                  platform::LinkStatusName(cases[i].status));
    }
    // Equal neighbours pass as well: the count may repeat but not go back, and the last call has
    // to report the full total.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), addresses.size());
}

TEST_F(LinkCheck, SaysWhyInItsOwnWords) {
    const std::vector<platform::LinkVerdict> verdicts = platform::CheckLinks(
        {server_.Url("/loop"), server_.Url("/to-file"), server_.Url("/forbidden"),
         server_.Url("/empty"), server_.Url("/hls/dead-segment.m3u8")},
        options_, cancel_);
    EXPECT_EQ(verdicts[0].reason, "more than 5 redirects");
    EXPECT_EQ(verdicts[1].reason, "redirected to a scheme that is not followed");
    EXPECT_EQ(verdicts[2].reason, "HTTP 403");
    EXPECT_EQ(verdicts[3].reason, "an empty body");
    // The reason and the status are those of the missing segment, not of the playlist that led to
    // it, which was answered with 200.
    EXPECT_EQ(verdicts[4].reason, "HTTP 404");
    EXPECT_EQ(verdicts[4].httpStatus, 404);
}

TEST_F(LinkCheck, KeepsToThePerHostCapAndFetchesAnAddressOnce) {
    std::vector<std::string> addresses;
    for (int i = 0; i < 12; ++i) {
        addresses.push_back(server_.Url("/hold?" + std::to_string(i)));
    }
    // The thirteenth address repeats the first. It still gets a verdict of its own, but the server
    // must see only 12 requests.
    addresses.push_back(addresses.front());
    // More jobs than addresses, so the limit of two at once seen below can only come from the cap
    // per host, which this test leaves at its default.
    options_.jobs = 16;
    const std::vector<platform::LinkVerdict> verdicts =
        platform::CheckLinks(addresses, options_, cancel_);
    for (const platform::LinkVerdict& verdict : verdicts) {
        EXPECT_EQ(verdict.status, LinkStatus::kOk) << verdict.reason;
    }
    EXPECT_EQ(server_.MostAtOnce(), 2u);
    EXPECT_EQ(server_.Requests(), 12u);
}

TEST_F(LinkCheck, StopsOnCancelAndWhenTheBudgetIsSpent) {
    const std::vector<std::string> addresses = {server_.Url("/stall?1"), server_.Url("/stall?2"),
                                                server_.Url("/stall?3")};
    // Far beyond the 30 s stall, so that no transfer times out and only the token can end the
    // first run early.
    options_.timeout = 60s;
    std::thread canceller([this] {
        std::this_thread::sleep_for(200ms);
        cancel_.Cancel();
    });
    const auto started = std::chrono::steady_clock::now();
    std::vector<platform::LinkVerdict> verdicts =
        platform::CheckLinks(addresses, options_, cancel_);
    canceller.join();
    // Well before any server answers: the check does not wait for its transfers.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    for (const platform::LinkVerdict& verdict : verdicts) {
        EXPECT_EQ(verdict.status, LinkStatus::kNotReached);
        EXPECT_EQ(verdict.reason, "cancelled");
    }

    // cancel_ stays cancelled after the first run. With it the second run would report "cancelled"
    // and never get to spend its budget.
    platform::CancelToken fresh;
    // The timeout is still 60 s, so the 300 ms budget is what ends this run.
    options_.budget = 300ms;
    verdicts = platform::CheckLinks(addresses, options_, fresh);
    for (const platform::LinkVerdict& verdict : verdicts) {
        EXPECT_EQ(verdict.status, LinkStatus::kNotReached);
        EXPECT_EQ(verdict.reason, "the time budget was spent");
    }
}

}  // namespace
