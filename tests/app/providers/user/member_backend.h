#pragma once
// A small member backend on a real loopback server: members, follow lists,
// metadata and photos kept in memory, the member endpoints the user caches
// and the current-user service call, and the clients and repositories of
// the app pointed at it. Every request is recorded.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/providers/user/current_user_service.h"
#include "app/providers/user/user_cache_service.h"
#include "app/repositories/follow/follow_repository.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/user/user_repository.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/api/fake_session.h"
#include "tests/platform/http/loopback_server.h"

namespace testing_users {

using Json = nlohmann::ordered_json;

class MemberBackend {
public:
    MemberBackend() {
        auto& s = server.server();
        s.Get(R"(/users/profile/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            answerMember(req.matches[1], res);
        });
        s.Get(R"(/users/authenticated/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            answerMember(req.matches[1], res);
        });
        s.Patch(R"(/users/profile/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            auto it = members.find(req.matches[1]);
            if (it == members.end()) return reply(res, Json{{"error", "not_found"}}, 404);
            Json body = Json::parse(req.body);
            for (auto f = body.begin(); f != body.end(); ++f) it->second[f.key()] = f.value();
            reply(res, it->second);
        });
        s.Get("/users", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            Json out = Json::array();
            if (req.get_param_value("offset") == "0") {
                for (const auto& [id, record] : members) out.push_back(record);
            }
            reply(res, out);
        });
        s.Post("/sso/client/application_users/batch/complete", [this](const httplib::Request& req,
                                                                       httplib::Response& res) {
            std::lock_guard lock(mutex);
            Json out = Json::array();
            const Json body = Json::parse(req.body);
            for (const auto& id : body["userIds"]) {
                auto it = members.find(id.get<std::string>());
                if (it != members.end()) out.push_back(it->second);
            }
            reply(res, out);
        });
        s.Post("/users/batch/summary", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            ++summaryCalls;
            if (summaryFailsOnCall == summaryCalls) return reply(res, Json{{"error", "gone"}}, summaryStatus);
            Json out = Json::array();
            const Json body = Json::parse(req.body);
            for (const auto& id : body["userIds"]) {
                auto it = members.find(id.get<std::string>());
                if (it != members.end()) out.push_back(Json{{"id", it->first}, {"firstName", it->second["firstName"]}});
            }
            reply(res, out);
        });
        s.Post("/photos/batch/by_parents", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            Json data = Json::object();
            const Json body = Json::parse(req.body);
            for (const auto& id : body["parentIds"]) {
                auto it = avatars.find(id.get<std::string>());
                if (it != avatars.end()) data[it->first] = Json::array({it->second});
            }
            reply(res, Json{{"data", data}});
        });
        s.Get(R"(/photos/parent/([^/]+)/last)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            auto it = lastPhotos.find(req.matches[1]);
            if (it == lastPhotos.end()) return reply(res, Json{{"error", "not_found"}}, 404);
            reply(res, it->second);
        });
        s.Get(R"(/sso/client/users_metadata/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            auto it = metadata.find(req.matches[1]);
            if (it == metadata.end()) return reply(res, Json{{"error", "not_found"}}, 404);
            reply(res, it->second);
        });
        s.Get(R"(/follows/connect/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            list(connectRequests, req.matches[1], res);
        });
        s.Get(R"(/follows/by_following_id/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            list(followers, req.matches[1], res);
        });
        s.Get(R"(/follows/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            list(following, req.matches[1], res);
        });
        server.start();

        quorvane::ApiConfig config;
        config.apiBaseUrl = server.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "tok";
        quorvane::PollEtagInterceptor::instance()->clear();
        sso = quorvane::VexoInstance::create(session.hooks(), config.ssoBaseUrl(), config);
        api = quorvane::VexoInstance::create(session.hooks(), std::nullopt, config);
        users = std::make_shared<quorvane::UserRepositoryImpl>(sso, api);
        follows = std::make_shared<quorvane::FollowRepositoryImpl>(api);
        photos = std::make_shared<quorvane::GalleryRepositoryImpl>(
            api, [this](quorvane::PhotoModel photo, std::optional<std::string>) {
                uploadsSeen.push_back(photo);
                return platform::makeReadyFuture(uploadSucceeds ? std::optional<quorvane::PhotoModel>(photo)
                                                                : std::optional<quorvane::PhotoModel>());
            });
        cache = std::make_shared<quorvane::UserCacheService>(users, photos);
        service = std::make_shared<quorvane::CurrentUserService>(users, photos, follows, cache);
    }

    static Json follow(const std::string& from, const std::string& to, const char* kind = "user") {
        return Json{{"id", from + ">" + to}, {"followerId", from}, {"followingId", to}, {"followType", kind}};
    }

    void addMember(const Json& record) {
        std::lock_guard lock(mutex);
        members[record["id"].get<std::string>()] = record;
    }
    // The paths seen so far, in order.
    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const auto& r : server.requests()) out.push_back(r.method + " " + r.path);
        return out;
    }
    std::size_t count(const std::string& path) const { return server.count(path); }

    std::mutex mutex;
    std::map<std::string, Json> members;
    std::map<std::string, Json> metadata;
    std::map<std::string, Json> lastPhotos;
    std::map<std::string, Json> avatars;
    std::map<std::string, Json> connectRequests;
    std::map<std::string, Json> followers;
    std::map<std::string, Json> following;
    int summaryCalls = 0;
    int summaryFailsOnCall = 0;
    int summaryStatus = 404;
    bool uploadSucceeds = true;
    std::vector<quorvane::PhotoModel> uploadsSeen;

    platform::TestEventLoop loop;
    testing_api::FakeSession session;
    testing_http::LoopbackServer server;
    std::shared_ptr<quorvane::VexoInstance> sso;
    std::shared_ptr<quorvane::VexoInstance> api;
    std::shared_ptr<quorvane::UserRepositoryImpl> users;
    std::shared_ptr<quorvane::FollowRepositoryImpl> follows;
    std::shared_ptr<quorvane::GalleryRepositoryImpl> photos;
    std::shared_ptr<quorvane::UserCacheService> cache;
    std::shared_ptr<quorvane::CurrentUserService> service;

private:
    static void reply(httplib::Response& res, const Json& body, int status = 200) {
        res.status = status;
        res.set_content(body.dump(), "application/json");
    }
    void answerMember(const std::string& id, httplib::Response& res) {
        std::lock_guard lock(mutex);
        auto it = members.find(id);
        if (it == members.end()) return reply(res, Json{{"error", "not_found"}}, 404);
        reply(res, it->second);
    }
    void list(const std::map<std::string, Json>& lists, const std::string& id, httplib::Response& res) {
        std::lock_guard lock(mutex);
        auto it = lists.find(id);
        reply(res, it == lists.end() ? Json::array() : it->second);
    }
};

// Runs the loop until `f` settles and gives its value.
template <class T>
T settled(platform::TestEventLoop& loop, const platform::Future<T>& f) {
    loop.runUntilIdle();
    EXPECT_TRUE(f.isReady());
    return f.get();
}

}  // namespace testing_users
