// HTTP/2 against a real HTTP/2 server over TLS (nghttpd on loopback):
// requests are negotiated as HTTP/2 and concurrent ones share a connection.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "platform/async/test_event_loop.h"
#include "platform/http/vexo.h"
#include "tests/platform/http/test_tls.h"

using namespace platform;
using testing_http::TestCertificate;

namespace {

int freeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

bool accepts(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// nghttpd serving a folder over TLS on 127.0.0.1 for the length of a test.
class Nghttpd {
public:
    Nghttpd(const TestCertificate& cert, const std::string& htdocs) {
        port_ = freeLoopbackPort();
        pid_ = ::fork();
        if (pid_ == 0) {
            std::string port = std::to_string(port_);
            std::string docs = "--htdocs=" + htdocs;
            ::execlp("nghttpd", "nghttpd", "--address=127.0.0.1", docs.c_str(), port.c_str(), cert.keyPath().c_str(),
                     cert.certPath().c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Until it listens (bounded: a missing program fails the test).
        for (int i = 0; i < 200 && !accepts(port_); ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        listening_ = accepts(port_);
    }
    ~Nghttpd() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool listening() const { return listening_; }
    std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    bool listening_ = false;
};

}  // namespace

TEST(Http2Test, ConcurrentRequestsAreMultiplexedOverOneHttp2Connection) {
    TestCertificate cert("localhost");
    ASSERT_TRUE(cert.ok());
    char pattern[] = "/tmp/quorvane_h2_XXXXXX";
    std::string docs = ::mkdtemp(pattern);
    for (int i = 0; i < 6; ++i)
        std::ofstream(docs + "/item" + std::to_string(i) + ".json") << "{\"i\":" << i << "}";
    {
        Nghttpd server(cert, docs);
        ASSERT_TRUE(server.listening()) << "nghttpd did not start (scripts/install-deps installs nghttp2-server)";
        TestEventLoop loop;
        BaseOptions o;
        o.trustedRootsFile = cert.certPath();
        o.responseType = ResponseType::text;
        auto client = Vexo::create(o);
        std::vector<Future<Response>> answers;
        for (int i = 0; i < 6; ++i) answers.push_back(client->get(server.url("/item" + std::to_string(i) + ".json")));
        loop.runUntilIdle();
        std::set<int> ports;
        for (int i = 0; i < 6; ++i) {
            ASSERT_TRUE(answers[i].hasValue()) << i;
            const Response& r = answers[i].get();
            EXPECT_EQ(r.connection.httpVersion, "2") << i;
            EXPECT_EQ(*r.data.text(), "{\"i\":" + std::to_string(i) + "}");
            ports.insert(r.connection.localPort);
        }
        EXPECT_EQ(ports.size(), 1u) << "the requests did not share one connection";

        // A later request reuses it too.
        auto again = client->get(server.url("/item0.json"));
        loop.runUntilIdle();
        ASSERT_TRUE(again.hasValue());
        EXPECT_EQ(again.get().connection.localPort, *ports.begin());
    }
    std::filesystem::remove_all(docs);
}
