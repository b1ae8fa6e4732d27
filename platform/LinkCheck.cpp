/*
 * Checks a list of addresses by driving HTTP transfers from a single loop on the calling thread.
 * Run turns the distinct http(s) addresses into checks and queues them by host; Loop starts what
 * the limits allow, waits for transfers to end and hands each response to Ended. Ended parks the
 * check for a retry, sends it on to a redirect target, variant or segment through Next, or settles
 * it through Verdict. The free functions above the checker hold the text rules: splitting off
 * headers, resolving references and recognising playlists. Checks and hosts are referred to by
 * index into their vectors, and a check's index doubles as its request id.
 */
#include "platform/LinkCheck.h"

#include <algorithm>
#include <deque>
#include <queue>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/HttpTransfers.h"

namespace platform {

// The views returned point at string literals, so they stay valid for the whole run of the
// program.
std::string_view LinkStatusName(LinkStatus status) noexcept {
    switch (status) {
        case LinkStatus::kOk:
            return "ok";
        case LinkStatus::kSlow:
            return "slow";
        case LinkStatus::kGeo:
            return "geo";
        case LinkStatus::kDead:
            return "dead";
        case LinkStatus::kTimeout:
            return "timeout";
        case LinkStatus::kNotChecked:
            return "not-checked";
        case LinkStatus::kNotReached:
            // Leaves the switch for the shared return below, which also gives a value outside the
            // enumerators a name. With no default label, a compiler can still warn when a new
            // status is not handled here.
            break;
    }
    return "not-reached";
}

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using View = std::string_view;

// A playlist is read whole up to this; a stream only to its first bytes.
constexpr std::size_t kPlaylistBytes = std::size_t(1) << 20;
constexpr std::size_t kFirstBytes = 16 * 1024;
// Master playlists that name other masters before a media one.
constexpr unsigned kPlaylistLevels = 3;
// How often the loop looks at the cancel token, at the longest.
constexpr milliseconds kTick{50};

// Folds ASCII letters whatever the locale is, and leaves bytes of multi-byte characters as they
// are.
char Lower(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerAscii(View text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
    return lower;
}

// The size test must come first: std::equal reads as many characters of `text` as `prefix` has. An
// empty prefix matches every text.
bool StartsWithFolded(View text, View prefix) noexcept {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return Lower(a) == Lower(b); });
}

View Trim(View text) noexcept {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The scheme of an absolute address, without its colon; empty for a
// relative one.
View SchemeOf(View url) noexcept {
    const std::size_t colon = url.find(':');
    // A colon at 0 leaves no name before it. Once a colon is found further on, `url` is not empty,
    // so reading its first character is in bounds.
    if (colon == View::npos || colon == 0 ||
        !((url[0] >= 'a' && url[0] <= 'z') || (url[0] >= 'A' && url[0] <= 'Z'))) {
        return {};
    }
    // A slash, question mark or hash before the colon ends the search with no scheme, so a
    // relative path such as "a/b:c" stays relative.
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = Lower(url[i]);
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
              c == '.')) {
            return {};
        }
    }
    return url.substr(0, colon);
}

// The "://" is required as well as the name, and OriginOf and Resolve rely on it: both look for it
// without handling its absence. Pass them an address only after this has accepted it.
bool IsHttp(View url) {
    const std::string scheme = LowerAscii(SchemeOf(url));
    return (scheme == "http" || scheme == "https") && url.substr(scheme.size()).starts_with("://");
}

// "scheme://authority" of an http(s) address, lower case, without a user.
std::string OriginOf(View url) {
    const std::size_t start = url.find("://") + 3;
    // find_first_of gives npos, the largest size_t, when nothing follows the authority; min turns
    // that into the end of the text.
    const std::size_t end = std::min(url.find_first_of("/?#", start), url.size());
    View authority = url.substr(start, end - start);
    // Searches from the right because a user or password may itself hold an '@'.
    if (const std::size_t at = authority.rfind('@'); at != View::npos) {
        authority.remove_prefix(at + 1);
    }
    return LowerAscii(url.substr(0, start)) + LowerAscii(authority);
}

