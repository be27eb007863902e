#include "devserver/server/http_listener.h"

#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <thread>
#include <vector>

namespace quorvane::devserver {
namespace {

int millisecondsOf(time_t seconds, time_t microseconds) {
    return static_cast<int>(seconds * 1000 + microseconds / 1000);
}

using Deadline = std::chrono::steady_clock::time_point;

int millisecondsUntil(Deadline until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

// Polls `fds` until one has an event or `until` passes; EINTR does not cut
// the wait short. The number of descriptors with events, or -1.
int pollUntil(pollfd* fds, nfds_t count, Deadline until) {
    for (;;) {
        const int n = ::poll(fds, count, millisecondsUntil(until));
        if (n >= 0 || errno != EINTR) return n;
    }
}

// Whether `events` come on `sock` within `timeoutMs`.
bool ready(socket_t sock, short events, int timeoutMs) {
    pollfd fd{sock, events, 0};
    return pollUntil(&fd, 1, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs)) > 0;
}

bool addressOf(const sockaddr_storage& address, socklen_t length, std::string& ip, int& port) {
    if (address.ss_family == AF_INET) {
        port = ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    } else if (address.ss_family == AF_INET6) {
        port = ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    } else {
        return false;
    }
    std::array<char, NI_MAXHOST> host{};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host.data(),
                    static_cast<socklen_t>(host.size()), nullptr, 0, NI_NUMERICHOST) != 0)
        return false;
    ip = host.data();
    return true;
}

constexpr std::size_t kMaxHeadBytes = 64 * 1024;

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// Whether the head's Content-Length headers (or the values of one, comma
// separated) name more than one length.
bool lengthsDisagree(std::string_view head) {
    std::optional<std::string_view> first;
    std::size_t start = head.find('\n');  // after the request line
    while (start != std::string_view::npos && start + 1 < head.size()) {
        const std::size_t end = head.find('\n', start + 1);
        std::string_view line = head.substr(start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1);
        start = end;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || !sameIgnoringCase(trimmed(line.substr(0, colon)), "content-length")) continue;
        std::string_view values = line.substr(colon + 1);
        while (true) {
            const std::size_t comma = values.find(',');
            const std::string_view value = trimmed(values.substr(0, comma));
            if (first && *first != value) return true;
            if (!first) first = value;
            if (comma == std::string_view::npos) break;
            values.remove_prefix(comma + 1);
        }
    }
    return false;
}

