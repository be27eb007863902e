// vorn.v1.SpaceService, its follow calls: the same follows as the REST
// routes, with failures in-band.
#include "devserver/areas/follow/follow_store.h"
#include "devserver/areas/follow/follows_api.h"
#include "devserver/areas/spaces/space_service_parts.h"
#include "devserver/areas/postable/post_store.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/grpc_services.h"
#include "devserver/server/store.h"
#include "vorn/v1/space_service.grpc.pb.h"

#include <grpcpp/server_context.h>

#include <set>

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;
namespace v1 = ::vorn::v1;

void followMessage(const Json& f, v1::Follow* out) {
    out->set_id(f.value("id", ""));
    out->set_follower_id(f.value("followerId", ""));
    out->set_following_id(f.value("followingId", ""));
    out->set_follow_type(f.value("followType", ""));
}

bool ofKind(const Json& f, const std::string& kind) { return f.value("followType", "") == kind; }

class SpaceFollowService final : public v1::SpaceService::Service {
public:
    SpaceFollowService(const GrpcServices& services, Store& store)
        : services_(services), follows_(store.part<FollowStore>()), posts_(store.part<PostStore>()) {}

    grpc::Status ListFollowing(grpc::ServerContext* context, const v1::ListFollowingRequest* request,
                               v1::ListFollowingResponse* response) override {
        return services_.run(context, follow_methods::kListFollowing, {{"user_id", request->user_id()}},
                             [&](const GrpcCall& call) {
                                 const std::string& id = request->user_id();
                                 for (const Json& f : follows_.select([&](const Json& f) {
                                          return f.value("followerId", "") == id && !ofKind(f, "connect") &&
                                                 !ofKind(f, "chat") && (!ofKind(f, "post") || livePost(f)) &&
                                                 followSeenBy(f, call.memberId);
                                      }))
                                     followMessage(f, response->add_follows());
                                 return grpc::Status::OK;
                             });
    }

    grpc::Status ListFollowers(grpc::ServerContext* context, const v1::ListFollowersRequest* request,
                               v1::ListFollowersResponse* response) override {
        return services_.run(context, follow_methods::kListFollowers, {{"following_id", request->following_id()}},
                             [&](const GrpcCall& call) {
                                 for (const Json& f : followersOf(request->following_id(), call.memberId))
                                     followMessage(f, response->add_follows());
                                 return grpc::Status::OK;
                             });
    }

    // One list per asked id, an empty one included.
    grpc::Status BatchListFollowers(grpc::ServerContext* context, const v1::BatchListFollowersRequest* request,
                                    v1::BatchListFollowersResponse* response) override {
        return services_.run(context, follow_methods::kBatchListFollowers, {}, [&](const GrpcCall& call) {
            if (request->following_ids_size() > 500) {
                response->set_error("invalid_argument:following_ids");
                return grpc::Status::OK;
            }
            std::set<std::string> seen;
            for (const std::string& id : request->following_ids()) {
                if (!seen.insert(id).second) continue;
                v1::FollowerList* list = response->add_lists();
                list->set_following_id(id);
                for (const Json& f : followersOf(id, call.memberId)) followMessage(f, list->add_follows());
            }
            return grpc::Status::OK;
        });
    }

    grpc::Status ListConnectRequests(grpc::ServerContext* context, const v1::ListConnectRequestsRequest* request,
                                     v1::ListConnectRequestsResponse* response) override {
        return services_.run(context, follow_methods::kListConnectRequests, {{"user_id", request->user_id()}},
                             [&](const GrpcCall&) {
                                 const std::string& id = request->user_id();
                                 for (const Json& f : follows_.select([&](const Json& f) {
                                          return ofKind(f, "connect") && (f.value("followerId", "") == id ||
                                                                          f.value("followingId", "") == id);
                                      }))
                                     followMessage(f, response->add_follows());
                                 return grpc::Status::OK;
                             });
    }

    // The caller's own follow of that id and kind goes; none is not found.
    grpc::Status DeleteFollow(grpc::ServerContext* context, const v1::DeleteFollowRequest* request,
                              v1::DeleteFollowResponse* response) override {
        return services_.run(context, follow_methods::kDeleteFollow, {}, [&](const GrpcCall& call) {
            if (request->following_id().empty() || request->follow_type().empty()) {
                response->set_error("invalid_argument:following_id");
                return grpc::Status::OK;
            }
            const auto removed = follows_.removeIf([&](const Json& f) {
                return f.value("followerId", "") == call.memberId &&
                       f.value("followingId", "") == request->following_id() && ofKind(f, request->follow_type());
            });
            if (removed.empty()) response->set_error("not_found");
            return grpc::Status::OK;
        });
    }

    grpc::Status AcceptConnect(grpc::ServerContext* context, const v1::AcceptConnectRequest* request,
                               v1::AcceptConnectResponse* response) override {
        return services_.run(context, follow_methods::kAcceptConnect, {}, [&](const GrpcCall& call) {
            const std::string& requester = request->requester_id();
            const std::string& me = call.memberId;
            auto between = [](const Json& f, const std::string& from, const std::string& to, const char* kind) {
                return f.value("followerId", "") == from && f.value("followingId", "") == to && ofKind(f, kind);
            };
            if (follows_.select([&](const Json& f) { return between(f, requester, me, "connect"); }).empty()) {
                response->set_error("not_found");
                return grpc::Status::OK;
            }
            for (auto& id : follows_.removeIf([&](const Json& f) {
                     return between(f, requester, me, "connect") || between(f, me, requester, "connect");
                 }))
                response->add_removed_connect_ids(id);
            for (const auto& [from, to] : {std::pair{requester, me}, std::pair{me, requester}}) {
                if (!follows_.select([&](const Json& f) { return between(f, from, to, "user"); }).empty()) continue;
                std::string id = demoId("follow", from + ">" + to + ":user:grpc");
                follows_.add({{"id", id}, {"followerId", from}, {"followingId", to}, {"followType", "user"}});
                response->add_created_follow_ids(id);
            }
            return grpc::Status::OK;
        });
    }

private:
    bool livePost(const Json& f) const {
        const std::string id = f.value("followingId", "");
        return posts_.find(id) != nullptr && posts_.deleted.count(id) == 0;
    }

    // As GET /follows/by_following_id/:id: no connect requests, and
    // referral links only to their two members.
    std::vector<Json> followersOf(const std::string& id, const std::string& reader) const {
        return follows_.select([&](const Json& f) {
            return !ofKind(f, "connect") && !ofKind(f, "chat") && f.value("followingId", "") == id &&
                   followSeenBy(f, reader);
        });
    }

    const GrpcServices& services_;
    FollowStore& follows_;
    const PostStore& posts_;
};

}  // namespace

std::shared_ptr<v1::SpaceService::Service> makeSpaceFollowCalls(const GrpcServices& services, Store& store) {
    return std::make_shared<SpaceFollowService>(services, store);
}

}  // namespace quorvane::devserver
