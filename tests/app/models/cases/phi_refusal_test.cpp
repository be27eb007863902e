#include "app/models/cases/phi_refusal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/http/vexo_exception.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using platform::Response;
using platform::ResponseData;
using platform::VexoException;

std::exception_ptr failed(int status, ResponseData body) {
    Response r;
    r.statusCode = status;
    r.data = std::move(body);
    return std::make_exception_ptr(VexoException::badResponse({}, std::move(r)));
}

const char* kTitleRefusal = R"({"error":"possible_phi","field":"title","signals":["patient_name"]})";

TEST(PhiRefusalBody, Table) {
    struct Row {
        const char* name;
        Json body;
        bool refusal;
        std::string field;
        std::string message;
        std::vector<std::string> signals;
    };
    const std::string dflt = PhiRefusal::kDefaultMessage;
    const Row rows[] = {
        {"by code", Json{{"code", "possible_phi"}, {"field", "description"}, {"message", "  Remove the name. "}},
         true, "description", "Remove the name.", {}},
        {"by error", Json{{"error", "possible_phi"}}, true, "", dflt, {}},
        {"code other, error phi", Json{{"code", "x"}, {"error", "possible_phi"}}, true, "", dflt, {}},
        {"blank message", Json{{"code", "possible_phi"}, {"message", "   "}}, true, "", dflt, {}},
        {"mixed signals", Json{{"code", "possible_phi"}, {"signals", Json::array({"mrn", 4, nullptr, "dob"})}}, true,
         "", dflt, {"mrn", "dob"}},
        {"field not text", Json{{"code", "possible_phi"}, {"field", 3}, {"signals", "mrn"}}, true, "", dflt, {}},
        {"other code", Json{{"code", "validation"}, {"field", "title"}}, false, "", "", {}},
        {"case differs", Json{{"code", "POSSIBLE_PHI"}}, false, "", "", {}},
        {"code not text", Json{{"code", Json::array({"possible_phi"})}}, false, "", "", {}},
        {"list", Json::array({Json{{"code", "possible_phi"}}}), false, "", "", {}},
        {"null", nullptr, false, "", "", {}},
        {"bare text", "possible_phi", false, "", "", {}},
        {"text of a refusal", kTitleRefusal, true, "title", dflt, {"patient_name"}},
        {"text not JSON", "<html>422</html>", false, "", "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto r = PhiRefusal::fromBody(row.body);
        ASSERT_EQ(r.has_value(), row.refusal);
        if (!r) continue;
        EXPECT_EQ(r->field, row.field);
        EXPECT_EQ(r->message, row.message);
        EXPECT_EQ(r->signals, row.signals);
    }
}

TEST(PhiRefusalBody, QuotedTextIsNotReadTwice) {
    // A body whose JSON is a string holding a refusal stays a plain error.
    EXPECT_FALSE(PhiRefusal::fromBody(Json(kTitleRefusal).dump()));
}

TEST(PhiRefusalException, ByStatusAndBody) {
    struct Row {
        const char* name;
        std::exception_ptr error;
        bool refusal;
    };
    const Row rows[] = {
        {"422 text body", failed(422, ResponseData::fromText(kTitleRefusal)), true},
        {"422 json body", failed(422, ResponseData::fromJson(Json::parse(kTitleRefusal))), true},
        {"422 bytes body",
         failed(422, ResponseData::fromBytes(std::vector<std::uint8_t>(kTitleRefusal,
                                                                       kTitleRefusal + std::strlen(kTitleRefusal)))),
         true},
        {"422 other body", failed(422, ResponseData::fromJson(Json{{"error", "invalid"}})), false},
        {"422 no body", failed(422, ResponseData()), false},
        {"400 refusal body", failed(400, ResponseData::fromText(kTitleRefusal)), false},
        {"500 refusal body", failed(500, ResponseData::fromText(kTitleRefusal)), false},
        {"other error", std::make_exception_ptr(std::runtime_error(kTitleRefusal)), false},
        {"nothing", nullptr, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PhiRefusal::fromVexoException(row.error).has_value(), row.refusal);
    }
    const auto r = PhiRefusal::fromVexoException(rows[0].error);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->isTitle());
    EXPECT_FALSE(r->isDescription());
    EXPECT_EQ(r->toString(), "PhiRefusal(field: title, signals: [patient_name])");
}

TEST(PhiRefusalException, RefusalPassesThroughUnchangedAndUnderneath) {
    const PhiRefusal original("message", "No names", {"name"});
    const auto same = PhiRefusal::fromVexoException(std::make_exception_ptr(original));
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->isMessage());
    EXPECT_EQ(same->message, "No names");

    const auto wrapped = PhiRefusal::fromVexoException(std::make_exception_ptr(
        VexoException::unknown({}, std::make_exception_ptr(original), "interceptor")));
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->signals, std::vector<std::string>{"name"});
}

}  // namespace
}  // namespace quorvane