// `reference` read against the http(s) address `base`, as a browser reads a
// link; dot segments are left to the server.
std::string Resolve(View base, View reference) {
    reference = Trim(reference);
    reference = reference.substr(0, reference.find('#'));
    if (!SchemeOf(reference).empty()) {
        // An absolute reference comes back with whatever scheme it has, so callers must test the
        // result with IsHttp before requesting it.
        return std::string(reference);
    }
    const std::size_t schemeEnd = base.find("://");
    if (reference.starts_with("//")) {
        // The + 1 keeps the colon of the base's scheme; the reference brings both slashes.
        return std::string(base.substr(0, schemeEnd + 1)) + std::string(reference);
    }
    const std::size_t pathStart = std::min(base.find_first_of("/?#", schemeEnd + 3), base.size());
    const View origin = base.substr(0, pathStart);
    if (reference.starts_with('/')) {
        return std::string(origin) + std::string(reference);
    }
    // The base's query is cut off before the last slash is looked for, since a query may hold
    // slashes that are not folders.
    const View path = base.substr(pathStart, base.find_first_of("?#", pathStart) - pathStart);
    if (reference.empty() || reference.starts_with('?')) {
        return std::string(origin) + std::string(path) + std::string(reference);
    }
    const std::size_t slash = path.rfind('/');
    const View folder = slash == View::npos ? View("/") : path.substr(0, slash + 1);
    return std::string(origin) + std::string(folder) + std::string(reference);
}

// Drops a UTF-8 byte order mark, then leading spaces and line ends, so that a playlist header
// behind them is still found.
View WithoutMark(View body) noexcept {
    if (body.starts_with("\xEF\xBB\xBF")) {
        body.remove_prefix(3);
    }
    while (!body.empty() && (body.front() == ' ' || body.front() == '\r' || body.front() == '\n')) {
        body.remove_prefix(1);
    }
    return body;
}

// Judges by the body alone. Ended asks this once reading is over, while MayBePlaylist also weighs
// the address and content type during reading.
bool StartsAsPlaylist(View body) noexcept {
    return StartsWithFolded(WithoutMark(body), "#EXTM3U");
}

// Whether reading should go on to the end: the body is, or may still turn
// out to be, a playlist.
bool MayBePlaylist(View url, View contentType, View body) {
    const View path = url.substr(0, url.find_first_of("?#"));
    constexpr View kExtension = ".m3u8";
    // The content type is searched rather than compared, because it comes in several forms and may
    // carry parameters after it.
    if (LowerAscii(contentType).find("mpegurl") != std::string::npos ||
        (path.size() >= kExtension.size() &&
         StartsWithFolded(path.substr(path.size() - kExtension.size()), kExtension))) {
        return true;
    }
    const View start = WithoutMark(body);
    constexpr View kHeader = "#EXTM3U";
    // While fewer than seven characters are in, the test is turned round: "#EXT" is a prefix of
    // the header, so reading goes on, whereas "#EXA" already rules it out. An empty start counts
    // as still possible.
    return start.size() < kHeader.size() ? StartsWithFolded(kHeader, start)
                                         : StartsWithFolded(start, kHeader);
}

// What a playlist points to next: its first variant when it is a master
// playlist, else its first segment. Empty when it names neither.
std::pair<std::string, bool> NextOf(View playlist) {
    bool variant = false;
    bool master = false;
    while (!playlist.empty()) {
        const std::size_t end = std::min(playlist.find('\n'), playlist.size());
        const View line = Trim(playlist.substr(0, end));
        // The min keeps remove_prefix within bounds on a last line without a line end, where `end`
        // is already the size.
        playlist.remove_prefix(std::min(end + 1, playlist.size()));
        if (line.empty()) {
            continue;
        }
        // Tags and comments are passed over; a stream tag is remembered, so the flag returned with
        // the address tells the caller whether it names another playlist or a segment.
        if (line.front() == '#') {
            if (StartsWithFolded(line, "#EXT-X-STREAM-INF")) {
                variant = master = true;
            }
            continue;
        }
        if (!master || variant) {
            return {std::string(line), master};
        }
    }
    return {{}, master};
}

