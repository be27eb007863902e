// The upload settings' area: what it accepts, what it answers, and its rows
// in the README.
#include "dev_server_fixture.h"
#include "devserver/upload_controls.h"
#include "platform/image/image_codec.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vips/vips.h>

#include <fstream>

namespace quorvane::devserver::testing {
namespace {

class UploadControlsTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerOptions options = testOptions(clock_);
        options.extraAreas.push_back(areaMaker<UploadControlsArea>());
        startServer(std::move(options));
    }
};

TEST_F(UploadControlsTest, RefusesValuesOfTheWrongKindAndKeepsTheSettingsInForce) {
    ASSERT_EQ(api().post("/test/uploads", {{"putDelayMs", 40}, {"captionTrigger", "Smith"}}).status, 200);
    for (const Json& bad : {Json{{"putDelayMs", -1}}, Json{{"putDelayMs", "slow"}}, Json{{"failingPuts", 2}},
                            Json{{"failingPuts", {0}}}, Json{{"failStatus", 200}}, Json{{"captionTrigger", 3}},
                            Json{{"maxUploadBytes", 1.5}}}) {
        SCOPED_TRACE(bad.dump());
        const auto answer = api().post("/test/uploads", bad);
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.body["error"], "invalid_request");
    }
    const auto now = api().get("/test/uploads");
    EXPECT_EQ(now.body["putDelayMs"], 40);
    EXPECT_EQ(now.body["captionTrigger"], "smith");
    EXPECT_EQ(now.body["putsInFlight"], 0);
    EXPECT_EQ(now.body["puts"], 0);
}

TEST_F(UploadControlsTest, ItsRoutesAreOpenAndListedInTheReadme) {
    std::ifstream in(QUORVANE_DEVSERVER_README);
    std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int found = 0;
    for (const auto& entry : server_->served()) {
        if (entry.area != "test_uploads") continue;
        ++found;
        EXPECT_EQ(entry.access, "open");
        EXPECT_NE(readme.find("| " + entry.method + " `" + entry.path), std::string::npos) << entry.path;
    }
    EXPECT_EQ(found, 2);
}

// A grey gradient as JPEG.
std::string uploadControlsJpeg(int width, int height) {
    platform::image::initImaging();
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<std::uint8_t>(i % width * 255 / width);
    VipsImage* img = vips_image_new_from_memory(grey.data(), grey.size(), width, height, 1, VIPS_FORMAT_UCHAR);
    void* buffer = nullptr;
    size_t length = 0;
    const int r = vips_jpegsave_buffer(img, &buffer, &length, "Q", 90, nullptr);
    g_object_unref(img);
    if (r != 0) return "";
    std::string out(static_cast<const char*>(buffer), length);
    g_free(buffer);
    return out;
}

// The path and query of a signed URL.
std::string targetOf(const std::string& url) { return url.substr(url.find('/', url.find("//") + 2)); }

// A storage PUT whose headers and first half of the body are sent; the
// rest goes with finish(), which answers the status.
class StalledPut {
public:
    StalledPut(int port, const std::string& target, std::string body) : body_(std::move(body)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
        sendAll("PUT " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_.substr(0, body_.size() / 2));
    }
    ~StalledPut() { ::close(fd_); }
    bool connected() const { return connected_; }
    int finish() {
        sendAll(body_.substr(body_.size() / 2));
        std::string answer;
        char chunk[4096];
        for (ssize_t n; (n = ::recv(fd_, chunk, sizeof chunk, 0)) > 0;) answer.append(chunk, static_cast<std::size_t>(n));
        return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(answer.substr(9, 3)) : 0;
    }

private:
    void sendAll(const std::string& bytes) {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }
    int fd_ = -1;
    bool connected_ = false;
    std::string body_;
};

TEST_F(UploadControlsTest, APutIsInFlightWhileItsBytesArriveAndAPhotoFinalizedMeanwhileReadsWithItsTiers) {
    const std::string bearer = api().signIn().access;
    const std::string jpeg = uploadControlsJpeg(640, 480);
    ASSERT_FALSE(jpeg.empty());
    auto slot = [&](const std::string& id) {
        return api().post("/photos/upload/request", {{"id", id}, {"contentType", "image/jpeg"}}, bearer);
    };
    const Answer stalledSlot = slot("stalled");
    ASSERT_EQ(stalledSlot.status, 200);
    StalledPut stalled(server_->storagePort(), targetOf(stalledSlot.body["signedUrl"]), jpeg);
    ASSERT_TRUE(stalled.connected());
    // Counted once its headers are read, before its bytes are all in; the
    // server reads them on a thread of its own, so this asks until it has.
    bool counted = false;
    for (int i = 0; i < 20000 && !counted; ++i) counted = api().get("/test/uploads").body["putsInFlight"] == 1;
    ASSERT_TRUE(counted);

    // Another photo goes up whole and is finalized meanwhile: the tier
    // workers wait for the PUT still in flight, and the read makes them.
    const Answer wholeSlot = slot("whole");
    httplib::Client storage("127.0.0.1", server_->storagePort());
    auto put = storage.Put(targetOf(wholeSlot.body["signedUrl"]), jpeg, "image/jpeg");
    ASSERT_TRUE(put);
    EXPECT_EQ(put->status, 200);
    const std::string id = wholeSlot.body["photoId"];
    ASSERT_EQ(api().post("/photos/upload/" + id + "/finalize", Json::object(), bearer).status, 200);
    EXPECT_EQ(api().get("/test/uploads").body["putsInFlight"], 1);
    const Answer read = api().get("/photos/" + id, bearer);
    ASSERT_EQ(read.status, 200);
    EXPECT_TRUE(read.body["urls"].contains("thumb")) << read.body.dump();
    EXPECT_TRUE(read.body["urls"].contains("medium")) << read.body.dump();

    EXPECT_EQ(stalled.finish(), 200);
    const Answer counts = api().get("/test/uploads");
    EXPECT_EQ(counts.body["putsInFlight"], 0);
    EXPECT_EQ(counts.body["maxPutsInFlight"], 2);
    EXPECT_EQ(counts.body["puts"], 2);
}

TEST(UploadControlsCountTest, TheListenerHearsWhenTheLastPutEnds) {
    UploadControls controls;
    int ended = 0;
    controls.whenPutsEnd([&] { ++ended; });
    {
        auto first = controls.begin("PUT");
        {
            auto second = controls.begin("PUT");
            auto read = controls.begin("GET");
        }
        EXPECT_EQ(ended, 0);
        EXPECT_TRUE(controls.putsInFlight());
    }
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(controls.putsInFlight());
    { auto read = controls.begin("GET"); }
    { auto again = controls.begin("PUT"); }
    EXPECT_EQ(ended, 2);
}

TEST(UploadControlsCountTest, CountsPutsInFlightAndFailsTheChosenOnes) {
    UploadControls controls;
    UploadSettings s;
    s.failingPuts = {2};
    controls.set(s);
    {
        auto first = controls.begin("PUT");
        auto read = controls.begin("GET");
        EXPECT_FALSE(first.refusal());
        {
            auto second = controls.begin("PUT");
            ASSERT_TRUE(second.refusal());
            EXPECT_EQ(second.refusal()->status, 503);
            EXPECT_EQ(controls.counts().inFlight, 2);
        }
        EXPECT_EQ(controls.counts().inFlight, 1);
    }
    EXPECT_EQ(controls.counts().inFlight, 0);
    EXPECT_EQ(controls.counts().maxInFlight, 2);
    EXPECT_EQ(controls.counts().puts, 2);
}

}  // namespace
}  // namespace quorvane::devserver::testing
