#include "app/repositories/follow/follow_repository.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <unordered_set>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/json_fields.h"

namespace quorvane {
namespace {

using json_fields::Json;
using platform::Future;
using Client = std::shared_ptr<VexoInstance>;

class FollowReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A followers answer holding a follow of something else.
class MalformedFollowerResponse : public std::runtime_error {
public:
    MalformedFollowerResponse() : std::runtime_error("follower answer names another followed id") {}
};

void report(std::exception_ptr error, const char* function) {
    platform::sentry::Hint hint;
    hint.set("name", "FollowRepository");
    hint.set("function", function);
    SentryService::instance().captureException(std::move(error), std::move(hint));
}

bool isNotFound(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const platform::VexoException& e) {
        return e.statusCode() == 404;
    } catch (const std::exception& e) {
        return std::string(e.what()).find("404") != std::string::npos;
    } catch (...) {
    }
    return false;
}

bool refused(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const platform::VexoException& e) {
        return e.type == platform::VexoExceptionType::badResponse && e.statusCode() != 0;
    } catch (...) {
    }
    return false;
}

// A 200 answer must be a bare list of follow objects.
std::vector<FollowModel> followsOf(const platform::Response& r) {
    const Json* body = r.data.json();
    if (body == nullptr || !body->is_array()) throw FollowReadError("follow answer is not a list");
    std::vector<FollowModel> out;
    out.reserve(body->size());
    for (const Json& element : *body) out.push_back(FollowModel::fromJson(element));
    return out;
}

enum class Read { following, followers, connectRequests };

Future<std::vector<FollowModel>> read(Client api, Read kind, std::string id) {
    const char* function = kind == Read::following   ? "getFollowing()"
                           : kind == Read::followers ? "getFollowers()"
                                                     : "getConnectRequests()";
    std::string path = kind == Read::following   ? "/follows/" + Endpoints::seg(id)
                       : kind == Read::followers ? "/follows/by_following_id/" + Endpoints::seg(id)
                                                 : "/follows/connect/" + Endpoints::seg(id);
    std::exception_ptr failure;
    try {
        auto pendingResponse = api->client()->get(path);
        platform::Response r = co_await std::move(pendingResponse);
        if (r.statusCode != 200) {
            if (kind == Read::followers) co_return std::vector<FollowModel>{};
            throw FollowReadError(std::string(kind == Read::following ? "Failed to get following (status: "
                                                                      : "Failed to get connect requests (status: ") +
                                  std::to_string(r.statusCode) + ")");
        }
        std::vector<FollowModel> follows = followsOf(r);
        if (kind == Read::followers) {
            for (const auto& f : follows) {
                if (f.followingId != id) throw MalformedFollowerResponse();
            }
        }
        if (kind == Read::connectRequests) {
            std::unordered_set<FollowModel> seen;
            std::vector<FollowModel> unique;
            for (auto& f : follows) {
                if (seen.insert(f).second) unique.push_back(std::move(f));
            }
            follows = std::move(unique);
        }
        co_return follows;
    } catch (...) {
        failure = std::current_exception();
    }
    // A followers read refused by the server is simply empty.
    if (!isNotFound(failure) && !(kind == Read::followers && refused(failure))) report(failure, function);
    co_return std::vector<FollowModel>{};
}

}  // namespace

FollowRepositoryImpl::FollowRepositoryImpl(std::shared_ptr<VexoInstance> api) : api_(std::move(api)) {}

Future<std::vector<FollowModel>> FollowRepositoryImpl::getFollowing(std::string memberId) {
    return read(api_, Read::following, std::move(memberId));
}

Future<std::vector<FollowModel>> FollowRepositoryImpl::getFollowers(std::string followedId) {
    return read(api_, Read::followers, std::move(followedId));
}

Future<std::vector<FollowModel>> FollowRepositoryImpl::getConnectRequests(std::string memberId) {
    return read(api_, Read::connectRequests, std::move(memberId));
}

}  // namespace quorvane
