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
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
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

void answerAndClose(socket_t sock, int status, const char* reason, const char* code, const char* message) {
    const std::string body = std::string("{\"error\":\"") + code + "\",\"message\":\"" + message + "\"}";
    const std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                              "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\nConnection: close\r\n\r\n" + body;
    std::size_t sent = 0;
    while (sent < reply.size()) {
        const ssize_t n = ::send(sock, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
}

// One connection's socket for the requests it carries, read through a
// buffer (the library reads a request's head a byte at a time). Reads and
// writes wait as long as the server's timeouts allow.
class ConnectionStream : public httplib::Stream {
public:
    ConnectionStream(socket_t sock, int readTimeoutMs, int writeTimeoutMs)
        : sock_(sock), readTimeoutMs_(readTimeoutMs), writeTimeoutMs_(writeTimeoutMs), buffer_(4096) {}

    bool buffered() const { return offset_ < filled_; }

    enum class Head { whole, timedOut, conflictingLengths, unread };
    // Reads the next request's head into the buffer before the library
    // parses it, by `until`. `unread`: the peer closed, or the head is too
    // large to be a head (the library refuses it), or `halted` became
    // readable (the server stops).
    Head readHead(Deadline until, int halted) {
        if (offset_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + offset_, filled_ - offset_);
            filled_ -= offset_;
            offset_ = 0;
        }
        std::size_t scanned = 0;
        for (;;) {
            const std::string_view seen(buffer_.data(), filled_);
            for (const char* end : {"\r\n\r\n", "\n\n"}) {
                const std::size_t at = seen.find(end, scanned > 3 ? scanned - 3 : 0);
                if (at != std::string_view::npos) {
                    return lengthsDisagree(seen.substr(0, at)) ? Head::conflictingLengths : Head::whole;
                }
            }
            scanned = filled_;
            if (filled_ >= kMaxHeadBytes) return Head::unread;
            if (filled_ == buffer_.size()) buffer_.resize(std::min(buffer_.size() * 2, kMaxHeadBytes));
            std::array<pollfd, 2> fds{pollfd{sock_, POLLIN, 0}, pollfd{halted, POLLIN, 0}};
            if (pollUntil(fds.data(), fds.size(), until) <= 0) return Head::timedOut;
            if (fds[1].revents != 0) return Head::unread;
            const ssize_t got = receive(buffer_.data() + filled_, buffer_.size() - filled_);
            if (got <= 0) return Head::unread;
            filled_ += static_cast<std::size_t>(got);
        }
    }

    bool is_readable() const override { return buffered() || ready(sock_, POLLIN, readTimeoutMs_); }
    // As the library answers: not to a peer that has closed its end.
    bool is_writable() const override { return ready(sock_, POLLOUT, writeTimeoutMs_) && peerOpen(); }

    ssize_t read(char* ptr, size_t size) override {
        if (!buffered()) {
            if (!is_readable()) return -1;
            if (size >= buffer_.size()) return receive(ptr, size);
            const ssize_t got = receive(buffer_.data(), buffer_.size());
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
        if (!is_writable()) return -1;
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
    ssize_t receive(char* ptr, size_t size) const {
        for (;;) {
            const ssize_t got = ::recv(sock_, ptr, size, 0);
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
};

}  // namespace

HttpListener::HttpListener() : halted_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (halted_ < 0) throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
}

HttpListener::~HttpListener() { ::close(halted_); }

bool HttpListener::serve() {
    std::uint64_t count = 0;
    while (::read(halted_, &count, sizeof count) > 0) {
    }
    return listen_after_bind();
}

void HttpListener::halt() {
    const std::uint64_t one = 1;
    while (::write(halted_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    stop();
}

bool HttpListener::awaitRequest(socket_t sock) const {
    std::array<pollfd, 2> fds{pollfd{sock, POLLIN, 0}, pollfd{halted_, POLLIN, 0}};
    const int n = pollUntil(fds.data(), fds.size(), std::chrono::steady_clock::now() +
                                                        std::chrono::seconds(keep_alive_timeout_sec_));
    // A closed or failed socket counts: reading the request finds out.
    return n > 0 && fds[1].revents == 0;
}

bool HttpListener::process_and_close_socket(socket_t sock) {
    ConnectionStream stream(sock, millisecondsOf(read_timeout_sec_, read_timeout_usec_),
                            millisecondsOf(write_timeout_sec_, write_timeout_usec_));
    bool answered = false;
    for (size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
        if (!stream.buffered() && !awaitRequest(sock)) break;
        const auto head = stream.readHead(std::chrono::steady_clock::now() + headTimeout_, halted_);
        if (head == ConnectionStream::Head::timedOut) {
            answerAndClose(sock, 408, "Request Timeout", "request_timeout", "The request took too long to arrive.");
            break;
        }
        if (head == ConnectionStream::Head::conflictingLengths) {
            answerAndClose(sock, 400, "Bad Request", "invalid_request", "The request has conflicting Content-Length headers.");
            break;
        }
        bool closed = false;
        answered = process_request(stream, left == 1, closed, nullptr);
        if (!answered || closed) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return answered;
}

}  // namespace quorvane::devserver
