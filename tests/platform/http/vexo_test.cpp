#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/async/glib_event_loop.h"
#include "platform/async/test_event_loop.h"
#include "platform/http/vexo.h"
#include "tests/platform/http/loopback_server.h"

using namespace platform;
using testing_http::LoopbackServer;
using json = nlohmann::ordered_json;

namespace {

template <class T>
T settle(TestEventLoop& loop, const Future<T>& f) {
    loop.runUntilIdle();
    EXPECT_TRUE(f.isReady());
    return f.get();
}

template <class T>
VexoException failureOf(TestEventLoop& loop, const Future<T>& f) {
    loop.runUntilIdle();
    EXPECT_TRUE(f.hasError());
    try {
        f.get();
    } catch (const VexoException& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not a VexoException: " << e.what();
    }
    return VexoException::unknown(RequestOptions{}, nullptr, "no failure");
}

class VexoTest : public ::testing::Test {
protected:
    std::shared_ptr<Vexo> client(BaseOptions o = {}) {
        if (o.baseUrl.empty()) o.baseUrl = server.url();
        return Vexo::create(std::move(o));
    }

    TestEventLoop loop;
    LoopbackServer server;
};

// A TCP listener that accepts and then neither reads nor writes.
class SilentListener {
public:
    SilentListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        // A small receive buffer makes a large upload stall sooner.
        int small = 4096;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(fd_, 16);
        thread_ = std::thread([this] {
            for (;;) {
                int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0 || stop_) {
                    if (c >= 0) ::close(c);
                    return;
                }
                accepted_.push_back(c);
            }
        });
    }
    ~SilentListener() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
        for (int c : accepted_) ::close(c);
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<int> accepted_;
};

// Answers every request with an empty JSON object and keeps each one's
// header lines as they came, in order (the test server's own map sorts them).
// Each connection is closed after its answer; with `claimKeepAlive` the
// answer does not say so and the connection is reset, so the client keeps
// one that is gone.
class RawRecorder {
public:
    explicit RawRecorder(bool claimKeepAlive = false) : claimKeepAlive_(claimKeepAlive) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(fd_, 16);
        thread_ = std::thread([this] {
            for (;;) {
                int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0 || stop_) {
                    if (c >= 0) ::close(c);
                    return;
                }
                serve(c);
                if (claimKeepAlive_) {
                    // Reset rather than closed: the client's idle socket
                    // then reads as hung up.
                    linger reset{1, 0};
                    ::setsockopt(c, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                }
                ::close(c);
            }
        });
    }
    ~RawRecorder() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // The header lines of each request seen, the request line left out.
    std::vector<std::vector<std::string>> requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    void serve(int c) {
        std::string in;
        char buf[4096];
        std::size_t end;
        while ((end = in.find("\r\n\r\n")) == std::string::npos) {
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            in.append(buf, static_cast<std::size_t>(n));
        }
        std::vector<std::string> lines;
        std::size_t length = 0;
        for (std::size_t at = in.find("\r\n") + 2; at < end;) {
            std::size_t eol = in.find("\r\n", at);
            std::string line = in.substr(at, eol - at);
            if (strncasecmp(line.c_str(), "content-length:", 15) == 0) length = std::stoul(line.substr(15));
            lines.push_back(std::move(line));
            at = eol + 2;
        }
        // The body is read before answering, so the client never meets a reset.
        while (in.size() < end + 4 + length) {
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            in.append(buf, static_cast<std::size_t>(n));
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            seen_.push_back(std::move(lines));
        }
        const std::string answer = std::string("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n") +
                                   (claimKeepAlive_ ? "" : "Connection: close\r\n") + "\r\n{}";
        ::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
    }

    bool claimKeepAlive_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::vector<std::string>> seen_;
};

std::string tempPath(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("vexo_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

}  // namespace

TEST_F(VexoTest, GetDecodesJsonAndSendsDefaultHeaders) {
    server.server().Get("/items", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("X-Multi", "a");
        res.set_header("X-Multi", "b");
        res.set_content(R"({"id":"i1","n":2})", "application/json");
    });
    server.start();
    BaseOptions o;
    o.headers.set("X-Default", "yes");
    auto c = client(o);
    auto f = c->get("/items");
    Response r = settle(loop, f);
    EXPECT_EQ(r.statusCode, 200);
    EXPECT_EQ(r.statusMessage, "OK");
    ASSERT_TRUE(r.data.isJson());
    EXPECT_EQ((*r.data.json())["id"], "i1");
    EXPECT_EQ(r.headers.values("x-multi"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(server.last().header("X-Default"), "yes");
    EXPECT_EQ(r.requestOptions.path, "/items");
}

TEST_F(VexoTest, PostSendsJsonBodyAndRepeatedListQuery) {
    server.server().Post("/search", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{}", "application/json");
    });
    server.start();
    auto c = client();
    json body = {{"b", 1}, {"a", "x y"}};
    auto f = c->post("/search", body, {{"ids", {"u1", "u 2"}}, {"q", {"a&b"}}});
    settle(loop, f);
    auto seen = server.last();
    EXPECT_EQ(seen.body, R"({"b":1,"a":"x y"})");
    EXPECT_EQ(seen.header("Content-Type"), "application/json");
    auto range = seen.params.equal_range("ids");
    std::vector<std::string> ids;
    for (auto it = range.first; it != range.second; ++it) ids.push_back(it->second);
    EXPECT_EQ(ids, (std::vector<std::string>{"u1", "u 2"}));
    EXPECT_EQ(seen.params.find("q")->second, "a&b");
}

TEST_F(VexoTest, AnswersAsTextBytesOrFallsBackToTextForBrokenJson) {
    server.server().Get("/text", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("hello", "text/plain");
    });
    server.server().Get("/broken", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{not json", "application/json");
    });
    server.start();
    auto c = client();
    auto text = c->get("/text");
    Options asBytes;
    asBytes.responseType = ResponseType::bytes;
    auto bytes = c->get("/text", {}, asBytes);
    auto broken = c->get("/broken");
    loop.runUntilIdle();
    ASSERT_NE(text.get().data.text(), nullptr);
    EXPECT_EQ(*text.get().data.text(), "hello");
    ASSERT_NE(bytes.get().data.bytes(), nullptr);
    EXPECT_EQ(bytes.get().data.bytes()->size(), 5u);
    ASSERT_NE(broken.get().data.text(), nullptr);
    EXPECT_EQ(*broken.get().data.text(), "{not json");
}

TEST_F(VexoTest, RefusedStatusIsBadResponseCarryingTheResponse) {
    server.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content(R"({"error":"not_found"})", "application/json");
    });
    server.start();
    auto c = client();
    auto e = failureOf(loop, c->get("/missing"));
    EXPECT_EQ(e.type, VexoExceptionType::badResponse);
    ASSERT_TRUE(e.response.has_value());
    EXPECT_EQ(e.response->statusCode, 404);
    EXPECT_EQ((*e.response->data.json())["error"], "not_found");

    Options accept404;
    accept404.validateStatus = [](int s) { return s == 404; };
    Response r = settle(loop, c->get("/missing", {}, accept404));
    EXPECT_EQ(r.statusCode, 404);
}

