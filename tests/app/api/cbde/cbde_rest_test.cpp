// The education clients' shared REST call and "data" reading, against a
// loopback server: the answer as sent, a failure mapped by default or by
// the client's own mapping, a bytes answer, and every shape of body that is
// not an object under "data".
#include "app/api/cbde_rest.h"

#include <gtest/gtest.h>

#include "app/api/cbde_api.h"
#include "app/api/vexo_instance.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/api/fake_session.h"
#include "tests/platform/http/loopback_server.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

class CbdeRestTest : public ::testing::Test {
protected:
    void SetUp() override {
        rest.server().Get("/ok", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(R"({"data":{"q":")" + req.get_param_value("q") + R"("}})", "application/json");
        });
        rest.server().Get("/refused", [](const httplib::Request&, httplib::Response& res) {
            res.status = 403;
            res.set_content(R"({"error":"forbidden"})", "application/json");
        });
        rest.server().Get("/file", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string("\x00\x01\xff", 3), "application/octet-stream");
        });
        rest.start();
        ApiConfig config;
        config.apiBaseUrl = rest.url();
        vexo = VexoInstance::create(session.hooks(), std::nullopt, config);
    }

    template <class T>
    bool settle(const platform::Future<T>& f) {
        return loop.runUntil([&] { return f.isReady(); });
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer rest;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> vexo;
};

struct MappedFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

TEST_F(CbdeRestTest, AnAnswerArrivesAsSentAndItsDataIsRead) {
    auto f = cbdeRequest(vexo, "GET", "/ok", {}, {{"q", {"a b"}}});
    ASSERT_TRUE(settle(f));
    ASSERT_FALSE(f.hasError());
    EXPECT_EQ(f.get().statusCode, 200);
    EXPECT_EQ(cbdeDataObject(f.get(), "Unexpected"), (Json{{"q", "a b"}}));

    platform::Options options;
    options.responseType = platform::ResponseType::bytes;
    auto file = cbdeRequest(vexo, "GET", "/file", {}, {}, std::move(options));
    ASSERT_TRUE(settle(file));
    ASSERT_FALSE(file.hasError());
    ASSERT_NE(file.get().data.bytes(), nullptr);
    EXPECT_EQ(*file.get().data.bytes(), (std::vector<std::uint8_t>{0x00, 0x01, 0xff}));
}

TEST_F(CbdeRestTest, AFailureIsTheEducationFailureUnlessTheClientMapsItItself) {
    auto plain = cbdeRequest(vexo, "GET", "/refused", {}, {});
    ASSERT_TRUE(settle(plain));
    try {
        plain.get();
        FAIL() << "no failure";
    } catch (const CbdeApiException& e) {
        EXPECT_EQ(e.status, 403);
        EXPECT_EQ(e.error, kCbdeAccessRefused);
        EXPECT_EQ(e.code, std::optional<std::string>("forbidden"));
    }

    int mapped = 0;
    auto own = cbdeRequest(vexo, "GET", "/refused", {}, {}, {}, [&mapped](std::exception_ptr) {
        ++mapped;
        return std::make_exception_ptr(MappedFailure("mapped"));
    });
    ASSERT_TRUE(settle(own));
    EXPECT_THROW(own.get(), MappedFailure);
    EXPECT_EQ(mapped, 1);
}

TEST(CbdeDataObject, OnlyAnObjectUnderDataIsAnAnswer) {
    struct Case {
        const char* what;
        platform::ResponseData body;
    };
    const Case cases[] = {
        {"a bare object", platform::ResponseData::fromJson(Json{{"id", "r1"}})},
        {"a list under data", platform::ResponseData::fromJson(Json{{"data", Json::array({Json::object()})}})},
        {"null under data", platform::ResponseData::fromJson(Json{{"data", nullptr}})},
        {"a bare list", platform::ResponseData::fromJson(Json::array())},
        {"text", platform::ResponseData::fromText(R"({"data":{}})")},
        {"no body", platform::ResponseData()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::Response response;
        response.statusCode = 201;
        response.data = c.body;
        try {
            cbdeDataObject(response, "Unexpected response shape.");
            ADD_FAILURE() << "read";
        } catch (const CbdeApiException& e) {
            EXPECT_EQ(e.status, 201);
            EXPECT_EQ(e.error, "Unexpected response shape.");
            EXPECT_EQ(e.code, std::nullopt);
        }
    }
    platform::Response good;
    good.data = platform::ResponseData::fromJson(Json{{"data", {{"id", "r1"}}}, {"meta", 1}});
    EXPECT_EQ(cbdeDataObject(good, "Unexpected"), (Json{{"id", "r1"}}));
}

}  // namespace
}  // namespace quorvane
