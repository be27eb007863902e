// The member endpoints against a real HTTP server on loopback.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>

#include "app/api/vexo_instance.h"
#include "app/repositories/user/change_password_exception.h"
#include "app/repositories/user/member_management_exception.h"
#include "app/repositories/user/user_repository.h"
#include "app/repositories/user/user_repository_exception.h"
#include "app/api/poll_etag_interceptor.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/services/error_reporting/service_fixture.h"
#include "tests/platform/http/loopback_server.h"

using namespace quorvane;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using testing_http::LoopbackServer;

namespace {

void reply(httplib::Response& res, const Json& body, int status = 200) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

Json member(const std::string& id, const std::string& first = "Ana") {
    return Json{{"id", id}, {"firstName", first}, {"role", "dentist"}};
}

std::vector<std::string> idsOf(const std::vector<UserModel>& users) {
    std::vector<std::string> out;
    for (const auto& u : users) out.push_back(u.id.value_or("<none>"));
    return out;
}

class UserRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override { PollEtagInterceptor::instance()->clear(); }

    std::shared_ptr<UserRepositoryImpl> repository() {
        ApiConfig c;
        c.apiBaseUrl = server.url();
        c.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "tok";
        sso = VexoInstance::create(session.hooks(), c.ssoBaseUrl(), c);
        api = VexoInstance::create(session.hooks(), std::nullopt, c);
        return std::make_shared<UserRepositoryImpl>(sso, api);
    }

    // Runs the loop (and the clock, for the transport's read retries) until `f` settles.
    template <class T>
    const platform::Future<T>& settle(const platform::Future<T>& f) {
        fx.loop.runUntilIdle();
        for (int i = 0; i < 20 && !f.isReady(); ++i) fx.loop.advance(1s);
        EXPECT_TRUE(f.isReady());
        return f;
    }
    template <class T>
    T value(platform::Future<T> f) {
        return settle(f).get();
    }
    std::vector<UserModel> members(platform::Future<platform::Owned<std::vector<UserModel>>> f) {
        return settle(f).get().value;
    }
    template <class T>
    std::exception_ptr failure(platform::Future<T> f) {
        settle(f);
        EXPECT_TRUE(f.hasError());
        return f.hasError() ? f.error() : nullptr;
    }
    std::vector<testing_http::SeenRequest> seen() { return server.requests(); }
    std::size_t reports() {
        fx.deliver();
        return fx.ingest.received().size();
    }

    error_reporting_test::ServiceFixture fx;
    testing_api::FakeSession session;
    LoopbackServer server;
    std::shared_ptr<VexoInstance> sso;
    std::shared_ptr<VexoInstance> api;
};

template <class E>
E rethrown(std::exception_ptr p) {
    try {
        std::rethrow_exception(p);
    } catch (const E& e) {
        return e;
    }
}

}  // namespace

TEST_F(UserRepositoryTest, GetUserByIdDecodesOnlyA200AndEncodesTheId) {
    server.server().Get(R"(/users/profile/(.+))", [](const httplib::Request& req, httplib::Response& res) {
        std::string id = req.matches[1];
        EXPECT_FALSE(req.has_param("x"));
        if (id == "none") return reply(res, Json(), 204);
        if (id == "missing") return reply(res, Json{{"error", "not_found"}}, 404);
        if (id == "bad") return reply(res, Json{{"id", 7}});
        reply(res, member(id));
    });
    server.start();
    auto repo = repository();
    auto found = value(repo->getUserById("u-1"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, "u-1");
    EXPECT_EQ(found->role, UserRole::dentist);
    EXPECT_FALSE(value(repo->getUserById("none")));
    EXPECT_FALSE(value(repo->getUserById("missing")));
    EXPECT_FALSE(value(repo->getUserById("bad")));
    // An id can never change the path: it arrives as one segment, no query.
    auto odd = value(repo->getUserById("../admin?x=1"));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->id, "../admin?x=1");
    EXPECT_EQ(seen().back().header("Authorization"), "Bearer tok");
}

