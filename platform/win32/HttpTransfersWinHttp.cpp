// The link check's transfers through WinHTTP: the synchronous calls, each
// on a thread of a fixed pool. Stopping closes the requests under way, which
// ends their calls; a thread that is still in one after that is left to end
// on its own, holding what it needs, so that a cancel never waits for it.
#include "platform/win32/Handle.h"

// After <windows.h>, which it needs.
#include <winhttp.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "platform/HttpTransfers.h"

namespace platform::http {
namespace {

using Clock = std::chrono::steady_clock;

// HINTERNET is a void pointer, so unique_ptr<void> can own one; a null handle is never passed to
// the closer.
struct InternetCloser {
    void operator()(HINTERNET handle) const noexcept { ::WinHttpCloseHandle(handle); }
};
using Internet = std::unique_ptr<void, InternetCloser>;

// What the pool's threads share; it lives as long as the last of them.
struct Shared {
    // Set before the first thread starts and only read afterwards, so it is used without the
    // mutex. The mutex guards the other members.
    Internet session;
    std::mutex mutex;
    std::condition_variable work, ended;
    std::deque<Request> queue;
    std::vector<std::pair<std::size_t, Response>> done;
    std::set<HINTERNET> running;  // requests under way, closed on stopping
    // Threads that have not yet left Work; the destructor of the transfers waits for 0.
    unsigned threadsLeft = 0;
    std::condition_variable threadsEnded;
    bool stopping = false;
};

std::string WhyOf(DWORD error) {
    switch (error) {
        case ERROR_WINHTTP_CANNOT_CONNECT:
            return "could not connect";
        case ERROR_WINHTTP_CONNECTION_ERROR:
            return "the connection was reset";
        case ERROR_WINHTTP_NAME_NOT_RESOLVED:
            return "host name not found";
        case ERROR_WINHTTP_SECURE_FAILURE:
            return "the secure connection failed";
        case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
            return "not an HTTP answer";
        default:
            return "WinHTTP error " + std::to_string(error);
    }
}

// Asks twice: the first call has no buffer and is meant to fail, leaving the needed size in bytes
// with the terminator counted. The second fills the buffer and sets the size without it. For
// "text/html" that is 20 bytes, so 10 characters of room, then 18 bytes, so 9 characters kept. A
// header the answer lacks gives an empty string.
std::string HeaderOf(HINTERNET request, DWORD which) {
    DWORD size = 0;
    ::WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                          &size, WINHTTP_NO_HEADER_INDEX);
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) {
        return {};
    }
    std::wstring value(size / sizeof(wchar_t), L'\0');
    if (!::WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                               WINHTTP_NO_HEADER_INDEX)) {
        return {};
    }
    value.resize(size / sizeof(wchar_t));
    return win32::Utf8Of(value);
}

