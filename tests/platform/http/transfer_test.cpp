// Uploads to a storage host on its own bare client, downloads to files,
// byte caps and redirects shown instead of followed, against real loopback
// servers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/async/test_event_loop.h"
#include "platform/http/storage_upload_vexo.h"
#include "platform/http/vexo.h"
#include "tests/platform/http/loopback_server.h"
#include "tests/platform/http/test_tls.h"
#include "tests/platform/http/vexo_failures.h"

using namespace platform;
using testing_http::LoopbackServer;
using testing_http::TestCertificate;
using testing_http::failureOf;
using testing_http::vexoOf;
namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed afterwards.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/quorvane_dl_XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
        return names;
    }

private:
    std::string path_;
};

std::string whyNot(const Future<Response>& f) {
    if (!f.hasError()) return f.isReady() ? "ok" : "pending";
    try {
        f.get();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "?";
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// The storage host is a TLS server with a certificate for "storage.test",
// reached on loopback through the host mapping.
class StorageUploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(cert.ok());
        storage = std::make_unique<LoopbackServer>(
            std::make_unique<httplib::SSLServer>(cert.certPath().c_str(), cert.keyPath().c_str()));
    }
    // Kept for the test: a dropped client stops its transfers.
    std::shared_ptr<Vexo> uploader() {
        if (!uploader_) {
            StorageUploadOptions o;
            o.hostMappings = {"storage.test:" + std::to_string(storage->port()) + ":127.0.0.1"};
            o.trustedRootsFile = cert.certPath();
            uploader_ = createStorageUploadVexo(o);
        }
        return uploader_;
    }
    std::shared_ptr<Vexo> uploader_;
    std::string signedUrl(const std::string& path) const {
        return "https://storage.test:" + std::to_string(storage->port()) + path +
               "?X-Goog-Signature=abc&X-Goog-Date=20260101T000000Z";
    }

    TestCertificate cert{"storage.test"};
    std::unique_ptr<LoopbackServer> storage;
    TestEventLoop loop;
};

TEST_F(StorageUploadTest, PutsBytesWithOnlyTheCallersHeaders) {
    storage->server().Put("/bucket/p1.jpg", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("stored", "text/plain");
    });
    storage->start();
    auto client = uploader();
    // The app's API client would carry these; the storage client never does.
    Options o;
    o.headers.set("Content-Type", "image/jpeg");
    o.headers.set("x-goog-meta-owner", "5");
    std::vector<std::int64_t> progress;
    std::string bytes(300 * 1024, 'j');
    auto f = client->put(signedUrl("/bucket/p1.jpg"), RequestData::bytes({bytes.begin(), bytes.end()}), {}, o, {},
                         [&](std::int64_t sent, std::int64_t) { progress.push_back(sent); });
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasValue()) << (f.hasError() ? "failed" : "pending");
    EXPECT_EQ(*f.get().data.text(), "stored");
    auto seen = storage->last();
    EXPECT_EQ(seen.body.size(), bytes.size());
    EXPECT_FALSE(seen.hasHeader("Authorization"));
    EXPECT_FALSE(seen.hasHeader("X-Client-Id"));
    EXPECT_FALSE(seen.hasHeader("X-Quorvane-App-Version"));
    EXPECT_FALSE(seen.hasHeader("Accept"));
    EXPECT_FALSE(seen.hasHeader("Accept-Encoding"));
    EXPECT_EQ(seen.header("Content-Type"), "image/jpeg");
    EXPECT_EQ(seen.header("x-goog-meta-owner"), "5");
    EXPECT_EQ(seen.header("Content-Length"), std::to_string(bytes.size()));
    EXPECT_EQ(seen.params.count("X-Goog-Signature"), 1u);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), static_cast<std::int64_t>(bytes.size()));
}