TEST_F(UserRepositoryTest, GetUsersByIdsFetchesOnlyTheMissingOnesAuthenticatedRouteFirst) {
    server.server().Post("/sso/client/application_users/batch/complete",
                         [](const httplib::Request& req, httplib::Response& res) {
                             auto body = Json::parse(req.body);
                             EXPECT_EQ(body, (Json{{"userIds", {"a", "b", "c"}}}));
                             reply(res, Json::array({member("b"), member("a")}));
                         });
    server.server().Get("/users/authenticated/c", [](const httplib::Request&, httplib::Response& res) {
        reply(res, Json{{"error", "not_found"}}, 404);
    });
    server.server().Get("/users/c", [](const httplib::Request&, httplib::Response& res) { reply(res, member("c")); });
    server.start();
    auto users = value(repository()->getUsersByIds({"a", "b", "c"}));
    EXPECT_EQ(idsOf(users), (std::vector<std::string>{"b", "a", "c"}));
    std::vector<std::string> paths;
    for (const auto& r : seen()) paths.push_back(r.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/sso/client/application_users/batch/complete",
                                               "/users/authenticated/c", "/users/c"}));
}

TEST_F(UserRepositoryTest, GetUsersByIdsGivesNothingWhenTheBatchFails) {
    server.server().Post("/sso/client/application_users/batch/complete",
                         [](const httplib::Request&, httplib::Response& res) { reply(res, Json::object(), 500); });
    server.start();
    auto repo = repository();
    EXPECT_TRUE(value(repo->getUsersByIds({"a", "b"})).empty());
    EXPECT_EQ(seen().size(), 1u);
    EXPECT_TRUE(value(repo->getUsersByIds({})).empty());
    EXPECT_EQ(seen().size(), 1u);
    EXPECT_EQ(reports(), 1u);
}

TEST_F(UserRepositoryTest, GetUsersByIdsDropsEverythingWhenAnElementCannotBeRead) {
    server.server().Post("/sso/client/application_users/batch/complete",
                         [](const httplib::Request&, httplib::Response& res) {
                             reply(res, Json::array({member("a"), Json{{"id", "b"}, {"graduationYear", "2020"}}}));
                         });
    server.start();
    EXPECT_TRUE(value(repository()->getUsersByIds({"a", "b"})).empty());
    EXPECT_EQ(seen().size(), 1u);
}

TEST_F(UserRepositoryTest, GetUsersPagesUntilAnEmptyPage) {
    std::atomic<int> calls{0};
    server.server().Get("/users", [&](const httplib::Request& req, httplib::Response& res) {
        ++calls;
        int offset = std::stoi(req.get_param_value("offset"));
        Json page = Json::array();
        if (offset == 0) {
            for (int i = 0; i < 500; ++i) page.push_back(member("m" + std::to_string(i)));
        } else if (offset == 500) {
            page = Json::array({member("m499"), member("x"), Json{{"firstName", "No id"}}});
            return reply(res, Json{{"data", page}});
        }
        reply(res, page);
    });
    server.start();
    auto users = members(repository()->getUsers(true));
    EXPECT_EQ(users.size(), 502u);  // m499 again is skipped; the one without id stays
    EXPECT_EQ(calls.load(), 3);
    auto requests = seen();
    EXPECT_EQ(requests[0].params.find("limit")->second, "500");
    EXPECT_EQ(requests[0].params.find("include")->second, "profile");
    EXPECT_EQ(requests[0].params.find("includeInternalAccounts")->second, "true");
    EXPECT_EQ(requests[2].params.find("offset")->second, "503");
}

TEST_F(UserRepositoryTest, GetUsersStopsOnAPageOfDuplicatesAndFailsWhole) {
    std::atomic<int> calls{0};
    server.server().Get("/users", [&](const httplib::Request& req, httplib::Response& res) {
        ++calls;
        EXPECT_FALSE(req.has_param("includeInternalAccounts"));
        int offset = std::stoi(req.get_param_value("offset"));
        Json page = Json::array();
        for (int i = 0; i < 500; ++i) page.push_back(member(offset == 0 ? "a" + std::to_string(i) : "a7"));
        reply(res, page);
    });
    server.start();
    auto repo = repository();
    // The second page holds only a repeated member: paging stops there.
    EXPECT_EQ(members(repo->getUsers()).size(), 500u);
    EXPECT_EQ(calls.load(), 2);
}