TEST_F(VexoTest, PerRequestHeadersAndExtrasOverrideTheClient) {
    server.server().Get("/h", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    server.start();
    BaseOptions b;
    b.headers.set("X-A", "base");
    b.headers.set("X-B", "base");
    b.extra["k"] = std::string("base");
    auto c = client(b);
    Options o;
    o.headers.set("x-a", "call");
    o.extra["k"] = std::string("call");
    o.extra["n"] = std::int64_t{3};
    Response r = settle(loop, c->get("/h", {}, o));
    auto seen = server.last();
    EXPECT_EQ(seen.header("X-A"), "call");
    EXPECT_EQ(seen.header("X-B"), "base");
    EXPECT_EQ(extraString(r.requestOptions.extra, "k"), "call");
    EXPECT_EQ(extraInt(r.requestOptions.extra, "n"), 3);
}

TEST_F(VexoTest, FollowsRedirectsWhenAskedUnlessSwitchedOff) {
    server.server().Get("/old", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/new"); });
    server.server().Get("/new", [](const httplib::Request&, httplib::Response& res) { res.set_content("{\"at\":\"new\"}", "application/json"); });
    server.start();
    // Not followed by default: a followed hop re-sends what the request carries.
    auto plain = failureOf(loop, client()->get("/old"));
    EXPECT_EQ(plain.type, VexoExceptionType::badResponse);
    EXPECT_EQ(plain.response->statusCode, 302);
    EXPECT_EQ(server.count("/new"), 0u);

    BaseOptions following;
    following.followRedirects = true;
    auto c = client(following);
    Response followed = settle(loop, c->get("/old"));
    EXPECT_EQ(followed.statusCode, 200);
    EXPECT_TRUE(followed.isRedirect);
    ASSERT_EQ(followed.redirects.size(), 1u);
    EXPECT_EQ(followed.redirects[0].statusCode, 302);
    EXPECT_EQ(followed.redirects[0].location, "/new");
    EXPECT_EQ(followed.realUri, server.url("/new"));

    Options noFollow;
    noFollow.followRedirects = false;
    auto e = failureOf(loop, c->get("/old", {}, noFollow));
    EXPECT_EQ(e.type, VexoExceptionType::badResponse);
    EXPECT_EQ(e.response->statusCode, 302);
    EXPECT_EQ(e.response->headers.value("Location"), "/new");
    EXPECT_EQ(server.count("/new"), 1u);
}

TEST_F(VexoTest, AHopNeverTakesABodyOrACredentialToAnotherOriginAndPassesTheRules) {
    LoopbackServer elsewhere;
    elsewhere.server().Get(".*", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    elsewhere.server().Post(".*", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    elsewhere.start();
    const std::string away = elsewhere.url("/taken");
    server.server().Get("/away", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(away, 302); });
    server.server().Post("/away", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(away, 307); });
    server.server().Get("/here", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/landed", 307); });
    server.server().Get("/landed", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    server.start();
    BaseOptions following;
    following.followRedirects = true;
    auto c = client(following);

    Options bearer;
    bearer.headers.set("Authorization", "Bearer T");
    Options cookie;
    cookie.headers.set("Cookie", "s=1");
    Options ruledOut;
    ruledOut.redirectRule = [](const std::string& uri) { return uri.find("/taken") == std::string::npos; };
    struct Case {
        const char* name;
        Future<Response> request;
    };
    std::vector<Case> refused;
    refused.push_back({"a JSON body", c->post("/away", json{{"password", "secret"}})});
    refused.push_back({"a bearer", c->get("/away", {}, bearer)});
    refused.push_back({"a cookie", c->get("/away", {}, cookie)});
    refused.push_back({"the call's rule", c->get("/away", {}, ruledOut)});
    for (auto& r : refused) {
        auto e = failureOf(loop, r.request);
        EXPECT_EQ(e.type, VexoExceptionType::badResponse) << r.name;
        ASSERT_TRUE(e.response) << r.name;
        EXPECT_EQ(e.response->headers.value("Location"), away) << r.name;
        EXPECT_NE(e.message.find("redirect refused"), std::string::npos) << r.name << ": " << e.message;
    }
    EXPECT_TRUE(elsewhere.requests().empty());

    // The client's rule holds for every call, whatever the call's own says.
    BaseOptions ruled = following;
    ruled.wire.redirectRule = [](const std::string& uri) { return uri.find("/landed") != std::string::npos; };
    Options anything;
    anything.redirectRule = [](const std::string&) { return true; };
    EXPECT_EQ(failureOf(loop, client(ruled)->get("/away", {}, anything)).type, VexoExceptionType::badResponse);
    EXPECT_TRUE(elsewhere.requests().empty());
    EXPECT_EQ(settle(loop, client(ruled)->get("/here", {}, anything)).statusCode, 200);

    // Nothing carried: the hop may go elsewhere.
    EXPECT_EQ(settle(loop, c->get("/away")).statusCode, 200);
    EXPECT_EQ(elsewhere.count("/taken"), 1u);
}

TEST_F(VexoTest, StreamedAnswerDeliversChunksAsTheyArrive) {
    server.server().Get("/events", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/event-stream", [](size_t offset, httplib::DataSink& sink) {
            if (offset >= 12) {
                sink.done();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            sink.write("chunk", 5);
            sink.write("\n", 1);
            return true;
        });
    });
    server.start();
    auto c = client();
    Options o;
    o.responseType = ResponseType::stream;
    // Each gap is 100 ms, the whole answer takes longer than the limit:
    // the limit is on silence, not on the whole transfer.
    o.receiveTimeout = 250ms;
    auto f = c->get("/events", {}, o);
    Response r = settle(loop, f);
    ASSERT_NE(r.data.stream(), nullptr);
    std::string got;
    bool done = false;
    std::exception_ptr error;
    auto sub = r.data.stream()->listen([&](const std::string& s) { got += s; }, [&](std::exception_ptr e) { error = e; },
                                       [&] { done = true; });
    loop.runUntilIdle();
    EXPECT_TRUE(done);
    EXPECT_FALSE(error);
    EXPECT_EQ(got, "chunk\nchunk\n");
}

TEST_F(VexoTest, SilenceInAStreamFailsItWithReceiveTimeout) {
    server.server().Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
            if (offset == 0) {
                sink.write("first", 5);
                return true;
            }
            server.waitGate();
            sink.done();
            return true;
        });
    });
    server.start();
    auto c = client();
    Options o;
    o.responseType = ResponseType::stream;
    o.receiveTimeout = 200ms;
    Response r = settle(loop, c->get("/stall", {}, o));
    std::string got;
    std::exception_ptr error;
    auto sub = r.data.stream()->listen([&](const std::string& s) { got += s; }, [&](std::exception_ptr e) { error = e; });
    loop.runUntilIdle();
    EXPECT_EQ(got, "first");
    ASSERT_TRUE(error);
    try {
        std::rethrow_exception(error);
    } catch (const VexoException& e) {
        EXPECT_EQ(e.type, VexoExceptionType::receiveTimeout);
    }
}

TEST_F(VexoTest, StalledServerGivesReceiveTimeout) {
    server.server().Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
        server.waitGate();
        res.set_content("{}", "application/json");
    });
    server.start();
    BaseOptions b;
    b.timeouts.receive = 5s;
    auto c = client(b);
    Options o;
    o.receiveTimeout = 200ms;
    auto e = failureOf(loop, c->get("/slow", {}, o));
    EXPECT_EQ(e.type, VexoExceptionType::receiveTimeout);
    EXPECT_EQ(e.requestOptions.timeouts.receive, Duration(200ms));
}

TEST_F(VexoTest, UnansweredHandshakeGivesConnectionTimeout) {
    SilentListener silent;
    auto c = Vexo::create(BaseOptions{});
    Options o;
    o.connectTimeout = 300ms;
    auto e = failureOf(loop, c->get("https://127.0.0.1:" + std::to_string(silent.port()) + "/x", {}, o));
    EXPECT_EQ(e.type, VexoExceptionType::connectionTimeout);
}