// An address as lists give it: "URL|User-Agent=...&Referer=..." asks for
// request headers. A name or value that could break the request is dropped.
std::pair<std::string, std::vector<std::pair<std::string, std::string>>> Addressed(View address) {
    address = Trim(address);
    const std::size_t bar = address.find('|');
    std::vector<std::pair<std::string, std::string>> headers;
    View options = bar == View::npos ? View() : address.substr(bar + 1);
    while (!options.empty()) {
        const std::size_t amp = std::min(options.find('&'), options.size());
        const View option = options.substr(0, amp);
        options.remove_prefix(std::min(amp + 1, options.size()));
        const std::size_t equals = option.find('=');
        // An option without '=' or without a name is skipped, and those after it are still read.
        if (equals == View::npos || equals == 0) {
            continue;
        }
        const View name = Trim(option.substr(0, equals));
        const View value = Trim(option.substr(equals + 1));
        const bool nameOk = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '-';
        });
        const bool valueOk = std::none_of(value.begin(), value.end(), [](char c) {
            // The cast matters where char is signed: bytes from 0x80 up would be negative there,
            // count as below 0x20, and drop any value holding UTF-8 text.
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        });
        if (nameOk && valueOk) {
            headers.emplace_back(name, value);
        }
    }
    return {std::string(Trim(address.substr(0, bar))), std::move(headers)};
}

std::string Seconds(milliseconds ms) {
    // Adding 50 rounds to the nearest tenth: 3049 ms becomes 30 tenths and "3 s", 3050 ms becomes
    // 31 and "3.1 s".
    const auto tenths = (ms.count() + 50) / 100;
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) {
        text += '.';
        text += static_cast<char>('0' + tenths % 10);
    }
    return text + " s";
}

// One address being checked: the request it is at, and what it went through.
struct Check {
    // `url`, `segment` and `tries` belong to the current request and are renewed by Next, while
    // `redirects`, `levels` and `ms` add up over the whole check.
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    // The key of the host whose slot the request takes. It must not change while a transfer runs,
    // because Ended uses it to give that slot back.
    std::string origin;
    bool segment = false;
    unsigned levels = 0;
    unsigned redirects = 0;
    unsigned tries = 0;  // of the current request, after its first
    milliseconds ms{0};
    std::vector<std::size_t> given;  // where the address stands among those given
};

// One per origin. `active` counts its running transfers and `waiting` holds the checks queued for
// it, oldest first.
struct Host {
    unsigned active = 0;
    std::deque<std::size_t> waiting;
    bool ready = false;  // in the ready queue
};

// Its state is used without locks because all of it is touched on the calling thread. The wantMore
// callbacks may run on other threads and so must stay clear of it. An object serves one Run.
class Checker {
  public:
    // Limits of 0 are raised to 1; otherwise nothing could start and the loop would wait for ever.
    // The options, token and progress function are kept by reference and must outlive the object.
    Checker(const LinkCheckOptions& options, const CancelToken& cancel,
            const LinkProgress& progress, std::size_t total)
        : options_(options),
          cancel_(cancel),
          progress_(progress),
          total_(total),
          perHost_(std::max(1u, options.perHost)),
          jobs_(std::max(1u, options.jobs)),
          transfers_(http::MakeTransfers(jobs_)) {}