TEST_F(UserRepositoryTest, GetUsersFailingOnTheThirdPageGivesNothing) {
    server.server().Get("/users", [&](const httplib::Request& req, httplib::Response& res) {
        int offset = std::stoi(req.get_param_value("offset"));
        if (offset >= 1000) return reply(res, Json{{"error", "bad"}}, 400);
        Json page = Json::array();
        for (int i = 0; i < 500; ++i) page.push_back(member(std::to_string(offset + i)));
        reply(res, page);
    });
    server.start();
    EXPECT_TRUE(members(repository()->getUsers()).empty());
    EXPECT_EQ(seen().size(), 3u);
}

TEST_F(UserRepositoryTest, SummaryIsNoneWithoutTheEndpointAndOtherFailuresPassOn) {
    std::atomic<int> status{405};
    server.server().Post("/users/batch/summary", [&](const httplib::Request& req, httplib::Response& res) {
        if (status == 200) {
            EXPECT_EQ(Json::parse(req.body), (Json{{"userIds", {"a"}}}));
            return reply(res, Json::array({member("a")}));
        }
        reply(res, Json::object(), status);
    });
    server.start();
    auto repo = repository();
    EXPECT_EQ(value(repo->getUsersSummary({"a"})), std::nullopt);
    status = 404;
    EXPECT_EQ(value(repo->getUsersSummary({"a"})), std::nullopt);
    status = 200;
    auto summary = value(repo->getUsersSummary({"a"}));
    ASSERT_TRUE(summary);
    EXPECT_EQ(idsOf(*summary), std::vector<std::string>{"a"});
    status = 500;
    auto error = failure(repo->getUsersSummary({"a"}));
    EXPECT_EQ(rethrown<platform::VexoException>(error).statusCode(), 500);
    EXPECT_EQ(reports(), 0u);
    EXPECT_TRUE(value(repo->getUsersSummary({}))->empty());
}

TEST_F(UserRepositoryTest, AvatarsGoInChunksOf500AndAFailedChunkIsSkipped) {
    std::atomic<int> calls{0};
    std::vector<std::size_t> sizes;
    std::mutex m;
    server.server().Post("/photos/batch/by_parents", [&](const httplib::Request& req, httplib::Response& res) {
        EXPECT_EQ(req.get_param_value("tiers"), "thumb");
        auto ids = Json::parse(req.body)["parentIds"];
        {
            std::lock_guard lock(m);
            sizes.push_back(ids.size());
        }
        if (++calls == 2) return reply(res, Json::object(), 400);
        Json data = Json::object();
        data[ids[0].get<std::string>()] = Json::array({Json{{"id", "p-first"}}, Json{{"id", "p-second"}}});
        data[ids[1].get<std::string>()] = Json::array();
        data[ids[2].get<std::string>()] = Json::array({Json{{"url", "no id"}}});
        reply(res, Json{{"data", data}});
    });
    server.start();
    std::vector<std::string> ids;
    for (int i = 0; i < 1200; ++i) ids.push_back("u" + std::to_string(i));
    auto avatars = value(repository()->getAvatarsByUserIds(ids));
    EXPECT_EQ(sizes, (std::vector<std::size_t>{500, 500, 200}));
    ASSERT_EQ(avatars.size(), 2u);
    EXPECT_EQ(avatars.at("u0").id, "p-first");
    EXPECT_EQ(avatars.at("u1000").id, "p-first");
}

TEST_F(UserRepositoryTest, MetadataIsTheObjectOnA200AndEmptyOtherwise) {
    std::atomic<int> status{200};
    server.server().Get("/sso/client/users_metadata/u1", [&](const httplib::Request&, httplib::Response& res) {
        reply(res, status == 200 ? Json{{"isPracticeOwner", "true"}} : Json(), status);
    });
    server.start();
    auto repo = repository();
    EXPECT_EQ(value(repo->getUserMetadataByUserId("u1")), (Json{{"isPracticeOwner", "true"}}));
    status = 204;
    EXPECT_EQ(value(repo->getUserMetadataByUserId("u1")), Json::object());
    EXPECT_EQ(reports(), 1u);
    EXPECT_EQ(fx.ingest.received()[0].items[0].payload["exception"]["values"][0]["type"], "UserRepositoryException");
}