// The wire keeps its timers set from one request to the next: limits far
// off left by earlier requests neither hide nor delay a shorter one's.
TEST_F(VexoTest, ShortLimitsHoldAfterRequestsInTurnWithLongerOnes) {
    server.server().Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    server.server().Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
        server.waitGate();
        res.set_content("{}", "application/json");
    });
    server.start();
    SilentListener silent;
    auto c = client();
    Options longer;
    longer.connectTimeout = 20s;
    longer.receiveTimeout = 30s;
    auto warm = [&] {
        for (int i = 0; i < 3; ++i) settle(loop, c->get("/ok", {}, longer));
    };
    struct Case {
        const char* what;
        std::function<Future<Response>()> send;
        VexoExceptionType expected;
    };
    const Case cases[] = {
        {"receive", [&] {
             Options o;
             o.receiveTimeout = 200ms;
             return c->get("/slow", {}, o);
         },
         VexoExceptionType::receiveTimeout},
        {"connect", [&] {
             Options o;
             o.connectTimeout = 300ms;
             return c->get("https://127.0.0.1:" + std::to_string(silent.port()) + "/x", {}, o);
         },
         VexoExceptionType::connectionTimeout},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        warm();
        const auto began = std::chrono::steady_clock::now();
        auto e = failureOf(loop, k.send());
        EXPECT_EQ(e.type, k.expected);
        EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
    }
}

TEST_F(VexoTest, UploadThatStopsMovingGivesSendTimeout) {
    SilentListener silent;
    auto c = Vexo::create(BaseOptions{});
    Options o;
    o.sendTimeout = 300ms;
    o.receiveTimeout = 10s;
    std::vector<std::uint8_t> big(16 * 1024 * 1024, 'x');
    auto e = failureOf(loop, c->post("http://127.0.0.1:" + std::to_string(silent.port()) + "/up",
                                     RequestData::bytes(std::move(big)), {}, o));
    EXPECT_EQ(e.type, VexoExceptionType::sendTimeout);
}

TEST_F(VexoTest, ClosedPortGivesConnectionError) {
    int port;
    {
        LoopbackServer closed;
        closed.start();
        port = closed.port();
    }
    auto c = Vexo::create(BaseOptions{});
    auto e = failureOf(loop, c->get("http://127.0.0.1:" + std::to_string(port) + "/x"));
    EXPECT_EQ(e.type, VexoExceptionType::connectionError);
}

TEST_F(VexoTest, CancelTokenEndsARequestWithItsReason) {
    server.server().Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
        server.waitGate();
        res.set_content("{}", "application/json");
    });
    server.start();
    auto c = client();
    CancelToken token;
    auto f = c->get("/slow", {}, {}, token);
    loop.post([token]() mutable { token.cancel("member left"); });
    auto e = failureOf(loop, f);
    EXPECT_EQ(e.type, VexoExceptionType::cancel);
    EXPECT_EQ(e.cancelReason(), "member left");

    // A token cancelled before the call: nothing reaches the server.
    auto before = server.requests().size();
    auto e2 = failureOf(loop, c->get("/slow", {}, {}, token));
    EXPECT_EQ(e2.type, VexoExceptionType::cancel);
    EXPECT_EQ(server.requests().size(), before);
}

TEST_F(VexoTest, ReportsUploadAndDownloadProgress) {
    server.server().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(std::string(200000, 'y'), "application/octet-stream");
        (void)req;
    });
    server.start();
    auto c = client();
    std::int64_t sent = 0, sendTotal = 0, received = 0, receiveTotal = 0;
    Options o;
    o.responseType = ResponseType::bytes;
    auto f = c->post("/echo", RequestData::text(std::string(300000, 'x')), {}, o, {},
                     [&](std::int64_t n, std::int64_t t) {
                         sent = n;
                         sendTotal = t;
                     },
                     [&](std::int64_t n, std::int64_t t) {
                         received = n;
                         receiveTotal = t;
                     });
    settle(loop, f);
    EXPECT_EQ(sent, 300000);
    EXPECT_EQ(sendTotal, 300000);
    EXPECT_EQ(received, 200000);
    EXPECT_EQ(receiveTotal, 200000);
}

TEST_F(VexoTest, SendsMultipartAndFileStreamedBodies) {
    std::string filePath = tempPath("upload.bin");
    {
        std::ofstream out(filePath, std::ios::binary);
        out << "file-content";
    }
    std::string partNames, fileBody;
    server.server().Post("/form", [&](const httplib::Request& req, httplib::Response& res) {
        for (const auto& [name, f] : req.files) partNames += name + "=" + f.filename + ":" + f.content + ";";
        res.set_content("{}", "application/json");
    });
    server.server().Put("/file", [&](const httplib::Request& req, httplib::Response& res) {
        fileBody = req.body;
        res.set_content("{}", "application/json");
    });
    server.start();
    auto c = client();
    FormData form;
    form.addField("title", "x-ray");
    form.addFile("photo", filePath, "p.bin", "application/octet-stream");
    form.addBytes("note", "inline", "n.txt", "text/plain");
    Options o;
    o.contentType = "application/json";  // a multipart body keeps its own content type
    settle(loop, c->post("/form", RequestData::form(form), {}, o));
    settle(loop, c->put("/file", RequestData::file(FileBody{filePath})));
    EXPECT_EQ(partNames, "note=n.txt:inline;photo=p.bin:file-content;title=:x-ray;");
    EXPECT_EQ(fileBody, "file-content");
    EXPECT_NE(server.requests()[0].header("Content-Type").find("multipart/form-data; boundary="), std::string::npos);
}

