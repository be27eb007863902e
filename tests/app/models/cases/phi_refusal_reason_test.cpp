#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/core/buses/app_buses.h"
#include "app/models/cases/phi_refusal.h"
#include "platform/http/vexo_exception.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using namespace platform;

std::exception_ptr reply(int status, ResponseData data) {
    Response r;
    r.statusCode = status;
    r.data = std::move(data);
    return std::make_exception_ptr(VexoException::badResponse(RequestOptions{}, r));
}

TEST(PhiRefusal, ReadsTheRefusalFromA422Body) {
    struct Case {
        std::exception_ptr failure;
        std::optional<std::string> message;
    };
    const std::vector<Case> cases = {
        {reply(422, ResponseData::fromJson(Json{{"code", "possible_phi"}, {"message", "  A name shows.  "}})),
         "A name shows."},
        {reply(422, ResponseData::fromJson(Json{{"error", "possible_phi"}})), PhiRefusal::kDefaultMessage},
        {reply(422, ResponseData::fromJson(Json{{"error", "possible_phi"}, {"message", "   "}})),
         PhiRefusal::kDefaultMessage},
        {reply(422, ResponseData::fromText(R"({"code":"possible_phi","message":"From text."})")), "From text."},
        {reply(422, ResponseData::fromJson(Json{{"error", "unsupported_image"}})), std::nullopt},
        {reply(400, ResponseData::fromJson(Json{{"code", "possible_phi"}})), std::nullopt},
        {std::make_exception_ptr(std::runtime_error("possible_phi")), std::nullopt},
        {std::make_exception_ptr(PhiRefusal("caption", "Itself.", {})), "Itself."},
    };
    for (const Case& c : cases) {
        auto refusal = PhiRefusal::fromVexoException(c.failure);
        EXPECT_EQ(refusal ? std::optional(refusal->message) : std::nullopt, c.message);
    }
    auto full = PhiRefusal::fromBody(Json{{"code", "possible_phi"}, {"field", "caption"}, {"signals", {"name", 3}}});
    ASSERT_TRUE(full);
    EXPECT_EQ(full->field, "caption");
    EXPECT_EQ(full->signals, std::vector<std::string>{"name"});
    EXPECT_FALSE(PhiRefusal::fromBody(Json::array()));
    EXPECT_FALSE(PhiRefusal::fromBody(std::string("not json")));
}

TEST(PhiRefusal, IsTheUploadRejectionReasonWithItsDefaultText) {
    EXPECT_EQ(uploadRejectionReason(reply(422, ResponseData::fromJson(Json{{"code", "possible_phi"}})), "request"),
              PhiRefusal::kDefaultMessage);
}

}  // namespace
}  // namespace quorvane