// libcurl reports every buffer it sends; while the loop is busy those
// reports wait there as one event that carries the latest figures.
TEST_F(StorageUploadTest, ProgressThatPilesUpWhileTheLoopIsBusyArrivesAsOneLatestFigure) {
    std::promise<void> stored;
    std::future<void> allStored = stored.get_future();
    storage->server().Put("/bucket/big.jpg", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 200;
        stored.set_value();
    });
    storage->start();
    std::vector<std::int64_t> progress;
    bool waited = false;
    const std::string bytes(8 << 20, 'p');
    auto f = uploader()->put(signedUrl("/bucket/big.jpg"), RequestData::bytes({bytes.begin(), bytes.end()}), {},
                             Options{}, {}, [&](std::int64_t sent, std::int64_t) {
                                 progress.push_back(sent);
                                 // The loop is held up until storage has every byte.
                                 if (!waited) waited = allStored.wait_for(std::chrono::seconds(20)) ==
                                                       std::future_status::ready;
                             });
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasValue()) << whyNot(f);
    ASSERT_TRUE(waited);
    ASSERT_FALSE(progress.empty());
    EXPECT_LE(progress.size(), 3u) << "a progress event per buffer reached the loop";
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), static_cast<std::int64_t>(bytes.size()));
}

TEST_F(StorageUploadTest, SharedBytesGoWholeWithoutACopyAndStayTheCallers) {
    storage->server().Put("/b/shared", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    storage->start();
    std::vector<std::uint8_t> content(200 * 1024);
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i * 7);
    auto kept = std::make_shared<const std::vector<std::uint8_t>>(content);
    const RequestData data = RequestData::bytes(kept);
    EXPECT_EQ(data.kind(), RequestData::Kind::bytes);
    EXPECT_EQ(data.sharedBytes(), kept) << "the same bytes, not a copy";
    auto f = uploader()->put(signedUrl("/b/shared"), data);
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasValue()) << whyNot(f);
    EXPECT_EQ(storage->last().body, std::string(content.begin(), content.end()));
    EXPECT_EQ(*kept, content);
    // No bytes at all is an empty body, not no body.
    EXPECT_EQ(RequestData::bytes(std::shared_ptr<const std::vector<std::uint8_t>>()).kind(), RequestData::Kind::bytes);
}

// libcurl asks a server to confirm bodies over 1 MB with "Expect:
// 100-continue" and waits for the answer before sending; a photo's PUT
// sends its bytes at once.
TEST_F(StorageUploadTest, ALargeBodyGoesWithoutWaitingForAContinue) {
    storage->server().Put("/b/large", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    storage->start();
    const std::vector<std::uint8_t> content(3 << 20, 0x5a);
    auto f = uploader()->put(signedUrl("/b/large"), RequestData::bytes(content));
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasValue()) << whyNot(f);
    auto seen = storage->last();
    EXPECT_FALSE(seen.hasHeader("Expect")) << seen.header("Expect");
    EXPECT_EQ(seen.body.size(), content.size());
}

TEST_F(StorageUploadTest, WithoutAContentTypeNoneIsSent) {
    storage->server().Put("/b/doc", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    storage->start();
    auto f = uploader()->put(signedUrl("/b/doc"), RequestData::bytes({1, 2, 3}));
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasValue()) << whyNot(f);
    auto seen = storage->last();
    EXPECT_FALSE(seen.hasHeader("Content-Type"));
    EXPECT_EQ(seen.body, std::string("\x01\x02\x03", 3));
}

TEST_F(StorageUploadTest, PutsAFileWithItsKnownLength) {
    TempDir dir;
    std::string path = dir.file("scan.pdf");
    std::string content(200 * 1024 + 7, 'p');
    std::ofstream(path, std::ios::binary) << content;
    storage->server().Put("/b/scan.pdf", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    storage->start();
    Options o;
    o.headers.set("Content-Type", "application/pdf");
    auto f = uploader()->put(signedUrl("/b/scan.pdf"), RequestData::file(FileBody{path}), {}, o);
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasValue()) << whyNot(f);
    auto seen = storage->last();
    EXPECT_EQ(seen.header("Content-Length"), std::to_string(content.size()));
    EXPECT_FALSE(seen.hasHeader("Transfer-Encoding"));
    EXPECT_EQ(seen.body, content);
}

