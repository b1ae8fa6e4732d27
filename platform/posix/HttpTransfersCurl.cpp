// The link check's transfers through libcurl's multi interface: one thread,
// every transfer side by side, connections kept for the next request.
#include <curl/curl.h>
#include <dlfcn.h>

#include <memory>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "platform/HttpTransfers.h"

namespace platform::http {
namespace {

using Clock = std::chrono::steady_clock;

// libcurl is opened by the first check, not linked: loading it and the
// libraries it needs (TLS, Kerberos, LDAP...) cost every start of the
// programs some 5 ms, which a conversion of a large list is not much longer.
struct Curl {
    // Each pointer takes its type from curl.h, so the compiler checks the calls. A function added
    // here needs its own Find() in Api().
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_reset) easy_reset;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_cleanup) multi_cleanup;
    decltype(&curl_multi_setopt) multi_setopt;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_poll) multi_poll;
    decltype(&curl_multi_info_read) multi_info_read;
};

// F is deduced from the field that receives the address. A name the library lacks throws here, at
// loading, instead of leaving a null pointer for a later call.
template <typename F>
void Find(void* library, const char* name, F& f) {
    f = reinterpret_cast<F>(::dlsym(library, name));
    if (f == nullptr) {
        throw std::runtime_error(std::string("libcurl: no ") + name);
    }
}

// Opened and initialised once for the process, and kept to its end, as
// curl_global_init() asks: transfers may run on several threads' checks at
// once.
const Curl& Api() {
    // Threads that arrive together wait while one runs this initialiser. If it throws, nothing is
    // stored and the next call of Api() starts again.
    static const Curl kApi = [] {
        void* const library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            throw std::runtime_error(std::string("libcurl: ") + ::dlerror());
        }
        Curl api{};
        Find(library, "curl_global_init", api.global_init);
        Find(library, "curl_easy_strerror", api.easy_strerror);
        Find(library, "curl_easy_init", api.easy_init);
        Find(library, "curl_easy_cleanup", api.easy_cleanup);
        Find(library, "curl_easy_reset", api.easy_reset);
        Find(library, "curl_easy_setopt", api.easy_setopt);
        Find(library, "curl_easy_getinfo", api.easy_getinfo);
        Find(library, "curl_slist_append", api.slist_append);
        Find(library, "curl_slist_free_all", api.slist_free_all);
        Find(library, "curl_multi_init", api.multi_init);
        Find(library, "curl_multi_cleanup", api.multi_cleanup);
        Find(library, "curl_multi_setopt", api.multi_setopt);
        Find(library, "curl_multi_add_handle", api.multi_add_handle);
        Find(library, "curl_multi_remove_handle", api.multi_remove_handle);
        Find(library, "curl_multi_perform", api.multi_perform);
        Find(library, "curl_multi_poll", api.multi_poll);
        Find(library, "curl_multi_info_read", api.multi_info_read);
        // Comes after all the lookups, so easy_strerror is already there to word a failure.
        if (const CURLcode init = api.global_init(CURL_GLOBAL_DEFAULT); init != CURLE_OK) {
            throw std::runtime_error(std::string("libcurl: ") + api.easy_strerror(init));
        }
        return api;
    }();
    return kApi;
}

