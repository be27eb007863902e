#pragma once
// A loopback connection to the local backend that sends and reads raw
// bytes: what a client library would change (a head sent a byte at a time,
// a header read as sent) stays as it is.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace quorvane::devserver::testing {

class RawConnection {
public:
    explicit RawConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { ::close(fd_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    bool connected() const { return connected_; }
    int fd() const { return fd_; }
    void send(const std::string& bytes) { ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size())); }
    // What arrives within `ms`, until the peer closes or nothing more comes.
    std::string receive(int ms) {
        std::string out;
        pollfd fd{fd_, POLLIN, 0};
        while (::poll(&fd, 1, ms) > 0) {
            char buffer[4096];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }

private:
    int fd_;
    bool connected_ = false;
};

// The "Location" of a GET of `target` (path and query, as sent), exactly as
// the server wrote it; empty without one.
inline std::string rawLocation(int port, const std::string& target) {
    RawConnection connection(port);
    if (!connection.connected()) return "";
    connection.send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    const std::string answer = connection.receive(5000);
    const std::string head = answer.substr(0, answer.find("\r\n\r\n"));
    for (std::size_t at = 0; at < head.size();) {
        const std::size_t end = std::min(head.find("\r\n", at), head.size());
        const std::string line = head.substr(at, end - at);
        if (line.size() > 9 && strncasecmp(line.c_str(), "location:", 9) == 0) {
            const std::size_t value = line.find_first_not_of(' ', 9);
            return value == std::string::npos ? "" : line.substr(value);
        }
        at = end + 2;
    }
    return "";
}

}  // namespace quorvane::devserver::testing