// Sends a short JSON answer without waiting: the socket's buffer is empty
// or nearly so when this is sent, and a client that reads nothing gets no
// more than it takes.
void answerNow(socket_t sock, int status, const char* reason, const char* code, const char* message) {
    const std::string body = std::string("{\"error\":\"") + code + "\",\"message\":\"" + message + "\"}";
    const std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                              "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\nConnection: close\r\n\r\n" + body;
    std::size_t sent = 0;
    while (sent < reply.size()) {
        const ssize_t n = ::send(sock, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
}

// One connection's socket for the requests it carries, read through a
// buffer (the library reads a request's head a byte at a time). The poller
// fills the buffer with the next request's head without waiting; the
// library's reads and writes then wait as long as the server's timeouts
// allow.
// Set by a handler on its own thread: the answer it is writing is not sent.
thread_local bool hangingUp = false;

class ConnectionStream : public httplib::Stream {
public:
    ConnectionStream(socket_t sock, int readTimeoutMs, int writeTimeoutMs)
        : sock_(sock), readTimeoutMs_(readTimeoutMs), writeTimeoutMs_(writeTimeoutMs), buffer_(4096) {}

    bool buffered() const { return offset_ < filled_; }

    enum class Head { partial, whole, conflictingLengths, tooLarge };
    // What the buffer holds of the next request's head.
    Head head() {
        const std::string_view seen(buffer_.data() + offset_, filled_ - offset_);
        const std::size_t from = scanned_ > 3 ? scanned_ - 3 : 0;
        std::size_t end = std::string_view::npos;
        for (const char* ending : {"\r\n\r\n", "\n\n"}) end = std::min(end, seen.find(ending, from));
        if (end != std::string_view::npos)
            return lengthsDisagree(seen.substr(0, end)) ? Head::conflictingLengths : Head::whole;
        scanned_ = seen.size();
        return seen.size() >= kMaxHeadBytes ? Head::tooLarge : Head::partial;
    }

    // Reads what has arrived of the next head, without waiting; false once
    // the peer has closed or the socket failed.
    bool receiveWaiting() {
        if (filled_ - offset_ >= kMaxHeadBytes) return true;  // head() refuses it
        if (filled_ == buffer_.size()) buffer_.resize(std::min(buffer_.size() * 2, offset_ + kMaxHeadBytes));
        const ssize_t got = receive(buffer_.data() + filled_, buffer_.size() - filled_, MSG_DONTWAIT);
        if (got > 0) {
            filled_ += static_cast<std::size_t>(got);
            return true;
        }
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }

    // Drops what the peer still sends after a refusal; false once it has closed.
    bool discardWaiting() const {
        std::array<char, 4096> scratch;
        for (;;) {
            const ssize_t got = receive(scratch.data(), scratch.size(), MSG_DONTWAIT);
            if (got == 0) return false;
            if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
        }
    }

    // Moves what is left of the buffer (a pipelined request) to its front,
    // before the next head is looked for.
    void compact() {
        if (offset_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + offset_, filled_ - offset_);
            filled_ -= offset_;
            offset_ = 0;
        }
        scanned_ = 0;
    }

    bool is_readable() const override { return buffered() || ready(sock_, POLLIN, readTimeoutMs_); }
    // As the library answers: not to a peer that has closed its end.
    bool is_writable() const override { return ready(sock_, POLLOUT, writeTimeoutMs_) && peerOpen(); }

    ssize_t read(char* ptr, size_t size) override {
        if (!buffered()) {
            if (!is_readable()) return -1;
            if (size >= buffer_.size()) return receive(ptr, size, 0);
            const ssize_t got = receive(buffer_.data(), buffer_.size(), 0);
            if (got <= 0) return got;
            offset_ = 0;
            filled_ = static_cast<size_t>(got);
        }
        const size_t n = std::min(size, filled_ - offset_);
        std::memcpy(ptr, buffer_.data() + offset_, n);
        offset_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (hangingUp || !is_writable()) return -1;
        for (;;) {
            const ssize_t sent = ::send(sock_, ptr, size, MSG_NOSIGNAL);
            if (sent >= 0 || errno != EINTR) return sent;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            addressOf(address, length, ip, port);
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            addressOf(address, length, ip, port);
    }

    socket_t socket() const override { return sock_; }

private:
    ssize_t receive(char* ptr, size_t size, int flags) const {
        for (;;) {
            const ssize_t got = ::recv(sock_, ptr, size, flags);
            if (got >= 0 || errno != EINTR) return got;
        }
    }
    bool peerOpen() const {
        if (!ready(sock_, POLLIN, 0)) return true;
        char byte;
        return ::recv(sock_, &byte, 1, MSG_PEEK) > 0;
    }

    socket_t sock_;
    int readTimeoutMs_;
    int writeTimeoutMs_;
    std::vector<char> buffer_;
    size_t offset_ = 0;
    size_t filled_ = 0;
    size_t scanned_ = 0;  // bytes past offset_ known to hold no end of a head
};

// The library's accept loop hands each new connection to this queue, which
// passes it on at once: the connection waits in the poller, not in a thread.
class HandOver : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

// The open connections of each client address.
class ClientCounts {
public:
    bool admit(const std::string& client, std::size_t limit) {
        std::lock_guard lock(mutex_);
        std::size_t& open = open_[client];
        if (open >= limit) return false;
        ++open;
        return true;
    }
    void release(const std::string& client) {
        std::lock_guard lock(mutex_);
        auto it = open_.find(client);
        if (it != open_.end() && --it->second == 0) open_.erase(it);
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::size_t> open_;
};

// How long a refused connection is read (and what it sends dropped) before
// it closes, so that its client reads the refusal rather than a reset.
constexpr std::chrono::milliseconds kRefusalLinger{1000};
// Connections the kernel queues for the accept loop.
constexpr int kListenBacklog = 1024;

}  // namespace

struct HttpListener::Connection {
    Connection(socket_t sock, int readTimeoutMs, int writeTimeoutMs)
        : sock(sock), stream(sock, readTimeoutMs, writeTimeoutMs) {}
    ~Connection() {
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        if (counts) counts->release(client);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Idle waits for a request's first byte (the keep-alive), head for the
    // rest of its head, closing for the peer to go after a refusal.
    enum class Phase { idle, head, closing };

    // Waits for the next request, from `now`.
    void awaitRequest(Deadline now, std::chrono::milliseconds keepAlive, std::chrono::milliseconds headTimeout) {
        stream.compact();
        phase = stream.buffered() ? Phase::head : Phase::idle;
        deadline = now + (stream.buffered() ? headTimeout : keepAlive);
    }
    // Answers `status` and waits a moment for the peer to close.
    void refuse(Deadline now, int status, const char* reason, const char* code, const char* message) {
        answerNow(sock, status, reason, code, message);
        ::shutdown(sock, SHUT_WR);
        phase = Phase::closing;
        deadline = now + kRefusalLinger;
    }

    socket_t sock;
    ConnectionStream stream;
    // Set while the connection counts against its client's limit.
    std::shared_ptr<ClientCounts> counts;
    std::string client;
    std::size_t requestsLeft = 0;
    Phase phase = Phase::idle;
    Deadline deadline;
};

// The poller: one thread that holds every connection waiting for a request
// and hands each to a handler once its head is whole.
class HttpListener::Waiting {
public:
    Waiting(HttpListener& listener, int halted)
        : listener_(listener), halted_(halted), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        if (wake_ < 0) throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
    }
    ~Waiting() {
        stop();
        ::close(wake_);
    }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

    void start() {
        {
            std::lock_guard lock(mutex_);
            running_ = true;
        }
        thread_ = std::thread([this] { run(); });
    }
    // Closes every waiting connection; those handed over later are closed
    // as they come.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            running_ = false;
        }
        notify();
        if (thread_.joinable()) thread_.join();
    }
    void add(std::shared_ptr<Connection> connection) {
        {
            std::lock_guard lock(mutex_);
            if (!running_) return;  // the last copy goes: it closes
            incoming_.push_back(std::move(connection));
        }
        notify();
    }

    const std::shared_ptr<ClientCounts>& counts() const { return counts_; }

private:
    void notify() const {
        const std::uint64_t one = 1;
        while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }

    void run() {
        std::vector<std::shared_ptr<Connection>> waiting, kept, added;
        std::vector<pollfd> fds;
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (!running_) break;
                added.swap(incoming_);
            }
            for (auto& connection : added) {
                // One given back may hold the next head already (pipelined).
                if (advance(connection, false, std::chrono::steady_clock::now())) waiting.push_back(std::move(connection));
            }
            added.clear();
            fds.clear();
            fds.push_back(pollfd{halted_, POLLIN, 0});
            fds.push_back(pollfd{wake_, POLLIN, 0});
            Deadline next = std::chrono::steady_clock::now() + std::chrono::hours(1);
            for (const auto& connection : waiting) {
                fds.push_back(pollfd{connection->sock, POLLIN, 0});
                next = std::min(next, connection->deadline);
            }
            if (pollUntil(fds.data(), fds.size(), next) < 0) continue;
            if (fds[0].revents != 0) break;
            if (fds[1].revents != 0) {
                std::uint64_t count = 0;
                while (::read(wake_, &count, sizeof count) > 0) {
                }
            }
            const Deadline now = std::chrono::steady_clock::now();
            for (std::size_t i = 0; i < waiting.size(); ++i) {
                if (advance(waiting[i], fds[i + 2].revents != 0, now)) kept.push_back(std::move(waiting[i]));
            }
            waiting.swap(kept);
            // What was handed over or dropped goes now: a handler closes
            // a connection when it holds its last copy.
            kept.clear();
        }
        std::lock_guard lock(mutex_);
        running_ = false;
        incoming_.clear();
    }

    // Reads what `connection` sent, hands it over once its head is whole,
    // refuses or drops it; true while it waits on.
    bool advance(const std::shared_ptr<Connection>& connection, bool readable, Deadline now) {
        using Phase = Connection::Phase;
        using Head = ConnectionStream::Head;
        if (connection->phase == Phase::closing) {
            if (readable && !connection->stream.discardWaiting()) return false;
            return now < connection->deadline;
        }
        if (readable) {
            if (!connection->stream.receiveWaiting()) return false;
            if (connection->phase == Phase::idle && connection->stream.buffered()) {
                connection->phase = Phase::head;
                connection->deadline = now + listener_.headTimeout_;
            }
        }
        switch (connection->stream.head()) {
            case Head::whole:
                listener_.handlers_->enqueue([&listener = listener_, connection] { listener.answer(connection); });
                return false;
            case Head::conflictingLengths:
                connection->refuse(now, 400, "Bad Request", "invalid_request",
                                   "The request has conflicting Content-Length headers.");
                return true;
            case Head::tooLarge:
                connection->refuse(now, 431, "Request Header Fields Too Large", "headers_too_large",
                                   "The request's head is too large.");
                return true;
            case Head::partial: break;
        }
        if (now < connection->deadline) return true;
        if (connection->phase == Phase::idle) return false;
        connection->refuse(now, 408, "Request Timeout", "request_timeout", "The request took too long to arrive.");
        return true;
    }

    HttpListener& listener_;
    const int halted_;
    const int wake_;
    std::shared_ptr<ClientCounts> counts_ = std::make_shared<ClientCounts>();
    std::mutex mutex_;
    bool running_ = false;
    std::vector<std::shared_ptr<Connection>> incoming_;
    std::thread thread_;
};

