#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The thin part of the link check each system does its own way: GET
// requests run side by side, redirects not followed, the body handed over
// as it comes so that the check decides when it has read enough. Every rule
// of what to fetch and what it means lives in LinkCheck.cpp.

namespace platform::http {

enum class Failure { kNone, kTimeout, kConnection };

struct Response {
    Failure failure = Failure::kNone;
    std::string why;  // the client's words for a failure
    int status = 0;
    std::string location;     // the Location header as sent
    std::string contentType;  // the Content-Type header as sent
    std::string body;         // what was read of it
    bool complete = false;    // the body ended before reading stopped
    std::chrono::milliseconds elapsed{0};
};

struct Request {
    std::size_t id = 0;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::chrono::milliseconds timeout{0};
    std::size_t maxBytes = 0;  // reading stops there
    // Called with the response so far each time body bytes arrive (they may
    // come from several threads at once): false stops reading.
    std::function<bool(const Response&)> wantMore;
};

class Transfers {
  public:
    virtual ~Transfers() = default;
    virtual void Start(Request request) = 0;
    // Waits up to `wait` for transfers to end; gives those that did, by id.
    virtual std::vector<std::pair<std::size_t, Response>> Wait(std::chrono::milliseconds wait) = 0;
};

// At most `parallel` transfers run at once. Throws std::runtime_error when
// the system's client cannot start.
std::unique_ptr<Transfers> MakeTransfers(unsigned parallel);

}  // namespace platform::http