    std::vector<LinkVerdict> Run(const std::vector<std::string>& addresses) {
        verdicts_.resize(addresses.size());
        std::unordered_map<std::string, std::size_t> seen;
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            auto [url, headers] = Addressed(addresses[i]);
            if (!IsHttp(url)) {
                verdicts_[i].status = LinkStatus::kNotChecked;
                verdicts_[i].reason = SchemeOf(url).empty() ? "not an address"
                                                            : "the " + LowerAscii(SchemeOf(url)) +
                                                                  " scheme is not checked";
                Checked(1);
                continue;
            }
            // The key is the whole trimmed address, header options included, so one URL with
            // different headers is fetched for each set. The size passed is the index the new
            // check gets just below; a repeat only adds its position to the existing check.
            if (const auto [at, added] =
                    seen.try_emplace(std::string(Trim(addresses[i])), checks_.size());
                !added) {
                checks_[at->second].given.push_back(i);
                continue;
            }
            Check& check = checks_.emplace_back();
            check.url = std::move(url);
            check.headers = std::move(headers);
            check.given.push_back(i);
        }
        // Queued after the list is complete: from here on `checks_` does not grow, so references
        // to its elements stay valid through Loop.
        for (std::size_t c = 0; c < checks_.size(); ++c) {
            Enqueue(c);
        }
        Loop();
        const std::string why = cancel_.Cancelled() ? "cancelled" : "the time budget was spent";
        // kNotReached is the value a verdict starts with, so whatever still has it here was
        // queued, parked or in transfer when the loop stopped.
        for (LinkVerdict& verdict : verdicts_) {
            if (verdict.status == LinkStatus::kNotReached) {
                verdict.reason = why;
            }
        }
        return std::move(verdicts_);
    }

  private:
    void Loop() {
        const Clock::time_point start = Clock::now();
        const bool budgeted = options_.budget.count() > 0;
        const Clock::time_point deadline = start + options_.budget;
        // Counts checks, not addresses: repeats share a check, and addresses with other schemes
        // have none.
        while (done_ < checks_.size()) {
            Clock::time_point now = Clock::now();
            if (cancel_.Cancelled() || (budgeted && now >= deadline)) {
                return;
            }
            // Retries that are due join their host's queue before new transfers are chosen, so
            // they can start in this same turn.
            while (!parked_.empty() && parked_.top().first <= now) {
                const std::size_t c = parked_.top().second;
                parked_.pop();
                Enqueue(c);
            }
            StartWhatMay();
            milliseconds wait = kTick;
            if (!parked_.empty()) {
                // Rounded up, since rounding down could give a wait of 0 just before the moment
                // and make the loop spin. With a retry due in 20 ms the wait is 20 ms instead of
                // the 50 ms tick.
                wait = std::min(wait, std::chrono::ceil<milliseconds>(parked_.top().first - now));
            }
            if (budgeted) {
                wait = std::min(wait, std::chrono::ceil<milliseconds>(deadline - now));
            }
            for (auto& [c, response] : transfers_->Wait(std::max(wait, milliseconds(0)))) {
                Ended(c, std::move(response));
            }
        }
    }

    // Serves first requests, retries and follow-ups alike. The origin is worked out again because
    // a redirect or playlist may lead to another host.
    void Enqueue(std::size_t c) {
        Check& check = checks_[c];
        check.origin = OriginOf(check.url);
        const auto [at, added] = hostIds_.try_emplace(check.origin, hosts_.size());
        if (added) {
            hosts_.emplace_back();
        }
        // Taken after the possible growth above, which may move the hosts in memory; that is also
        // why the map holds indexes.
        Host& host = hosts_[at->second];
        host.waiting.push_back(c);
        MakeReady(at->second);
    }

    void MakeReady(std::size_t h) {
        Host& host = hosts_[h];
        // Keeps the rule that a host is in the ready queue at most once, and only with a check
        // waiting and a slot free. StartWhatMay relies on it when it takes the front of `waiting`
        // without testing. Call this whenever a check is queued or a slot is freed.
        if (!host.ready && !host.waiting.empty() && host.active < perHost_) {
            host.ready = true;
            ready_.push_back(h);
        }
    }

    // Hosts take turns, so that one with many addresses does not hold every job.
    void StartWhatMay() {
        while (running_ < jobs_ && !ready_.empty()) {
            const std::size_t h = ready_.front();
            ready_.pop_front();
            Host& host = hosts_[h];
            host.ready = false;
            const std::size_t c = host.waiting.front();
            host.waiting.pop_front();
            ++host.active;
            ++running_;
            Start(c);
            // A host with more to start goes to the back of the queue. With A holding three
            // checks, B holding one and two slots per host, the order is A, B, A; A's third waits
            // for a transfer to end.
            MakeReady(h);
        }
    }

    void Start(std::size_t c) {
        const Check& check = checks_[c];
        http::Request request;
        request.id = c;
        request.url = check.url;
        request.headers = check.headers;
        request.timeout = options_.timeout;
        request.maxBytes = check.segment ? kFirstBytes : kPlaylistBytes;
        if (check.segment) {
            // The first bytes to arrive settle a segment, so reading stops at once.
            request.wantMore = [](const http::Response&) { return false; };
        } else {
            // The address is captured by copy, since this may run on another thread while the
            // checker goes on with its own data. A plain stream is stopped here as soon as its
            // start rules out a playlist, well before the playlist limit.
            request.wantMore = [url = check.url](const http::Response& response) {
                return MayBePlaylist(url, response.contentType, response.body);
            };
        }
        transfers_->Start(std::move(request));
    }

    void Ended(std::size_t c, http::Response response) {
        Check& check = checks_[c];
        // The slot must be given back before anything below calls Next, which can change the
        // origin and move the hosts. This reference is not used after that point either.
        Host& host = hosts_[hostIds_.at(check.origin)];
        --host.active;
        --running_;
        MakeReady(hostIds_.at(check.origin));
        // The slot is already free, so a check waiting out its back-off holds up no other. The
        // time of a try that is repeated is not added to `ms`; that of the last one is.
        const auto retry = [&](LinkStatus status, std::string why) {
            if (check.tries < options_.retries) {
                ++check.tries;
                // With a back-off of 500 ms the first retry waits 500 ms and the second 1000 ms.
                // The cap of 16 keeps the shift within the width of unsigned, however many retries
                // are set.
                parked_.emplace(
                    Clock::now() + options_.backOff * (1u << std::min(check.tries - 1, 16u)), c);
                return;
            }
            check.ms += response.elapsed;
            Verdict(c, status, response.status, std::move(why));
        };
        switch (response.failure) {
            case http::Failure::kTimeout:
                return retry(LinkStatus::kTimeout, "no answer within " + Seconds(options_.timeout));
            case http::Failure::kConnection:
                return retry(LinkStatus::kDead, response.why);
            case http::Failure::kNone:
                break;
        }
        const int status = response.status;
        const std::string code = "HTTP " + std::to_string(status);
        if (status >= 300 && status < 400) {
            check.ms += response.elapsed;
            if (response.location.empty()) {
                return Verdict(c, LinkStatus::kDead, status, code + " without a Location");
            }
            // Tested before counting: with a limit of 5 the fifth redirect is followed and the
            // sixth ends the check. The count runs over the playlist and segment requests
            // together.
            if (check.redirects >= options_.redirects) {
                return Verdict(c, LinkStatus::kDead, status,
                               "more than " + std::to_string(options_.redirects) + " redirects");
            }
            std::string next = Resolve(check.url, response.location);
            if (!IsHttp(next)) {
                return Verdict(c, LinkStatus::kDead, status,
                               "redirected to a scheme that is not followed");
            }
            ++check.redirects;
            // What was asked for stays the same across a redirect, so a moved segment is still
            // read as a segment.
            return Next(c, std::move(next), check.segment);
        }
        // Must come before the general test for statuses outside 2xx, which would call these dead.
        // They are not retried.
        if (status == 403 || status == 451) {
            check.ms += response.elapsed;
            return Verdict(c, LinkStatus::kGeo, status, code);
        }
        if (status == 429 || status >= 500) {
            return retry(LinkStatus::kDead, code);
        }
        check.ms += response.elapsed;
        if (status < 200 || status >= 300) {
            return Verdict(c, LinkStatus::kDead, status, code);
        }
        if (response.body.empty()) {
            return Verdict(c, LinkStatus::kDead, status, "an empty body");
        }
        if (!check.segment && StartsAsPlaylist(response.body)) {
            // A playlist stopped at the size limit or broken off is not followed, because its last
            // line may be half an address.
            if (!response.complete) {
                return Verdict(c, LinkStatus::kDead, status, "a playlist cut short or too large");
            }
            auto [next, master] = NextOf(response.body);
            if (next.empty()) {
                return Verdict(c, LinkStatus::kDead, status,
                               master ? "a master playlist without a variant"
                                      : "a playlist without a segment");
            }
            // Three masters in a row are followed; a fourth ends the check, which also stops
            // playlists that name each other in a circle.
            if (master && ++check.levels > kPlaylistLevels) {
                return Verdict(c, LinkStatus::kDead, status, "master playlists nested too deep");
            }
            std::string url = Resolve(check.url, next);
            if (!IsHttp(url)) {
                return Verdict(c, LinkStatus::kNotChecked, status,
                               "the playlist points to a scheme that is not checked");
            }
            // What a master names is read as a playlist again; what a media playlist names is a
            // segment.
            return Next(c, std::move(url), !master);
        }
        // Compares the sum over redirects, playlists and segment: 1200 ms for a playlist and 2000
        // ms for its segment exceed a limit of 3000 ms and give "took 3.2 s".
        const bool slow = check.ms > options_.slowAfter;
        Verdict(c, slow ? LinkStatus::kSlow : LinkStatus::kOk, status,
                slow ? "took " + Seconds(check.ms) : std::string());
    }

    // Gives the new request a full set of retries. The check goes to the back of its host's queue
    // and competes for a slot like any other.
    void Next(std::size_t c, std::string url, bool segment) {
        Check& check = checks_[c];
        check.url = std::move(url);
        check.segment = segment;
        check.tries = 0;
        Enqueue(c);
    }

    // Ends a check, and must run once for each: a second call would count it twice in `done_` and
    // stop the loop early. Callers add the response's time to `ms` beforehand.
    void Verdict(std::size_t c, LinkStatus status, int httpStatus, std::string why) {
        Check& check = checks_[c];
        for (const std::size_t i : check.given) {
            verdicts_[i] = {status, static_cast<std::uint32_t>(check.ms.count()), httpStatus, why};
        }
        ++done_;
        Checked(check.given.size());
        // Its addresses are not needed any more.
        check.url = {};
        check.headers = {};
    }

    // Counts addresses, so a check given three times moves progress on by three.
    void Checked(std::size_t n) {
        checked_ += n;
        if (progress_) {
            progress_(checked_, total_);
        }
    }

    const LinkCheckOptions& options_;
    const CancelToken& cancel_;
    const LinkProgress& progress_;
    const std::size_t total_;
    const unsigned perHost_;
    const unsigned jobs_;
    std::vector<LinkVerdict> verdicts_;
    std::vector<Check> checks_;
    std::unordered_map<std::string, std::size_t> hostIds_;
    std::vector<Host> hosts_;
    // Hosts that may start a transfer now, in turn order; the `ready` flag of each mirrors its
    // presence here.
    std::deque<std::size_t> ready_;
    using Parked = std::pair<Clock::time_point, std::size_t>;
    // std::greater puts the earliest time on top, where the default order would give the latest.
    std::priority_queue<Parked, std::vector<Parked>, std::greater<>> parked_;
    std::size_t running_ = 0;
    std::size_t done_ = 0;
    std::size_t checked_ = 0;
    // Last: dropped first, so that no transfer outlives what it reports to.
    std::unique_ptr<http::Transfers> transfers_;
};

}  // namespace

std::vector<LinkVerdict> CheckLinks(const std::vector<std::string>& addresses,
                                    const LinkCheckOptions& options, const CancelToken& cancel,
                                    const LinkProgress& progress) {
    // The checker lives until the end of this statement, so its references to the arguments stay
    // valid, and transfers still running after a cancel are dropped before the caller gets the
    // verdicts.
    return Checker(options, cancel, progress, addresses.size()).Run(addresses);
}

}  // namespace platform