TEST_F(VexoTest, MissingUploadFileFailsWithoutSending) {
    server.start();
    auto c = client();
    auto e = failureOf(loop, c->post("/x", RequestData::file(FileBody{tempPath("does-not-exist")})));
    EXPECT_EQ(e.type, VexoExceptionType::unknown);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(VexoTest, HeaderValuesWithLineBreaksAreRefused) {
    server.start();
    auto c = client();
    Options o;
    o.headers.set("X-Evil", "a\r\nInjected: yes");
    auto e = failureOf(loop, c->get("/x", {}, o));
    EXPECT_EQ(e.type, VexoExceptionType::unknown);
    EXPECT_TRUE(server.requests().empty());
}

// The header lines a request puts on the wire, in order: the caller's as
// given, an empty value sent as an empty field, a body's type after them
// unless the caller chose one, a multipart's own type, and nothing of the
// transport's own on a plain-headers client.
TEST_F(VexoTest, HeaderLinesGoOutInTheCallersOrderWithTheBodysType) {
    std::string upload = tempPath("lines.bin");
    {
        std::ofstream out(upload, std::ios::binary);
        out << "file";
    }
    FormData form;
    form.addField("title", "x");
    struct Case {
        const char* name;
        std::string method;
        RequestData data;
        Headers base;
        Headers call;
        bool plainHeaders;
        std::vector<std::string> want;  // Host and Content-Length left out
    };
    const std::string anyEncoding = "Accept-Encoding: *";
    const std::vector<Case> cases = {
        {"get with an empty value", "GET", {}, {{"X-First", "1"}, {"X-Blank", ""}}, {{"X-Second", "2"}}, false,
         {"Accept: */*", anyEncoding, "X-First: 1", "X-Blank:", "X-Second: 2"}},
        {"json body", "POST", RequestData::json(json{{"a", 1}}), {{"X-First", "1"}}, {{"X-Second", "2"}}, false,
         {"Accept: */*", anyEncoding, "X-First: 1", "X-Second: 2", "Content-Type: application/json"}},
        {"type the caller chose, in its place", "PATCH", RequestData::json(json{{"a", 1}}),
         {{"X-First", "1"}, {"content-type", "application/merge-patch+json"}, {"X-Last", "3"}}, {}, false,
         {"Accept: */*", anyEncoding, "X-First: 1", "content-type: application/merge-patch+json", "X-Last: 3"}},
        {"text body", "PUT", RequestData::text("t"), {{"X-First", "1"}}, {}, false,
         {"Accept: */*", anyEncoding, "X-First: 1", "Content-Type: text/plain; charset=utf-8"}},
        {"bytes body", "POST", RequestData::bytes(std::vector<std::uint8_t>{1, 2}), {{"X-First", "1"}}, {}, false,
         {"Accept: */*", anyEncoding, "X-First: 1", "Content-Type: application/octet-stream"}},
        {"file body", "PUT", RequestData::file(FileBody{upload}), {}, {{"X-First", "1"}}, false,
         {"Accept: */*", anyEncoding, "X-First: 1", "Content-Type: application/octet-stream"}},
        {"multipart keeps its own type", "POST", RequestData::form(form),
         {{"Content-Type", "application/json"}, {"X-First", "1"}}, {}, false,
         {"Accept: */*", anyEncoding, "X-First: 1", "Content-Type: multipart/form-data; boundary=*"}},
        {"bodyless post has no type", "POST", {}, {{"X-First", "1"}}, {}, false,
         {"Accept: */*", anyEncoding, "X-First: 1"}},
        {"plain headers: only the caller's", "PUT", RequestData::bytes(std::vector<std::uint8_t>{1}),
         {{"X-First", "1"}}, {}, true, {"X-First: 1"}},
        {"plain headers with a chosen type", "PUT", RequestData::bytes(std::vector<std::uint8_t>{1}),
         {{"X-First", "1"}, {"Content-Type", "image/jpeg"}}, {}, true, {"X-First: 1", "Content-Type: image/jpeg"}},
        {"plain headers, bodyless", "POST", {}, {{"X-First", "1"}}, {}, true, {"X-First: 1"}},
    };
    RawRecorder raw;
    for (const auto& c : cases) {
        BaseOptions b;
        b.baseUrl = raw.url();
        b.headers = c.base;
        b.wire.plainHeaders = c.plainHeaders;
        auto client = Vexo::create(b);
        Options o;
        o.headers = c.call;
        auto f = client->request(c.method, "/lines", c.data, {}, o);
        loop.runUntilIdle();
        ASSERT_TRUE(f.hasValue()) << c.name;
        const auto seen = raw.requests();
        ASSERT_FALSE(seen.empty()) << c.name;
        std::vector<std::string> got;
        for (std::string line : seen.back()) {
            if (strncasecmp(line.c_str(), "Host:", 5) == 0 || strncasecmp(line.c_str(), "Content-Length:", 15) == 0)
                continue;
            // What libcurl accepts and a multipart's boundary vary by run.
            for (const std::string prefix : {"Accept-Encoding: ", "Content-Type: multipart/form-data; boundary="})
                if (line.rfind(prefix, 0) == 0) line = prefix + "*";
            got.push_back(line);
        }
        EXPECT_EQ(got, c.want) << c.name;
    }
}

// A field that could end the header block early or split a line is
// refused before anything is sent, wherever it comes from.
TEST_F(VexoTest, FieldsThatCannotBeSentAsOneLineAreRefused) {
    struct Case {
        const char* name;
        std::string field;
        std::string value;
        bool onClient;
    };
    const std::vector<Case> cases = {
        {"a colon in the name", "X-A:B", "v", false},
        {"an empty name", "", "v", false},
        {"a line feed in the value", "X-A", "v\nX-B: w", false},
        {"a carriage return in the name", "X-A\r", "v", false},
        {"a nul in the value", "X-A", std::string("v\0w", 3), false},
        {"a line break in a client default", "X-A", "v\r\nX-B: w", true},
        {"a line feed past the first eight bytes", "X-A", "0123456789\nX-B: w", false},
        {"a carriage return in the last bytes", "X-A", "0123456789abcdefgh\r", false},
        {"a nul in a long name", std::string("X-Long-Field-Name\0", 18), "v", false},
    };
    server.server().Post("/x", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{}", "application/json");
    });
    server.start();
    for (const auto& c : cases) {
        BaseOptions b;
        Options o;
        (c.onClient ? b.headers : o.headers).add(c.field, c.value);
        auto e = failureOf(loop, client(b)->post("/x", RequestData::text("t"), {}, o));
        EXPECT_EQ(e.type, VexoExceptionType::unknown) << c.name;
        EXPECT_EQ(e.message, "invalid header field") << c.name;
    }
    EXPECT_TRUE(server.requests().empty());
    // Tabs and UTF-8 are no line breaks: such a field goes out as given.
    Options o;
    const std::string value = "tab\tseparated, caf\xc3\xa9 and more than eight bytes";
    o.headers.add("X-Written", value);
    settle(loop, client()->post("/x", RequestData::text("t"), {}, o));
    EXPECT_EQ(server.last().header("X-Written"), value);
}

TEST_F(VexoTest, InterceptorStepsRunInOrder) {
    server.server().Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    server.start();
    auto c = client();
    std::vector<std::string> trace;
    for (std::string name : {"a", "b"}) {
        c->interceptors().push_back(std::make_shared<InterceptorsWrapper>(
            [&trace, name](RequestOptions o) {
                trace.push_back("req " + name);
                o.headers.add("X-Trace", name);
                return makeReadyFuture(RequestStep::next(std::move(o)));
            },
            [&trace, name](Response r) {
                trace.push_back("res " + name);
                return makeReadyFuture(ResponseStep::next(std::move(r)));
            }));
    }
    settle(loop, c->get("/ok"));
    EXPECT_EQ(trace, (std::vector<std::string>{"req a", "req b", "res a", "res b"}));
    auto seen = server.last();
    auto range = seen.headers.equal_range("X-Trace");
    std::vector<std::string> values;
    for (auto it = range.first; it != range.second; ++it) values.push_back(it->second);
    EXPECT_EQ(values, (std::vector<std::string>{"a", "b"}));
}

namespace {
// A step that answers in place when told to, and records which way it went.
class InPlaceStep : public Interceptor {
public:
    InPlaceStep(std::string name, std::vector<std::string>& trace, bool inPlace, bool throws = false)
        : name_(std::move(name)), trace_(trace), inPlace_(inPlace), throws_(throws) {}
    bool passRequest(RequestOptions& o) override {
        if (throws_) throw std::runtime_error("step broke");
        if (!inPlace_) return false;
        trace_.push_back("pass req " + name_);
        o.headers.add("X-Trace", name_);
        return true;
    }
    Future<RequestStep> onRequest(RequestOptions o) override {
        // Whatever passRequest declined arrives untouched.
        trace_.push_back("req " + name_ + (o.headers.has("X-Trace") ? " seen" : ""));
        o.headers.add("X-Trace", name_);
        return makeReadyFuture(RequestStep::next(std::move(o)));
    }
    bool passResponse(Response& r) override {
        if (!inPlace_) return false;
        trace_.push_back("pass res " + name_);
        r.extra["by"] = name_;
        return true;
    }
    Future<ResponseStep> onResponse(Response r) override {
        trace_.push_back("res " + name_);
        r.extra["by"] = name_;
        return makeReadyFuture(ResponseStep::next(std::move(r)));
    }
    Future<ErrorStep> onError(VexoException e) override {
        trace_.push_back("err " + name_ + ": " + e.message);
        return makeReadyFuture(ErrorStep::next(std::move(e)));
    }

private:
    std::string name_;
    std::vector<std::string>& trace_;
    bool inPlace_;
    bool throws_;
};
}  // namespace

