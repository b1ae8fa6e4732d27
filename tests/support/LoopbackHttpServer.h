/*
 * One accepting thread waits on all the listening sockets and gives every connection a thread of
 * its own, which reads request heads, calls the handler and writes the reply until either side
 * ends it. Those threads share the open sockets and their own list under one mutex, and the
 * counters and the stop flag as atomics. Waits are cut into short slices so that a stop is soon
 * noticed. Stopping goes in a fixed order: raise the flag, join the acceptor, shut down the open
 * connections, join their threads, and then close the listeners.
 */
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 for the link check's tests and
// benchmark: it listens on a few ports (each a host to the check), keeps
// connections alive, and answers each GET as the test's handler says,
// including answers no good server gives: a delay, a reset, a body that
// never ends. It counts how many requests each port served at once.

struct HttpReply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::chrono::milliseconds delay{0};  // before the answer
    // kEndless ignores `body`, and kReset sends nothing at all; the delay applies to all three.
    enum class Kind { kWhole, kEndless, kReset } kind = Kind::kWhole;
};

// Called on the server's threads, several at once.
// `head` is the request line and headers.
using HttpHandler = std::function<HttpReply(std::string_view path, std::string_view head)>;

class LoopbackHttpServer {
  public:
#ifdef _WIN32
    using Socket = SOCKET;
    static constexpr Socket kNoSocket = INVALID_SOCKET;
    static void CloseSocket(Socket s) {
        ::closesocket(s);
    }
    static constexpr int kSendFlags = 0;
#else
    using Socket = int;
    static constexpr Socket kNoSocket = -1;
    static void CloseSocket(Socket s) {
        ::close(s);
    }
    // Sending to a client that has gone then fails with an error instead of raising SIGPIPE, which
    // would end the test process.
    static constexpr int kSendFlags = MSG_NOSIGNAL;
#endif