// The handle to be freed was made through Api(), so Api() has succeeded before and cannot throw
// inside these noexcept deleters.
struct EasyDeleter {
    void operator()(CURL* easy) const noexcept { Api().easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const noexcept { Api().multi_cleanup(multi); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const noexcept { Api().slist_free_all(list); }
};

// Expects `name` without its colon. Setting bit 0x20 makes ASCII capitals small ('C' 0x43 becomes
// 'c' 0x63) and leaves '-' (0x2D) as it is. The size is compared first, so that the colon's place
// exists.
bool HeaderIs(std::string_view line, std::string_view name) {
    if (line.size() <= name.size() || line[name.size()] != ':') {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if ((line[i] | 0x20) != (name[i] | 0x20)) {
            return false;
        }
    }
    return true;
}

// Expects a line HeaderIs() accepted; substr() would throw on a shorter one. For "Location:
// /a\r\n" and nameSize 8 it starts at index 9, trims both ends and returns "/a".
std::string ValueOf(std::string_view line, std::size_t nameSize) {
    std::string_view value = line.substr(nameSize + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
        value.remove_prefix(1);
    }
    while (!value.empty() &&
           (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) {
        value.remove_suffix(1);
    }
    return std::string(value);
}

// libcurl holds this object's address as the user pointer of both callbacks, so it stays in place
// on the heap and only its unique_ptr moves between running_ and idle_.
struct Transfer {
    std::unique_ptr<CURL, EasyDeleter> easy;
    std::unique_ptr<curl_slist, ListDeleter> headers;
    Request request;
    Response response;
    bool enough = false;   // the check read what it needs
    bool stopped = false;  // and reading was cut off there
    Clock::time_point started;
};

// libcurl calls this once for each complete header line. Returning less than the full byte count
// would abort the transfer, so lines of no interest are accepted too.
extern "C" size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    Response& response = transfer.response;
    if (line.starts_with("HTTP/")) {
        // A new status line: what an interim (1xx) response said is forgotten.
        const std::size_t space = line.find(' ');
        // For "HTTP/1.1 200 OK" the space is at 8 and atoi() reads from index 9, stopping after
        // 200. A line without a space gives 0.
        response.status = space == std::string_view::npos ? 0 : std::atoi(line.data() + space + 1);
        response.location.clear();
        response.contentType.clear();
    } else if (HeaderIs(line, "location")) {
        response.location = ValueOf(line, 8);
    } else if (HeaderIs(line, "content-type")) {
        response.contentType = ValueOf(line, 12);
    }
    return size * count;
}

// A rest of a body up to this is read to its end once the check has enough,
// so that the connection serves the next request instead of being closed.
constexpr curl_off_t kDrained = 64 * 1024;

extern "C" size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (!transfer.enough) {
        std::string& body = transfer.response.body;
        // The difference cannot wrap: while `enough` is false the body is shorter than maxBytes,
        // or both are 0. With maxBytes 1000 and 900 held, a piece of 300 adds 100, and wantMore()
        // is not asked.
        body.append(data, std::min(size * count, transfer.request.maxBytes - body.size()));
        transfer.enough = body.size() >= transfer.request.maxBytes ||
                          !transfer.request.wantMore(transfer.response);
    }
    if (transfer.enough) {
        // Stays negative when the server announced no length. A known length is the whole body's,
        // so it bounds what is left: 65536 is read to the end, 65537 is cut off.
        curl_off_t length = -1;
        Api().easy_getinfo(transfer.easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length < 0 || length > kDrained) {
            // libcurl will report the cut as a write error; the flag tells Perform() that it was
            // wanted.
            transfer.stopped = true;
            return CURL_WRITEFUNC_ERROR;
        }
    }
    return size * count;
}

// Start() only registers a transfer; bytes move, and the callbacks and wantMore() run, inside
// Wait(), on its caller's thread. running_ owns a transfer until its end is reported, idle_
// afterwards, for reuse.
class CurlTransfers final : public Transfers {
  public:
    explicit CurlTransfers(unsigned parallel) {
        const Curl& curl = Api();
        multi_.reset(curl.multi_init());
        if (!multi_) {
            throw std::runtime_error("libcurl: no multi handle");
        }
        // Idle connections kept for reuse: a fixed number, whatever the list's size.
        curl.multi_setopt(multi_.get(), CURLMOPT_MAXCONNECTS, static_cast<long>(parallel));
    }

    // Takes the handles still running out of the multi handle before the members free them; multi_
    // is declared first and so is cleaned up last.
    ~CurlTransfers() override {
        for (auto& [easy, transfer] : running_) {
            Api().multi_remove_handle(multi_.get(), easy);
        }
    }