// Steps answered in place and steps answered through their futures run in
// the chain's one order, each seeing what the ones before it did; a step
// that throws while answering in place fails the request like any other.
TEST_F(VexoTest, StepsAnsweredInPlaceKeepTheChainsOrder) {
    server.server().Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    server.start();
    struct Case {
        const char* name;
        std::vector<bool> inPlace;
        std::vector<std::string> trace;
        std::vector<std::string> sent;
        std::string lastBy;
    };
    const std::vector<Case> cases = {
        {"in place, then through the future", {true, false},
         {"pass req a", "req b seen", "pass res a", "res b"}, {"a", "b"}, "b"},
        {"through the future, then in place", {false, true},
         {"req a", "pass req b", "res a", "pass res b"}, {"a", "b"}, "b"},
        {"all in place", {true, true}, {"pass req a", "pass req b", "pass res a", "pass res b"}, {"a", "b"}, "b"},
    };
    for (const auto& c : cases) {
        auto client = this->client();
        std::vector<std::string> trace;
        const char* names[] = {"a", "b"};
        for (std::size_t i = 0; i < c.inPlace.size(); ++i)
            client->interceptors().push_back(std::make_shared<InPlaceStep>(names[i], trace, c.inPlace[i]));
        Response r = settle(loop, client->get("/ok"));
        EXPECT_EQ(trace, c.trace) << c.name;
        EXPECT_EQ(extraString(r.extra, "by"), c.lastBy) << c.name;
        auto seen = server.last();
        auto range = seen.headers.equal_range("X-Trace");
        std::vector<std::string> values;
        for (auto it = range.first; it != range.second; ++it) values.push_back(it->second);
        EXPECT_EQ(values, c.sent) << c.name;
    }

    const std::size_t sentBefore = server.requests().size();
    auto client = this->client();
    std::vector<std::string> trace;
    client->interceptors().push_back(std::make_shared<InPlaceStep>("a", trace, true));
    client->interceptors().push_back(std::make_shared<InPlaceStep>("b", trace, true, true));
    auto e = failureOf(loop, client->get("/ok"));
    EXPECT_EQ(e.message, "request step failed");
    EXPECT_EQ(trace, (std::vector<std::string>{"pass req a", "err a: request step failed", "err b: request step failed"}));
    EXPECT_EQ(server.requests().size(), sentBefore);
}

TEST_F(VexoTest, RequestStepCanAnswerWithASyntheticResponse) {
    server.start();
    auto c = client();
    int responseSteps = 0;
    c->interceptors().push_back(std::make_shared<InterceptorsWrapper>(
        [](RequestOptions o) {
            Response r;
            r.requestOptions = o;
            r.statusCode = 200;
            r.statusMessage = "OK";
            r.data = ResponseData::fromJson(json{{"cached", true}});
            bool follow = o.path == "/follow";
            return makeReadyFuture(RequestStep::resolve(std::move(r), follow));
        },
        [&](Response r) {
            ++responseSteps;
            return makeReadyFuture(ResponseStep::next(std::move(r)));
        }));
    Response r = settle(loop, c->get("/direct"));
    EXPECT_EQ((*r.data.json())["cached"], true);
    EXPECT_EQ(responseSteps, 0);
    settle(loop, c->get("/follow"));
    EXPECT_EQ(responseSteps, 1);
    EXPECT_TRUE(server.requests().empty());
}

// Steps that answer at once are taken without waiting, but never an answer
// someone else can still read: one answered step handed to every request.
TEST_F(VexoTest, AnAnsweredStepSharedByEveryRequestAnswersEachOfThem) {
    server.start();
    auto c = client();
    Response canned;
    canned.statusCode = 200;
    canned.data = ResponseData::fromJson(json{{"canned", true}});
    auto shared = makeReadyFuture(RequestStep::resolve(canned, true));
    int responseSteps = 0;
    c->interceptors().push_back(std::make_shared<InterceptorsWrapper>(
        [shared](RequestOptions) { return shared; },
        [&responseSteps](Response r) {
            ++responseSteps;
            return makeReadyFuture(ResponseStep::next(std::move(r)));
        }));
    for (int i = 0; i < 3; ++i) {
        Response r = settle(loop, c->get("/ok"));
        ASSERT_NE(r.data.json(), nullptr) << "request " << i;
        EXPECT_EQ((*r.data.json())["canned"], true) << "request " << i;
        EXPECT_EQ(r.statusCode, 200) << "request " << i;
    }
    EXPECT_EQ(responseSteps, 3);
    EXPECT_TRUE(server.requests().empty());
}

// Steps that answer at once still see the request in order, and the caller
// still learns the answer only on a later turn, never inside its own call.
TEST_F(VexoTest, AnAnswerFromStepsThatAnswerAtOnceReachesTheCallerOnALaterTurn) {
    server.start();
    auto c = client();
    std::vector<std::string> trace;
    c->interceptors().push_back(std::make_shared<InterceptorsWrapper>([&trace](RequestOptions o) {
        trace.push_back("first " + o.path);
        o.headers.set("X-Seen", "1");
        return makeReadyFuture(RequestStep::next(std::move(o)));
    }));
    c->interceptors().push_back(std::make_shared<InterceptorsWrapper>([&trace](RequestOptions o) {
        trace.push_back("second " + o.headers.value("X-Seen").value_or("-"));
        Response r;
        r.requestOptions = o;
        r.statusCode = 204;
        return makeReadyFuture(RequestStep::resolve(std::move(r)));
    }));
    auto f = c->get("/direct");
    EXPECT_FALSE(f.isReady());
    Response r = settle(loop, f);
    EXPECT_EQ(r.statusCode, 204);
    EXPECT_EQ(r.requestOptions.headers.value("X-Seen"), "1");
    EXPECT_EQ(trace, (std::vector<std::string>{"first /direct", "second 1"}));
}

TEST_F(VexoTest, RejectsFromStepsReachTheCallerOrTheErrorSteps) {
    server.server().Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    server.start();
    auto c = client();
    int errorSteps = 0;
    c->interceptors().push_back(std::make_shared<InterceptorsWrapper>(
        [](RequestOptions o) {
            if (o.path == "/refuse")
                return makeReadyFuture(RequestStep::reject(
                    VexoException::connectionError(o, nullptr, "refused here"), extraBool(o.extra, "follow").value_or(false)));
            return makeReadyFuture(RequestStep::next(std::move(o)));
        },
        [](Response r) {
            return makeReadyFuture(ResponseStep::reject(VexoException::badResponse(r.requestOptions, r), true));
        },
        [&](VexoException e) {
            ++errorSteps;
            return makeReadyFuture(ErrorStep::next(std::move(e)));
        }));
    auto e1 = failureOf(loop, c->get("/refuse"));
    EXPECT_EQ(e1.type, VexoExceptionType::connectionError);
    EXPECT_EQ(errorSteps, 0);
    Options follow;
    follow.extra["follow"] = true;
    failureOf(loop, c->get("/refuse", {}, follow));
    EXPECT_EQ(errorSteps, 1);
    auto e3 = failureOf(loop, c->get("/ok"));
    EXPECT_EQ(e3.type, VexoExceptionType::badResponse);
    EXPECT_EQ(errorSteps, 2);
}