    // The sockets are all bound and listening before the acceptor starts, so a client may connect
    // as soon as the constructor returns, and `listeners_` no longer changes once another thread
    // reads it.
    LoopbackHttpServer(std::size_t ports, HttpHandler handler) : handler_(std::move(handler)) {
#ifdef _WIN32
        WSADATA data;
        if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) {
            throw std::runtime_error("no Winsock");
        }
#endif
        for (std::size_t i = 0; i < ports; ++i) {
            Listener& listener = *listeners_.emplace_back(std::make_unique<Listener>());
            listener.socket = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // The port is left zero, so the system picks a free one; getsockname() then reads it
            // back for Port() and Url().
            socklen_t size = sizeof address;
            if (listener.socket == kNoSocket ||
                ::bind(listener.socket, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
                ::listen(listener.socket, 256) != 0 ||
                ::getsockname(listener.socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
                // A constructor that throws gets no destructor call, so the sockets opened so far
                // are closed here.
                Stop();
                throw std::runtime_error("cannot listen on 127.0.0.1");
            }
            listener.port = ntohs(address.sin_port);
        }
        acceptor_ = std::thread([this] { Accept(); });
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;
    ~LoopbackHttpServer() {
        Stop();
    }

    std::uint16_t Port(std::size_t i = 0) const {
        return listeners_[i]->port;
    }
    std::string Url(std::string_view path, std::size_t port = 0) const {
        return "http://127.0.0.1:" + std::to_string(Port(port)) + std::string(path);
    }
    // The most requests port `i` was answering at one time.
    unsigned MostAtOnce(std::size_t i = 0) const {
        return listeners_[i]->most.load();
    }
    std::size_t Requests() const {
        return requests_.load();
    }
    // With connections kept alive, this stays below Requests() when clients reuse them.
    std::size_t Connections() const {
        return connectionsMade_.load();
    }

  private:
    struct Listener {
        // Stays kNoSocket when socket() fails, which tells Stop() there is nothing to close.
        Socket socket = kNoSocket;
        std::uint16_t port = 0;
        // Requests being answered now, and the highest that count has been; atomic because several
        // connection threads update them.
        std::atomic<unsigned> now{0}, most{0};
    };

    void Stop() {
        stopping_ = true;
        if (acceptor_.joinable()) {
            // Once the acceptor is gone, no connection can be added, so the loop over
            // `connections_` below needs no lock.
            acceptor_.join();
        }
        {
            // Held for the shutdowns but released before the joins: each Serve() takes this mutex
            // on its way out, and joining under it would deadlock.
            std::lock_guard lock(mutex_);
            for (const Socket s : open_) {
#ifdef _WIN32
                ::shutdown(s, SD_BOTH);
#else
                ::shutdown(s, SHUT_RDWR);
#endif
            }
        }
        for (std::thread& thread : connections_) {
            thread.join();
        }
        for (const auto& listener : listeners_) {
            if (listener->socket != kNoSocket) {
                CloseSocket(listener->socket);
            }
        }
#ifdef _WIN32
        ::WSACleanup();
#endif
    }

    void Accept() {
        while (!stopping_) {
            // select() overwrites the set with the sockets that are ready, so it is filled anew
            // each round.
            fd_set set;
            FD_ZERO(&set);
            Socket highest = 0;
            for (const auto& listener : listeners_) {
                FD_SET(listener->socket, &set);
                highest = std::max(highest, listener->socket);
            }
            // 20 ms at most, after which the loop looks at `stopping_` again.
            timeval wait{0, 20'000};
            if (::select(static_cast<int>(highest) + 1, &set, nullptr, nullptr, &wait) <= 0) {
                continue;
            }
            for (const auto& listener : listeners_) {
                if (!FD_ISSET(listener->socket, &set)) {
                    continue;
                }
                const Socket client = ::accept(listener->socket, nullptr, nullptr);
                if (client == kNoSocket) {
                    continue;
                }
                ++connectionsMade_;
                // Covers both the socket and its thread, and the socket goes in first, so Serve()
                // cannot erase it before it is there.
                std::lock_guard lock(mutex_);
                open_.insert(client);
                connections_.emplace_back(
                    [this, client, l = listener.get()] { Serve(client, *l); });
            }
        }
    }

    bool Send(Socket s, std::string_view bytes) {
        // send() may take just part of the bytes; the rest goes in the next round.
        while (!bytes.empty()) {
            const int sent = ::send(s, bytes.data(), static_cast<int>(bytes.size()), kSendFlags);
            if (sent <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // Sleeps `time`, waking early when the server stops.
    bool Sleep(std::chrono::milliseconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        while (!stopping_ && std::chrono::steady_clock::now() < end) {
            // Slices of at most 10 ms: a delay of 25 ms sleeps about 10, 10 and 5, checking for a
            // stop in between.
            std::this_thread::sleep_for(
                std::min(std::chrono::duration_cast<std::chrono::milliseconds>(
                             end - std::chrono::steady_clock::now()),
                         std::chrono::milliseconds(10)));
        }
        return !stopping_;
    }

    void Serve(Socket s, Listener& listener) {
        // Outlives a single request, since one recv() may bring the end of one head and the start
        // of the next.
        std::string pending;
        char buffer[4096];
        bool open = true;
        while (open && !stopping_) {
            std::size_t end;
            while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
                // Looked at now and then: a stop does not wake a waiting recv everywhere.
                fd_set set;
                FD_ZERO(&set);
                FD_SET(s, &set);
                timeval wait{0, 20'000};
                const int ready = ::select(static_cast<int>(s) + 1, &set, nullptr, nullptr, &wait);
                if (ready == 0 && !stopping_) {
                    continue;
                }
                // A failed select() or a stop counts as 0 bytes, the same as a client that closed
                // its end.
                const int got = ready < 0 || stopping_ ? 0 : ::recv(s, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    open = false;
                    break;
                }
                pending.append(buffer, static_cast<std::size_t>(got));
            }
            if (!open) {
                break;
            }
            const std::string head = pending.substr(0, end);
            pending.erase(0, end + 4);
            const std::size_t first = head.find(' ');
            const std::size_t second = head.find(' ', first + 1);
            // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so this takes 2 characters from 4:
            // "/a".
            const std::string path = head.substr(first + 1, second - first - 1);
            ++requests_;
            const unsigned now = ++listener.now;
            unsigned most = listener.most.load();
            // A failed exchange reloads `most`, so the loop ends when this count is stored or
            // another thread has stored one at least as high.
            while (now > most && !listener.most.compare_exchange_weak(most, now)) {
            }
            open = Answer(s, handler_(path, head), listener.now);
        }
        {
            // Taken out before it is closed: the system may give the same number to a new socket,
            // which Stop() would then shut down by mistake.
            std::lock_guard lock(mutex_);
            open_.erase(s);
        }
        CloseSocket(s);
    }

    // False when the connection is to be closed. `serving` counts down as
    // the answer begins, so that a client's next request is not counted
    // with this one.
    bool Answer(Socket s, const HttpReply& reply, std::atomic<unsigned>& serving) {
        const bool slept = Sleep(reply.delay);
        // Comes before every return, so each count made in Serve() is taken back even when the
        // server is stopping.
        --serving;
        if (!slept) {
            return false;
        }
        if (reply.kind == HttpReply::Kind::kReset) {
            // Lingering for zero seconds makes the close in Serve() drop the connection with a
            // reset instead of an orderly end.
            linger hard{1, 0};
            ::setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard),
                         sizeof hard);
            return false;
        }
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Status\r\n";
        for (const auto& [name, value] : reply.headers) {
            head += name + ": " + value + "\r\n";
        }
        if (reply.kind == HttpReply::Kind::kEndless) {
            head += "Transfer-Encoding: chunked\r\n\r\n";
            if (!Send(s, head)) {
                return false;
            }
            // The chunk size is in hexadecimal: BC is 11 * 16 + 12 = 188 bytes. The zero-sized
            // chunk that would end the body is never sent, so this goes on until the client leaves
            // or the server stops.
            const std::string chunk = "BC\r\n" + std::string(188, 'G') + "\r\n";
            while (Send(s, chunk) && Sleep(std::chrono::milliseconds(20))) {
            }
            return false;
        }
        // The length tells the client where the body ends, so the connection can stay open for
        // another request.
        head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n";
        return Send(s, head + reply.body);
    }

    HttpHandler handler_;
    // Held by pointer because the atomics in a Listener make it impossible to move when the vector
    // grows.
    std::vector<std::unique_ptr<Listener>> listeners_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> requests_{0};
    std::atomic<std::size_t> connectionsMade_{0};
    std::thread acceptor_;
    std::mutex mutex_;
    // Connections still being served, for Stop() to shut down; guarded by `mutex_`.
    std::set<Socket> open_;
    std::list<std::thread> connections_;
};