    void Start(Request request) override {
        const Curl& curl = Api();
        std::unique_ptr<Transfer> transfer;
        if (!idle_.empty()) {
            transfer = std::move(idle_.back());
            idle_.pop_back();
            // The reset makes the handle forget the old header list before that list is freed. The
            // flags are cleared below, or OnBody() would discard the new body from its first
            // piece.
            curl.easy_reset(transfer->easy.get());
            transfer->headers.reset();
            transfer->response = {};
            transfer->enough = transfer->stopped = false;
        } else {
            transfer = std::make_unique<Transfer>();
            transfer->easy.reset(curl.easy_init());
            if (!transfer->easy) {
                throw std::runtime_error("libcurl: no easy handle");
            }
        }
        transfer->request = std::move(request);
        for (const auto& [name, value] : transfer->request.headers) {
            const std::string line = name + ": " + value;
            curl_slist* list = curl.slist_append(transfer->headers.get(), line.c_str());
            if (list == nullptr) {
                throw std::bad_alloc();
            }
            // Once the list has an entry, the returned head is the one already owned; reset()
            // alone would free the list it is about to hold.
            transfer->headers.release();
            transfer->headers.reset(list);
        }
        CURL* easy = transfer->easy.get();
        const long timeout = static_cast<long>(transfer->request.timeout.count());
        curl.easy_setopt(easy, CURLOPT_URL, transfer->request.url.c_str());
        curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // The option call takes variable arguments, which are not converted to the type libcurl
        // reads, so numbers are passed as long. Redirects are not followed: OnHeader() keeps the
        // target in response.location.
        curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl.easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeout);
        curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeout);
        curl.easy_setopt(easy, CURLOPT_BUFFERSIZE, 16L * 1024);
        curl.easy_setopt(easy, CURLOPT_USERAGENT, "Mozilla/5.0 (compatible; playlist-convert)");
        curl.easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers.get());
        curl.easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
        curl.easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
        curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
        curl.easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        transfer->started = Clock::now();
        if (curl.multi_add_handle(multi_.get(), easy) != CURLM_OK) {
            throw std::runtime_error("libcurl: a transfer could not start");
        }
        running_.emplace(easy, std::move(transfer));
    }

    // Collects what has already ended; if that is nothing, waits up to `wait` for activity and
    // tries once more. An empty result only means that nothing has ended yet.
    std::vector<std::pair<std::size_t, Response>> Wait(std::chrono::milliseconds wait) override {
        std::vector<std::pair<std::size_t, Response>> ended;
        Perform(ended);
        if (ended.empty()) {
            Api().multi_poll(multi_.get(), nullptr, 0, static_cast<int>(wait.count()), nullptr);
            Perform(ended);
        }
        return ended;
    }

  private:
    void Perform(std::vector<std::pair<std::size_t, Response>>& ended) {
        const Curl& curl = Api();
        int running = 0;
        curl.multi_perform(multi_.get(), &running);
        int left = 0;
        while (CURLMsg* message = curl.multi_info_read(multi_.get(), &left)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            // The handle and the result are copied out first, because removing the handle makes
            // the message invalid.
            CURL* easy = message->easy_handle;
            const CURLcode code = message->data.result;
            curl.multi_remove_handle(multi_.get(), easy);
            const auto at = running_.find(easy);
            std::unique_ptr<Transfer> transfer = std::move(at->second);
            running_.erase(at);
            Response& response = transfer->response;
            response.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                Clock::now() - transfer->started);
            if (code == CURLE_OK) {
                // The transfer ran to its end, but the body may hold less than was sent, since
                // OnBody() drops what comes once it has enough.
                response.complete = true;
            } else if (code == CURLE_OPERATION_TIMEDOUT && response.body.empty()) {
                // Only a timeout before the first body byte counts as one. If a stream with status
                // 200 sent 5000 bytes and then hit the limit, neither `complete` nor `failure` is
                // set here.
                response.failure = Failure::kTimeout;
            } else if (!(transfer->stopped || (response.status != 0 && !response.body.empty()))) {
                // Bytes that came before a failure still show the stream plays.
                response.failure = Failure::kConnection;
                response.why = curl.easy_strerror(code);
            }
            ended.emplace_back(transfer->request.id, std::move(response));
            idle_.push_back(std::move(transfer));
        }
    }

    std::unique_ptr<CURLM, MultiDeleter> multi_;
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> running_;
    std::vector<std::unique_ptr<Transfer>> idle_;
};

}  // namespace

// `parallel` sizes only the cache of idle connections; it does not hold Start() to that number.
// Throws when libcurl cannot be loaded.
std::unique_ptr<Transfers> MakeTransfers(unsigned parallel) {
    return std::make_unique<CurlTransfers>(parallel);
}

}  // namespace platform::http