TEST_F(UserRepositoryTest, UpdateProfileSendsTheFieldMapAndPassesFailuresOn) {
    std::atomic<int> status{200};
    server.server().Patch("/users/profile/u1", [&](const httplib::Request& req, httplib::Response& res) {
        auto body = Json::parse(req.body);
        EXPECT_EQ(body, (Json{{"bio", "New"}, {"city", nullptr}}));
        EXPECT_EQ(body.begin().key(), "bio");
        if (status != 200) return reply(res, Json{{"error", "forbidden"}}, status);
        reply(res, Json{{"id", "u1"}, {"bio", "New"}});
    });
    server.start();
    auto repo = repository();
    Json fields = Json{{"bio", "New"}, {"city", nullptr}};
    EXPECT_EQ(value(repo->updateUserProfile("u1", fields)).bio, "New");
    status = 202;
    auto odd = rethrown<UserRepositoryException>(failure(repo->updateUserProfile("u1", fields)));
    EXPECT_STREQ(odd.what(), "Failed to update user profile (status: 202)");
    status = 403;
    EXPECT_EQ(rethrown<platform::VexoException>(failure(repo->updateUserProfile("u1", fields))).statusCode(), 403);
}

TEST_F(UserRepositoryTest, ChangeOwnPasswordSortsTheAnswers) {
    std::atomic<int> status{200};
    std::string errorBody;
    server.server().Patch("/sso/me", [&](const httplib::Request& req, httplib::Response& res) {
        auto body = Json::parse(req.body);
        EXPECT_EQ(body.dump(), R"({"pass":"new-secret-1","currentPass":"old-secret-1"})");
        res.status = status;
        if (!errorBody.empty()) res.set_content(errorBody, "application/json");
    });
    server.start();
    auto repo = repository();
    auto change = [&] { return repo->changeOwnPassword("old-secret-1", "new-secret-1"); };
    settle(change());

    struct Case {
        int status;
        std::string body;
        std::string code;
        bool reported;
    };
    for (const Case& c : {Case{400, R"({"error":"invalid_current_password"})", "http_400", false},
                          Case{403, "", "http_403", true},
                          Case{422, R"({"error":"invalid_current_password"})", "invalid_current_password", false},
                          Case{429, R"({"error":"too_many_attempts"})", "too_many_attempts", false},
                          Case{409, R"({"error":42})", "http_409", true},
                          Case{500, R"({"error":"server_error"})", "server_error", true}}) {
        status = c.status;
        errorBody = c.body;
        std::size_t before = reports();
        auto e = rethrown<ChangePasswordException>(failure(change()));
        EXPECT_EQ(e.code(), c.code) << c.status;
        EXPECT_EQ(reports() - before, c.reported ? 1u : 0u) << c.status;
    }
    auto received = fx.ingest.received();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received[0].items[0].payload["exception"]["values"][0]["value"],
              "SanitizedTransportFailure(type=ChangePasswordException status=403 code=http_403)");
    for (const auto& envelope : received) EXPECT_EQ(envelope.body.find("secret"), std::string::npos);
}

TEST_F(UserRepositoryTest, ChangeOwnPasswordAfterTheSessionEndsIsAnExpiredSession) {
    server.server().Patch("/sso/me", [](const httplib::Request&, httplib::Response& res) {
        reply(res, Json{{"error", "invalid_token"}}, 401);
    });
    server.start();
    auto repo = repository();
    // The refresh is refused: the session ends, nothing is reported.
    session.refreshSucceeds = false;
    auto ended = rethrown<ChangePasswordException>(failure(repo->changeOwnPassword("a-old-pass", "a-new-pass")));
    EXPECT_EQ(ended.code(), "http_401");
    EXPECT_EQ(ended.message(), "Your session expired. Sign in again.");
    EXPECT_EQ(reports(), 0u);
    // A refusal that is not the end of a session (no bearer was sent):
    // reported once as http_401.
    session.bearer.reset();
    sso->build(sso->baseUrl());
    auto refused = rethrown<ChangePasswordException>(failure(repo->changeOwnPassword("a-old-pass", "a-new-pass")));
    EXPECT_EQ(refused.code(), "http_401");
    EXPECT_EQ(reports(), 1u);
}