// Runs one request from start to end on the calling pool thread. Failures are reported in the
// response rather than thrown, and `complete` is set only when the server's data ended by itself,
// not when a limit, the caller or an error stopped the reading.
Response Fetch(Shared& shared, const Request& request) {
    Response response;
    const Clock::time_point started = Clock::now();
    const Clock::time_point deadline = started + request.timeout;
    const auto finish = [&] {
        response.elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
        return response;
    };
    // With a status and some body already there, the error is dropped: the response keeps its
    // bytes, has no failure set and stays incomplete. The error code has to be fetched before any
    // other system call can replace it.
    const auto fail = [&](DWORD error) {
        // Bytes that came before a failure still show the stream plays.
        if (response.status == 0 || response.body.empty()) {
            response.failure =
                error == ERROR_WINHTTP_TIMEOUT ? Failure::kTimeout : Failure::kConnection;
            response.why = WhyOf(error);
        }
        return finish();
    };

    const std::wstring url = win32::WideOf(request.url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A length of -1 with no buffer makes WinHttpCrackUrl point into `url` instead of copying. The
    // parts are not terminated there, so they are copied by length below, and `url` has to outlive
    // them.
    parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = DWORD(-1);
    if (!::WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) {
        response.failure = Failure::kConnection;
        response.why = "not an address WinHTTP takes";
        return finish();
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    // The extra part is the query with its question mark: "/live" and "?id=1" become "/live?id=1".
    const std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                              std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    const Internet connection(::WinHttpConnect(shared.session.get(), host.c_str(), parts.nPort, 0));
    if (!connection) {
        return fail(::GetLastError());
    }
    Internet handle(
        ::WinHttpOpenRequest(connection.get(), L"GET", path.empty() ? L"/" : path.c_str(), nullptr,
                             WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                             parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
    if (!handle) {
        return fail(::GetLastError());
    }
    {
        // The check and the listing happen under one lock, so a stop either is seen here or finds
        // the handle in `running` and closes it. On the early return the handle is not listed, and
        // its own destructor closes it.
        std::lock_guard lock(shared.mutex);
        if (shared.stopping) {
            return finish();
        }
        shared.running.insert(handle.get());
    }
    // Closed by a stop already, or here: never both.
    struct Unlist {
        Shared& shared;
        Internet& handle;
        ~Unlist() {
            std::lock_guard lock(shared.mutex);
            // Whoever takes the handle out of `running` closes it. If the stop emptied the set
            // first, the handle is already closed and is only let go. Being declared last, this
            // runs before the connection is closed.
            if (shared.running.erase(handle.get()) == 0) {
                handle.release();
            } else {
                handle.reset();
            }
        }
    } unlist{shared, handle};
    HINTERNET h = handle.get();
    // The same limit applies separately to resolving, connecting, sending and receiving; the
    // deadline in the read loop counts from the start of the whole fetch.
    const int timeout = static_cast<int>(request.timeout.count());
    ::WinHttpSetTimeouts(h, timeout, timeout, timeout, timeout);
    // A redirect comes back as an answer of its own, with its status and location for the caller
    // to act on.
    DWORD feature = WINHTTP_DISABLE_REDIRECTS;
    ::WinHttpSetOption(h, WINHTTP_OPTION_DISABLE_FEATURE, &feature, sizeof feature);
    for (const auto& [name, value] : request.headers) {
        const std::wstring line = win32::WideOf(name + ": " + value);
        ::WinHttpAddRequestHeaders(h, line.c_str(), DWORD(-1),
                                   WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE);
    }
    if (!::WinHttpSendRequest(h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                              0) ||
        !::WinHttpReceiveResponse(h, nullptr)) {
        return fail(::GetLastError());
    }
    DWORD status = 0;
    DWORD size = sizeof status;
    ::WinHttpQueryHeaders(h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                          WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
    response.status = static_cast<int>(status);
    response.location = HeaderOf(h, WINHTTP_QUERY_LOCATION);
    response.contentType = HeaderOf(h, WINHTTP_QUERY_CONTENT_TYPE);
    char buffer[16 * 1024];
    for (;;) {
        if (Clock::now() >= deadline) {
            return fail(ERROR_WINHTTP_TIMEOUT);
        }
        // What has come, not a full buffer: a live stream trickles.
        DWORD available = 0;
        if (!::WinHttpQueryDataAvailable(h, &available)) {
            return fail(::GetLastError());
        }
        // At least 1 is asked for, so that at the end of the data, when nothing is available, the
        // read still happens and returns 0. With 40000 bytes available, a limit of 20000 and 16384
        // already held, room is 3616, so the body never passes maxBytes.
        const DWORD room = static_cast<DWORD>(
            std::min<std::size_t>({sizeof buffer, request.maxBytes - response.body.size(),
                                   std::max<DWORD>(available, 1)}));
        DWORD got = 0;
        if (!::WinHttpReadData(h, buffer, room, &got)) {
            return fail(::GetLastError());
        }
        if (got == 0) {
            response.complete = true;
            return finish();
        }
        response.body.append(buffer, got);
        // wantMore runs on the pool thread after each piece, and sees the status, the headers and
        // the body so far.
        if (response.body.size() >= request.maxBytes || !request.wantMore(response)) {
            return finish();
        }
    }
}

// The loop of one pool thread: take the oldest request, fetch it without holding the lock, hand
// over the response under its id. The pointer is taken by value, so the mutex and the session
// still exist when the thread ends after the transfers object is gone.
void Work(std::shared_ptr<Shared> shared) {
    for (;;) {
        Request request;
        {
            std::unique_lock lock(shared->mutex);
            shared->work.wait(lock, [&] { return shared->stopping || !shared->queue.empty(); });
            // Tested before the queue is touched, so requests still waiting at a stop are dropped.
            if (shared->stopping) {
                break;
            }
            request = std::move(shared->queue.front());
            shared->queue.pop_front();
        }
        Response response = Fetch(*shared, request);
        std::lock_guard lock(shared->mutex);
        shared->done.emplace_back(request.id, std::move(response));
        shared->ended.notify_all();
    }
    std::lock_guard lock(shared->mutex);
    --shared->threadsLeft;
    shared->threadsEnded.notify_all();
}

class WinHttpTransfers final : public Transfers {
  public:
    explicit WinHttpTransfers(unsigned parallel) : shared_(std::make_shared<Shared>()) {
        shared_->session.reset(::WinHttpOpen(L"Mozilla/5.0 (compatible; playlist-convert)",
                                             WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                             WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
        if (!shared_->session) {
            throw std::runtime_error("WinHTTP: " + WhyOf(::GetLastError()));
        }
        // Set before any thread starts, since each one counts it down on leaving.
        shared_->threadsLeft = parallel;
        for (unsigned i = 0; i < parallel; ++i) {
            std::thread(Work, shared_).detach();
        }
    }

    // Closing under the lock keeps a fetch from closing the same handle meanwhile, and clearing
    // the set tells it that this was done. The wait gives the lock up, which the threads need in
    // order to leave.
    ~WinHttpTransfers() override {
        std::unique_lock lock(shared_->mutex);
        shared_->stopping = true;
        for (HINTERNET request : shared_->running) {
            ::WinHttpCloseHandle(request);
        }
        shared_->running.clear();
        shared_->work.notify_all();
        // Most end at once; one still in a call is not waited for long.
        shared_->threadsEnded.wait_for(lock, std::chrono::milliseconds(50),
                                       [&] { return shared_->threadsLeft == 0; });
    }

    // Returns at once; requests beyond the number of threads wait their turn in the queue.
    void Start(Request request) override {
        std::lock_guard lock(shared_->mutex);
        shared_->queue.push_back(std::move(request));
        shared_->work.notify_one();
    }

    // Returns as soon as one response is there, with all that have gathered, or empty when the
    // time runs out. They come in the order they ended, so the caller matches them by id.
    std::vector<std::pair<std::size_t, Response>> Wait(std::chrono::milliseconds wait) override {
        std::unique_lock lock(shared_->mutex);
        shared_->ended.wait_for(lock, wait, [&] { return !shared_->done.empty(); });
        return std::exchange(shared_->done, {});
    }

  private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace

std::unique_ptr<Transfers> MakeTransfers(unsigned parallel) {
    return std::make_unique<WinHttpTransfers>(parallel);
}

}  // namespace platform::http