TEST_F(StorageUploadTest, DoesNotFollowRedirectsAndRefusesPlainHttp) {
    storage->server().Put("/b/moved", [](const httplib::Request&, httplib::Response& res) {
        res.status = 307;
        res.set_header("Location", "/b/elsewhere");
    });
    storage->start();
    auto client = uploader();
    auto e = failureOf(loop, client->put(signedUrl("/b/moved"), RequestData::bytes({1})));
    EXPECT_EQ(e.type, VexoExceptionType::badResponse);
    EXPECT_EQ(e.statusCode(), 307);
    EXPECT_EQ(storage->count("/b/elsewhere"), 0u);

    LoopbackServer plain;
    plain.server().Put("/b/x", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    plain.start();
    auto refused = failureOf(loop, client->put(plain.url("/b/x"), RequestData::bytes({1})));
    EXPECT_EQ(refused.type, VexoExceptionType::unknown);
    EXPECT_TRUE(plain.requests().empty());
}

TEST_F(StorageUploadTest, StorageRefusalIsABadResponse) {
    storage->server().Put("/b/p", [](const httplib::Request&, httplib::Response& res) {
        res.status = 403;
        res.set_content("<Error><Code>AccessDenied</Code></Error>", "application/xml");
    });
    storage->start();
    auto e = failureOf(loop, uploader()->put(signedUrl("/b/p"), RequestData::bytes({1})));
    EXPECT_EQ(e.type, VexoExceptionType::badResponse);
    EXPECT_EQ(e.statusCode(), 403);
}

class DownloadTest : public ::testing::Test {
protected:
    // Kept for the test: a dropped client stops its transfers.
    std::shared_ptr<Vexo> client() {
        if (!client_) {
            BaseOptions o;
            o.baseUrl = server.url();
            client_ = Vexo::create(o);
        }
        return client_;
    }
    std::shared_ptr<Vexo> client_;
    TestEventLoop loop;
    LoopbackServer server;
    TempDir dir;
};

TEST_F(DownloadTest, WritesTheBodyToTheFileWithPrivateMode) {
    std::string content(500 * 1024, 'd');
    server.server().Get("/export.zip", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(content, "application/zip");
    });
    server.start();
    Options o;
    o.downloadPath = dir.file("export.zip");
    std::int64_t lastReceived = 0, lastTotal = 0;
    auto f = client()->get("/export.zip", {}, o, {}, [&](std::int64_t n, std::int64_t total) {
        lastReceived = n;
        lastTotal = total;
    });
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasValue()) << whyNot(f);
    EXPECT_TRUE(f.get().data.isNone());
    EXPECT_EQ(readFile(dir.file("export.zip")), content);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("export.zip").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"export.zip"});
    EXPECT_EQ(lastReceived, static_cast<std::int64_t>(content.size()));
    EXPECT_EQ(lastTotal, static_cast<std::int64_t>(content.size()));
}

TEST_F(DownloadTest, PassingTheCapFailsAndLeavesNoFile) {
    // The server's thread may still be sending when the client has given up
    // and the test body has returned, so it holds its own share of the body.
    auto content = std::make_shared<const std::string>(300 * 1024, 'c');
    server.server().Get("/sized", [content](const httplib::Request&, httplib::Response& res) {
        res.set_content(*content, "application/octet-stream");
    });
    server.server().Get("/chunked", [content](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [content](size_t offset, httplib::DataSink& sink) {
            if (offset >= content->size()) {
                sink.done();
                return true;
            }
            return sink.write(content->data() + offset, std::min<std::size_t>(16 * 1024, content->size() - offset));
        });
    });
    server.start();
    for (const char* path : {"/sized", "/chunked"}) {
        Options o;
        o.downloadPath = dir.file("out.bin");
        o.maxBodyBytes = 100 * 1024;
        auto e = failureOf(loop, client()->get(path, {}, o));
        EXPECT_EQ(e.type, VexoExceptionType::bodyTooLarge) << path;
        EXPECT_TRUE(dir.entries().empty()) << path;
    }
}