// An error step that sends the request again through the whole chain, with
// an extra that counts the attempts and survives each retry.
TEST_F(VexoTest, ErrorStepRetriesThroughTheWholeChainKeepingExtras) {
    std::atomic<int> hits{0};
    server.server().Get("/flaky", [&](const httplib::Request&, httplib::Response& res) {
        if (++hits < 3) {
            res.status = 503;
            return;
        }
        res.set_content(R"({"ok":true})", "application/json");
    });
    server.start();
    auto c = client();
    std::weak_ptr<Vexo> weak = c;
    int requestSteps = 0;
    c->interceptors().push_back(std::make_shared<InterceptorsWrapper>(
        [&](RequestOptions o) {
            ++requestSteps;
            return makeReadyFuture(RequestStep::next(std::move(o)));
        },
        nullptr,
        [weak](VexoException e) -> Future<ErrorStep> {
            auto attempt = extraInt(e.requestOptions.extra, "attempt").value_or(0);
            auto client = weak.lock();
            if (!client || attempt >= 5) co_return ErrorStep::next(std::move(e));
            RequestOptions again = e.requestOptions;
            again.extra["attempt"] = attempt + 1;
            try {
                Response r = co_await client->fetch(again);
                co_return ErrorStep::resolve(std::move(r));
            } catch (const VexoException& inner) {
                co_return ErrorStep::next(inner);
            }
        }));
    Response r = settle(loop, c->get("/flaky"));
    EXPECT_EQ((*r.data.json())["ok"], true);
    EXPECT_EQ(extraInt(r.requestOptions.extra, "attempt"), 2);
    EXPECT_EQ(hits.load(), 3);
    EXPECT_EQ(requestSteps, 3);
}

// The chain a request runs through is the list as it was when it was sent:
// a step added, removed or replaced shows in the next request, never in one
// already on its way.
TEST_F(VexoTest, StepsChangedBetweenRequestsTakeEffectForTheNextOnly) {
    server.server().Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    server.server().Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
        server.waitGate();
        res.set_content("{}", "application/json");
    });
    server.start();
    auto c = client();
    std::vector<std::string> trace;
    auto step = [&trace](std::string name) {
        return std::make_shared<InterceptorsWrapper>(
            [&trace, name](RequestOptions o) {
                trace.push_back("req " + name);
                return makeReadyFuture(RequestStep::next(std::move(o)));
            },
            [&trace, name](Response r) {
                trace.push_back("res " + name);
                return makeReadyFuture(ResponseStep::next(std::move(r)));
            });
    };
    auto run = [&](const std::string& path) {
        trace.clear();
        settle(loop, c->get(path));
        return trace;
    };
    using Trace = std::vector<std::string>;
    EXPECT_EQ(run("/ok"), Trace{});
    c->interceptors().push_back(step("a"));
    EXPECT_EQ(run("/ok"), (Trace{"req a", "res a"}));
    c->interceptors().push_back(step("b"));
    EXPECT_EQ(run("/ok"), (Trace{"req a", "req b", "res a", "res b"}));
    c->interceptors().erase(c->interceptors().begin());
    EXPECT_EQ(run("/ok"), (Trace{"req b", "res b"}));
    c->interceptors()[0] = step("c");
    EXPECT_EQ(run("/ok"), (Trace{"req c", "res c"}));

    // Changed while a request is on its way: that request keeps its steps.
    trace.clear();
    auto inFlight = c->get("/slow");
    c->interceptors().push_back(step("late"));
    c->interceptors().erase(c->interceptors().begin());
    loop.post([this] { server.openGate(); });
    settle(loop, inFlight);
    EXPECT_EQ(trace, (Trace{"req c", "res c"}));
    EXPECT_EQ(run("/ok"), (Trace{"req late", "res late"}));
}

// A cancellation answers with the request as it was sent, whether it comes
// while the request is on the wire or while a response step holds its answer.
TEST_F(VexoTest, ACancellationCarriesTheRequestAsSentAtEveryStage) {
    server.server().Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
        server.waitGate();
        res.set_content("{}", "application/json");
    });
    server.server().Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    server.start();
    struct Case {
        const char* path;
        bool responseStepWaits;
    };
    for (const Case& k : {Case{"/slow", false}, Case{"/ok", true}}) {
        SCOPED_TRACE(k.path);
        auto c = client();
        CancelToken token;
        std::optional<Promise<ResponseStep>> held;
        c->interceptors().push_back(std::make_shared<InterceptorsWrapper>(
            [](RequestOptions o) {
                o.headers.set("X-Stage", "sent");
                o.extra["mark"] = std::string("m");
                return makeReadyFuture(RequestStep::next(std::move(o)));
            },
            [&](Response r) -> Future<ResponseStep> {
                if (!k.responseStepWaits) return makeReadyFuture(ResponseStep::next(std::move(r)));
                // Holds the answer and never gives it back; the cancellation ends the wait.
                held.emplace();
                loop.post([token]() mutable { token.cancel("left"); });
                return held->future();
            }));
        auto f = c->get(k.path, {}, {}, token);
        if (!k.responseStepWaits) loop.post([token]() mutable { token.cancel("left"); });
        auto e = failureOf(loop, f);
        EXPECT_EQ(e.type, VexoExceptionType::cancel);
        EXPECT_EQ(e.cancelReason(), "left");
        EXPECT_EQ(e.requestOptions.path, k.path);
        EXPECT_EQ(e.requestOptions.headers.value("X-Stage"), "sent");
        EXPECT_EQ(extraString(e.requestOptions.extra, "mark"), "m");
        EXPECT_EQ(k.responseStepWaits, held.has_value());
    }
}

TEST_F(VexoTest, CloseCancelsTransfersInFlight) {
    server.server().Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
        server.waitGate();
        res.set_content("{}", "application/json");
    });
    server.start();
    auto c = client();
    auto f = c->get("/slow");
    loop.post([c] { c->close("shutting down"); });
    auto e = failureOf(loop, f);
    EXPECT_EQ(e.type, VexoExceptionType::cancel);
    EXPECT_EQ(e.cancelReason(), "shutting down");
}

TEST_F(VexoTest, DroppingAClientStopsItsTransfers) {
    server.server().Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
        server.waitGate();
        res.set_content("{}", "application/json");
    });
    server.start();
    auto c = client();
    auto f = c->get("/slow");
    loop.post([&c] { c.reset(); });
    // Returns at once: no transfer is left outstanding, and the caller is
    // answered instead of waiting for ever.
    auto e = failureOf(loop, f);
    EXPECT_EQ(e.type, VexoExceptionType::cancel);
    EXPECT_EQ(e.cancelReason(), "client closed");
}

// A session's token lives on while its requests come and go: each one's
// listener goes with it however it ended, so a later cancel reaches none.
TEST_F(VexoTest, ALongLivedTokenKeepsNoListenerOfRequestsThatEnded) {
    server.server().Get("/ok", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{}", "application/json");
    });
    server.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("{}", "application/json");
    });
    server.server().Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
        server.waitGate();
        res.set_content("{}", "application/json");
    });
    server.start();
    CancelToken session;
    auto c = client();
    EXPECT_EQ(settle(loop, c->get("/ok", {}, {}, session)).statusCode, 200);
    EXPECT_EQ(failureOf(loop, c->get("/missing", {}, {}, session)).type, VexoExceptionType::badResponse);
    {
        // The joined token's own listener on the session goes with its last
        // copy, which the failure holds with the request as sent.
        CancelToken own;
        auto f = c->get("/slow", {}, {}, CancelToken::joined(own, session));
        loop.post([own]() mutable { own.cancel("left the page"); });
        EXPECT_EQ(failureOf(loop, f).cancelReason(), "left the page");
    }
    // Dropped with a request on its way.
    auto g = c->get("/slow", {}, {}, session);
    loop.post([&c] { c.reset(); });
    EXPECT_EQ(failureOf(loop, g).cancelReason(), "client closed");
    server.openGate();
    EXPECT_EQ(session.listenerCount(), 0u);
    session.cancel("signed out");
    loop.runUntilIdle();
    EXPECT_EQ(failureOf(loop, g).cancelReason(), "client closed");
}