HttpListener::HttpListener()
    : handlerThreads_(CPPHTTPLIB_THREAD_POOL_COUNT), halted_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (halted_ < 0) throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
    waiting_ = std::make_unique<Waiting>(*this, halted_);
}

HttpListener::~HttpListener() {
    waiting_.reset();
    ::close(halted_);
}

bool HttpListener::serve() {
    std::uint64_t count = 0;
    while (::read(halted_, &count, sizeof count) > 0) {
    }
    // The library's backlog is a handful: a burst of connections would be
    // refused by the kernel before the accept loop sees them.
    if (const socket_t sock = svr_sock_; sock != INVALID_SOCKET) ::listen(sock, kListenBacklog);
    handlers_ = std::make_unique<httplib::ThreadPool>(handlerThreads_);
    waiting_->start();
    new_task_queue = [] { return new HandOver; };
    const bool served = listen_after_bind();
    waiting_->stop();
    // Requests in hand are answered; their connections then close.
    handlers_->shutdown();
    handlers_.reset();
    return served;
}

void HttpListener::halt() {
    const std::uint64_t one = 1;
    while (::write(halted_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    stop();
}

bool HttpListener::process_and_close_socket(socket_t sock) {
    auto connection = std::make_shared<Connection>(sock, millisecondsOf(read_timeout_sec_, read_timeout_usec_),
                                                   millisecondsOf(write_timeout_sec_, write_timeout_usec_));
    const Deadline now = std::chrono::steady_clock::now();
    std::string client;
    int port = 0;
    connection->stream.get_remote_ip_and_port(client, port);
    if (!waiting_->counts()->admit(client, connectionsPerClient_)) {
        connection->refuse(now, 429, "Too Many Requests", "too_many_connections",
                           "Too many connections are open from this address.");
    } else {
        connection->counts = waiting_->counts();
        connection->client = std::move(client);
        connection->requestsLeft = keep_alive_max_count_;
        connection->awaitRequest(now, std::chrono::seconds(keep_alive_timeout_sec_), headTimeout_);
    }
    waiting_->add(std::move(connection));
    return true;
}

void HttpListener::hangUpCurrentRequest() { hangingUp = true; }

void HttpListener::answer(const std::shared_ptr<Connection>& connection) {
    bool closed = false;
    hangingUp = false;
    const bool answered = process_request(connection->stream, connection->requestsLeft <= 1, closed, nullptr);
    const bool hungUp = std::exchange(hangingUp, false);
    if (!answered || hungUp || closed || --connection->requestsLeft == 0 || svr_sock_ == INVALID_SOCKET) return;
    connection->awaitRequest(std::chrono::steady_clock::now(), std::chrono::seconds(keep_alive_timeout_sec_),
                             headTimeout_);
    waiting_->add(connection);
}

}  // namespace quorvane::devserver