TEST_F(DownloadTest, CancelMidDownloadLeavesNoFile) {
    server.server().Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
            if (offset == 0) {
                std::string first(64 * 1024, 's');
                return sink.write(first.data(), first.size());
            }
            server.waitGate();
            sink.done();
            return true;
        });
    });
    server.start();
    CancelToken token;
    Options o;
    o.downloadPath = dir.file("partial.bin");
    auto f = client()->get("/slow", {}, o, token, [&](std::int64_t, std::int64_t) { token.cancel("member closed"); });
    auto e = failureOf(loop, f);
    EXPECT_EQ(e.type, VexoExceptionType::cancel);
    EXPECT_EQ(e.cancelReason(), "member closed");
    server.openGate();
    // The I/O thread drops the transfer after the cancel; its file goes with it.
    for (int i = 0; i < 500 && !dir.entries().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(dir.entries().empty());
}

TEST_F(DownloadTest, ARefusedStatusWritesNoFileAndKeepsTheBody) {
    server.server().Get("/gone", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content(R"({"error":"not_found"})", "application/json");
    });
    server.start();
    Options o;
    o.downloadPath = dir.file("gone.bin");
    auto e = failureOf(loop, client()->get("/gone", {}, o));
    EXPECT_EQ(e.statusCode(), 404);
    ASSERT_NE(e.response->data.json(), nullptr);
    EXPECT_EQ((*e.response->data.json())["error"], "not_found");
    EXPECT_TRUE(dir.entries().empty());
}

TEST_F(DownloadTest, CapsBodiesKeptInMemoryAndStreamed) {
    server.server().Get("/big", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(64 * 1024, 'm'), "text/plain");
    });
    server.start();
    Options o;
    o.maxBodyBytes = 1024;
    o.responseType = ResponseType::text;
    EXPECT_EQ(failureOf(loop, client()->get("/big", {}, o)).type, VexoExceptionType::bodyTooLarge);

    o.maxBodyBytes = 64 * 1024;
    auto ok = client()->get("/big", {}, o);
    loop.runUntilIdle();
    ASSERT_TRUE(ok.hasValue()) << whyNot(ok);
    EXPECT_EQ(ok.get().data.text()->size(), 64u * 1024u);

    o.maxBodyBytes = 1024;
    o.responseType = ResponseType::stream;
    auto streamed = client()->get("/big", {}, o);
    loop.runUntilIdle();
    ASSERT_TRUE(streamed.hasValue()) << whyNot(streamed);
    std::exception_ptr error;
    std::size_t got = 0;
    auto sub = streamed.get().data.stream()->listen([&](const std::string& c) { got += c.size(); },
                                                    [&](std::exception_ptr e) { error = e; });
    loop.runUntilIdle();
    EXPECT_LE(got, 1024u);
    ASSERT_TRUE(error);
    EXPECT_EQ(vexoOf(error).type, VexoExceptionType::bodyTooLarge);
}

TEST_F(DownloadTest, ARedirectCanBeSeenWithItsLocationInsteadOfFollowed) {
    server.server().Post("/follows", [](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "/follows/f1");
    });
    server.server().Get("/follows/f1", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{}", "application/json");
    });
    server.start();
    Options o;
    o.followRedirects = false;
    auto e = failureOf(loop, client()->post("/follows", nlohmann::ordered_json{{"kind", "connect"}}, {}, o));
    EXPECT_EQ(e.statusCode(), 302);
    EXPECT_EQ(e.response->headers.value("Location"), "/follows/f1");

    o.validateStatus = [](int s) { return s >= 200 && s < 400; };
    auto f = client()->post("/follows", nlohmann::ordered_json{{"kind", "connect"}}, {}, o);
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasValue()) << whyNot(f);
    EXPECT_EQ(f.get().statusCode, 302);
    EXPECT_EQ(f.get().headers.value("Location"), "/follows/f1");
    EXPECT_EQ(server.count("/follows/f1"), 0u);
}