TEST_F(VexoTest, CancellingTheSubscriptionOfAStreamedAnswerStopsItsTransfer) {
    // Shared with the handler, which may reach its wait only after the test
    // body has let it go and returned.
    struct Gate {
        std::mutex m;
        std::condition_variable cv;
        bool released = false;
        std::atomic<bool> servedOn{false};
    };
    auto gate = std::make_shared<Gate>();
    server.server().Get("/events", [gate](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/event-stream", [gate](size_t offset, httplib::DataSink& sink) {
            if (offset == 0) {
                sink.write("first\n", 6);
                return true;
            }
            std::unique_lock<std::mutex> lock(gate->m);
            gate->cv.wait_for(lock, std::chrono::seconds(5), [&] { return gate->released; });
            gate->servedOn = true;
            sink.done();
            return true;
        });
    });
    server.start();
    auto c = client();
    Options o;
    o.responseType = ResponseType::stream;
    std::string got;
    StreamSubscription sub;
    // Listens as soon as the head arrives, while the transfer is in flight.
    auto listened = c->get("/events", {}, o).then([&](const Response& r) {
        sub = r.data.stream()->listen([&](const std::string& s) {
            got += s;
            sub.cancel();
        });
    });
    // Waits for transfers in flight: it returns before the server would go
    // on only when the cancel stopped the wire.
    loop.runUntilIdle();
    ASSERT_TRUE(listened.isReady());
    EXPECT_EQ(got, "first\n");
    EXPECT_FALSE(gate->servedOn.load());
    {
        std::lock_guard<std::mutex> lock(gate->m);
        gate->released = true;
    }
    gate->cv.notify_all();
}

TEST_F(VexoTest, AnEmptyCallHeaderRemovesTheDefaultAndABodylessPostGetsNoContentType) {
    server.server().Post("/x", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    server.server().Put("/x", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    server.start();
    BaseOptions b;
    b.headers.set("X-Default", "on");
    auto c = client(b);
    Options o;
    o.headers.set("X-Default", "");
    settle(loop, c->post("/x", {}, {}, o));
    EXPECT_FALSE(server.last().hasHeader("X-Default"));
    EXPECT_FALSE(server.last().hasHeader("Content-Type"));
    settle(loop, c->put("/x"));
    EXPECT_EQ(server.last().header("X-Default"), "on");
    EXPECT_FALSE(server.last().hasHeader("Content-Type"));
    // A type the caller chose still goes out.
    Options typed;
    typed.contentType = "application/json";
    settle(loop, c->post("/x", {}, {}, typed));
    EXPECT_EQ(server.last().header("Content-Type"), "application/json");
}

// TLS: a self-signed server certificate is refused unless it is a trusted root.
class VexoTlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        certPath = tempPath("cert.pem");
        keyPath = tempPath("key.pem");
        std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -keyout " + keyPath + " -out " + certPath +
                          " -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    static inline std::string certPath, keyPath;
    TestEventLoop loop;
};

TEST_F(VexoTlsTest, SelfSignedCertificateIsABadCertificate) {
    LoopbackServer tls(std::make_unique<httplib::SSLServer>(certPath.c_str(), keyPath.c_str()));
    tls.server().Get("/x", [](const httplib::Request&, httplib::Response& res) { res.set_content("{\"tls\":1}", "application/json"); });
    tls.start();
    BaseOptions plain;
    plain.baseUrl = tls.url("", "https");
    auto c = Vexo::create(plain);
    auto e = failureOf(loop, c->get("/x"));
    EXPECT_EQ(e.type, VexoExceptionType::badCertificate);

    BaseOptions trusted;
    trusted.baseUrl = tls.url("", "https");
    trusted.trustedRootsFile = certPath;
    auto c2 = Vexo::create(trusted);
    Response r = settle(loop, c2->get("/x"));
    EXPECT_EQ((*r.data.json())["tls"], 1);
}

// A marker set before awaiting an answer that comes from the transfer thread
// is still set when the coroutine goes on.
TEST_F(VexoTest, CallContextSetBeforeAnAwaitIsCurrentAfterTheAnswer) {
    server.server().Get("/ping", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"ok":true})", "application/json");
    });
    server.start();
    auto c = client();
    std::optional<std::string> after;
    auto run = [](std::shared_ptr<Vexo> vexo, std::optional<std::string>* seen) -> Future<void> {
        auto pending = vexo->get("/ping");
        Response r = co_await std::move(pending);
        (void)r;
        *seen = CallContext::current().get("marker");
    };
    Future<void> done;
    {
        CallContext::Scope scope(CallContext::current().with("marker", "shadow"));
        done = run(c, &after);
    }
    EXPECT_FALSE(CallContext::current().has("marker"));
    loop.runUntilIdle();
    ASSERT_TRUE(done.isReady());
    EXPECT_FALSE(done.hasError());
    EXPECT_EQ(after, std::optional<std::string>("shadow"));
}

// One after another on one client, so the wire's kept handles serve each:
// nothing of a request (its method, body, header, no-body flag, redirect
// choice, custom method) carries over to the next.
TEST_F(VexoTest, EachRequestInTurnIsSentAsItsOwnAlone) {
    server.server().Post("/a", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"a":1})", "application/json");
    });
    server.server().Get("/a", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"get":1})", "application/json");
    });
    server.server().Get("/moved", [](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "/a");
    });
    server.server().Delete("/a", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    server.start();
    auto c = client();
    Options tagged;
    tagged.headers.set("X-Only-Once", "yes");
    auto posted = c->post("/a", RequestData::text("the body"), {}, tagged);
    loop.runUntilIdle();
    ASSERT_TRUE(posted.hasValue());
    Options follow;
    follow.followRedirects = true;
    auto followed = c->get("/moved", {}, follow);
    loop.runUntilIdle();
    ASSERT_TRUE(followed.hasValue());
    EXPECT_EQ((*followed.get().data.json())["get"], 1);
    auto head = c->request("HEAD", "/a");
    loop.runUntilIdle();
    ASSERT_TRUE(head.hasValue());
    auto plainMoved = failureOf(loop, c->get("/moved"));
    ASSERT_TRUE(plainMoved.response);
    EXPECT_EQ(plainMoved.response->statusCode, 302);
    auto deleted = c->del("/a");
    loop.runUntilIdle();
    ASSERT_TRUE(deleted.hasValue());
    auto got = c->get("/a");
    loop.runUntilIdle();
    ASSERT_TRUE(got.hasValue());
    EXPECT_EQ((*got.get().data.json())["get"], 1);
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, "the body");
    EXPECT_EQ(seen[0].header("X-Only-Once"), "yes");
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_FALSE(seen[i].hasHeader("X-Only-Once")) << i;
        EXPECT_TRUE(seen[i].body.empty()) << i;
    }
    EXPECT_EQ(seen[1].method, "GET");
    EXPECT_EQ(seen[2].path, "/a");
    EXPECT_EQ(seen[3].method, "HEAD");
    EXPECT_EQ(seen[4].path, "/moved");
    EXPECT_EQ(seen[5].method, "DELETE");
    EXPECT_EQ(seen[6].method, "GET");
}