TEST_F(UserRepositoryTest, SignOutEverywhereAndDeleteUser) {
    std::atomic<int> logoutStatus{204};
    std::atomic<int> deleteStatus{204};
    server.server().Post("/sso/me/logout_all", [&](const httplib::Request&, httplib::Response& res) {
        reply(res, Json::object(), logoutStatus);
    });
    server.server().Delete("/sso/users/me", [&](const httplib::Request&, httplib::Response& res) {
        reply(res, Json::object(), deleteStatus);
    });
    server.start();
    auto repo = repository();
    EXPECT_FALSE(settle(repo->signOutEverywhere()).hasError());
    logoutStatus = 500;
    EXPECT_EQ(rethrown<platform::VexoException>(failure(repo->signOutEverywhere())).statusCode(), 500);

    auto odd = rethrown<UserRepositoryException>(failure(repo->deleteUser()));
    EXPECT_STREQ(odd.what(), "Failed to delete user (status: 204)");
    deleteStatus = 200;
    EXPECT_FALSE(settle(repo->deleteUser()).hasError());
}

TEST(ChangePasswordException, MessagesAndFixableCodes) {
    struct Case {
        const char* code;
        bool fixable;
        const char* message;
    };
    for (const Case& c : {
             Case{"invalid_current_password", true, "Your current password is incorrect."},
             Case{"current_password_required", true, "Enter your current password."},
             Case{"password_not_set", true,
                  "Your account signs in with Google or Apple and has no password yet. Use \"Forgot password\" on "
                  "the sign-in screen to set one."},
             Case{"too_many_attempts", true, "Too many attempts. Please wait and try again."},
             Case{"http_400", true, "Your new password doesn't meet the requirements. Use at least 8 characters."},
             Case{"http_401", false, "Your session expired. Sign in again."},
             Case{"http_0", false, "Failed to change password. Please try again later."},
         }) {
        ChangePasswordException e(c.code);
        EXPECT_EQ(e.isUserFixable(), c.fixable) << c.code;
        EXPECT_EQ(e.message(), c.message);
        EXPECT_EQ(std::string(e.what()), std::string("ChangePasswordException(") + c.code + ")");
    }
}

TEST(MemberManagementException, FirstMatchingRowWins) {
    struct Case {
        const char* text;
        MemberManagementError type;
    };
    for (const Case& c : {Case{"Network failure: status 403", MemberManagementError::networkError},
                          Case{"HTTP 403 Forbidden", MemberManagementError::permissionDenied},
                          Case{"Maximum admin count", MemberManagementError::adminLimitReached},
                          Case{"Member not found", MemberManagementError::userNotFound},
                          Case{"Cannot change your own role", MemberManagementError::selfModification},
                          Case{"Role not allowed here", MemberManagementError::invalidRole},
                          Case{"Space does not exist", MemberManagementError::spaceNotFound}}) {
        auto e = MemberManagementException::fromError(std::make_exception_ptr(std::runtime_error(c.text)));
        EXPECT_EQ(e.type(), c.type) << c.text;
        EXPECT_FALSE(e.details());
    }
    auto unknown = MemberManagementException::fromError(std::make_exception_ptr(std::runtime_error("Odd Thing")));
    EXPECT_EQ(unknown.type(), MemberManagementError::unknown);
    EXPECT_EQ(unknown.details(), "Odd Thing");
    EXPECT_STREQ(unknown.what(),
                 "MemberManagementException(unknown): An unexpected error occurred. Please try again. - Odd Thing");
    EXPECT_STREQ(MemberManagementException::fromText("permission").what(),
                 "MemberManagementException(permissionDenied): You do not have permission to perform this action.");
}
