#include "devserver/pledge_api.h"

#include "devserver/store.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

}  // namespace

PledgeApi::PledgeApi(AreaContext& context)
    : members_(context.store.part<MemberStore>()),
      posts_(context.store.part<PostStore>()),
      attestations_(context.store.part<AttestationStore>()),
      clock_(context.clock) {}

void PledgeApi::addRoutes(Router& router) {
    router.add("POST", "/users/me/pii-pledge", Access::member(), [this](ApiRequest& r) { return acceptPledge(r); });
    router.add("POST", "/attestations", Access::member(), [this](ApiRequest& r) { return recordAttestation(r); });
}

ApiReply PledgeApi::acceptPledge(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto accepted = body->find("piiPledgeAccepted");
    auto version = body->find("pledgeVersion");
    if (accepted == body->end() || !accepted->is_boolean() || !accepted->get<bool>())
        return invalidRequest("piiPledgeAccepted must be true.");
    if (version == body->end() || !version->is_string() || version->get<std::string>().empty())
        return invalidRequest("pledgeVersion is required.");
    const std::string at = utcTimestamp(clock_());
    const std::string v = version->get<std::string>();
    if (!members_.update(request.memberId, [&](Json& record) {
            record["piiPledgeVersion"] = v;
            record["piiPledgeAcceptedAt"] = at;
        }))
        return notFound("No member with this id.");
    return jsonReply({{"piiPledgeVersion", v}, {"piiPledgeAcceptedAt", at}});
}

ApiReply PledgeApi::recordAttestation(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto postable = body->find("postableId");
    auto attestation = body->find("attestation");
    auto count = body->find("photoCount");
    if (postable == body->end() || !postable->is_string() || attestation == body->end() || !attestation->is_string() ||
        attestation->get<std::string>().empty() || count == body->end() || !count->is_number_integer() ||
        count->get<int>() < 0)
        return invalidRequest("postableId, attestation and photoCount are required.");
    // Only the post's author attests for its photos. A case is attested
    // before it is created, so a post not made yet is the attester's own.
    const Json* post = posts_.find(postable->get<std::string>());
    if (post && post->value("ownerId", "") != request.memberId) return forbidden();
    attestations_.attestations.push_back(
        {postable->get<std::string>(), request.memberId, attestation->get<std::string>(), count->get<int>()});
    return jsonReply({{"postableId", postable->get<std::string>()}, {"attestation", attestation->get<std::string>()},
                      {"photoCount", count->get<int>()}},
                     201);
}

}  // namespace quorvane::devserver