// GETs one after another reuse a kept handle as it was set up: each still
// sends its own header fields and keeps its own choice on redirects.
TEST_F(VexoTest, GetsInTurnEachSendTheirOwnFieldsAndRedirectChoice) {
    server.server().Get("/a", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"get":1})", "application/json");
    });
    server.server().Get("/moved", [](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "/a");
    });
    server.start();
    auto c = client();
    struct Step {
        const char* path;
        const char* tag;  // nullptr: no X-Tag field
        bool follow;
        int status;
    };
    const std::vector<Step> steps = {
        {"/a", "one", false, 200},    {"/a", "two", false, 200},    {"/a", "two", false, 200},
        {"/a", nullptr, false, 200},  {"/moved", "one", true, 200}, {"/moved", "one", false, 302},
        {"/moved", nullptr, true, 200}, {"/a", "three", false, 200},
    };
    for (const Step& step : steps) {
        Options o;
        if (step.tag) o.headers.set("X-Tag", step.tag);
        o.followRedirects = step.follow;
        auto sent = c->get(step.path, {}, o);
        loop.runUntilIdle();
        ASSERT_TRUE(sent.isReady()) << step.path;
        if (step.status == 200) {
            ASSERT_TRUE(sent.hasValue()) << step.path;
            EXPECT_EQ((*sent.get().data.json())["get"], 1) << step.path;
        } else {
            auto failed = failureOf(loop, std::move(sent));
            ASSERT_TRUE(failed.response) << step.path;
            EXPECT_EQ(failed.response->statusCode, step.status) << step.path;
        }
    }
    const auto seen = server.requests();
    std::size_t at = 0;
    for (const Step& step : steps) {
        for (int hop = 0; hop < (step.follow ? 2 : 1); ++hop, ++at) {
            ASSERT_LT(at, seen.size());
            EXPECT_EQ(seen[at].method, "GET") << at;
            if (step.tag)
                EXPECT_EQ(seen[at].header("X-Tag"), step.tag) << at;
            else
                EXPECT_FALSE(seen[at].hasHeader("X-Tag")) << at;
        }
    }
    EXPECT_EQ(at, seen.size());
}

// A large JSON answer is parsed away from the loop and still reaches the
// caller whole; a small one and a large text answer beside it too.
TEST_F(VexoTest, LargeAndSmallAnswersArriveDecodedTogether) {
    json big = json::array();
    for (int i = 0; i < 4000; ++i) big.push_back(json{{"id", "item-" + std::to_string(i)}, {"n", i}});
    const std::string bigText = big.dump();
    ASSERT_GT(bigText.size(), 100000u);
    server.server().Get("/big", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(bigText, "application/json");
    });
    server.server().Get("/small", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"ok":true})", "application/json");
    });
    server.server().Get("/text", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(bigText, "text/plain");
    });
    server.start();
    auto c = client();
    auto large = c->get("/big");
    auto small = c->get("/small");
    Options asText;
    asText.responseType = ResponseType::text;
    auto text = c->get("/text", {}, asText);
    loop.runUntilIdle();
    ASSERT_TRUE(large.hasValue());
    ASSERT_TRUE(small.hasValue());
    ASSERT_TRUE(text.hasValue());
    ASSERT_TRUE(large.get().data.json());
    EXPECT_EQ(*large.get().data.json(), big);
    EXPECT_EQ((*small.get().data.json())["ok"], true);
    EXPECT_EQ(large.get().statusCode, 200);
    EXPECT_EQ(large.get().headers.value("Content-Type").value_or(""), "application/json");
    ASSERT_TRUE(text.get().data.text());
    EXPECT_EQ(*text.get().data.text(), bigText);
}

// Cancelled once the server has answered, while the large answer is read or
// parsed away from the loop: the caller hears of the cancellation only.
TEST_F(VexoTest, CancellingALargeAnswerOnItsWayEndsWithTheCancellation) {
    json big = json::array();
    for (int i = 0; i < 20000; ++i) big.push_back(json{{"id", "item-" + std::to_string(i)}});
    const std::string bigText = big.dump();
    server.server().Get("/big", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(bigText, "application/json");
    });
    server.start();
    auto c = client();
    CancelToken token;
    auto f = c->get("/big", {}, {}, token);
    // Once every byte is read the transfer ends on the loop; cancel then.
    ASSERT_TRUE(loop.runUntil([&] { return server.count("/big") >= 1; }));
    loop.post([token]() mutable { token.cancel("left the page"); });
    auto e = failureOf(loop, f);
    EXPECT_EQ(e.type, VexoExceptionType::cancel);
    EXPECT_EQ(e.cancelReason(), "left the page");
}

// The production loop: the wire runs on the loop's own descriptor watches
// and timers, and several answers in flight at once each reach their caller.
// The loop's wire keeps watching a kept connection's socket between
// requests: requests in turn share the connection, and one the server drops
// while it is idle neither keeps the loop busy nor fails the next request.
TEST_F(VexoTest, RequestsInTurnShareAKeptConnectionAndOutliveItsLoss) {
    server.server().set_keep_alive_max_count(100);
    server.server().Get("/n", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"ok":true})", "application/json");
    });
    server.start();
    auto kept = client();
    std::vector<int> ports;
    for (int i = 0; i < 3; ++i) {
        // The last one closes it: a stopped server would wait on it.
        Options last;
        if (i == 2) last.headers.set("Connection", "close");
        Response r = settle(loop, kept->get("/n", {}, last));
        EXPECT_EQ(r.statusCode, 200) << i;
        ports.push_back(r.connection.localPort);
    }
    EXPECT_EQ(ports, std::vector<int>(3, ports.front()));

    RawRecorder dropping(/*claimKeepAlive=*/true);
    BaseOptions o;
    o.baseUrl = dropping.url();
    auto lost = client(o);
    for (int i = 0; i < 3; ++i) {
        auto f = lost->get("/n");
        loop.runUntilIdle();
        ASSERT_TRUE(f.isReady()) << i;
        EXPECT_FALSE(f.hasError()) << i;
        // Its end reaches the loop while nothing waits on the socket.
        loop.runUntilIdle();
    }
    EXPECT_EQ(dropping.requests().size(), 3u);
}

TEST_F(VexoTest, RequestsOnTheGLibLoopAreAnsweredThroughItsOwnWatches) {
    server.server().Get("/ping", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(R"({"n":)" + req.get_param_value("n") + "}", "application/json");
    });
    server.start();
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    {
        GLibEventLoop glibLoop;
        auto c = client();
        std::vector<int> answers;
        std::vector<Future<void>> pending;
        for (int n = 0; n < 3; ++n) {
            pending.push_back(c->get("/ping?n=" + std::to_string(n)).then([&](Response r) {
                answers.push_back((*r.data.json())["n"].get<int>());
                if (answers.size() == 3) glibLoop.quit();
            }));
        }
        auto guard = glibLoop.postDelayed(std::chrono::seconds(20), [&] { glibLoop.quit(); });
        glibLoop.run();
        guard.cancel();
        std::sort(answers.begin(), answers.end());
        EXPECT_EQ(answers, (std::vector<int>{0, 1, 2}));
        for (auto& p : pending) EXPECT_FALSE(p.hasError());
    }
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}
