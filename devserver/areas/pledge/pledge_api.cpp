#include "devserver/areas/pledge/pledge_api.h"

#include "devserver/server/store.h"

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
    BodyFields fields(*body);
    const std::string postableId = fields.requiredText("postableId", 200);
    const std::string attestation = fields.requiredText("attestation", 200);
    // A case carries a few dozen photos at most; a count past int would wrap.
    const auto count = fields.whole("photoCount", 0, 10000);
    if (!fields.ok()) return fields.refusal();
    if (!count) return invalidField("photoCount", "postableId, attestation and photoCount are required.");
    // Only the post's author attests for its photos. A case is attested
    // before it is created, so a post not made yet is the attester's own.
    const Json* post = posts_.find(postableId);
    if (post && post->value("ownerId", "") != request.memberId) return forbidden();
    attestations_.attestations.push_back({postableId, request.memberId, attestation, static_cast<int>(*count)});
    return jsonReply({{"postableId", postableId}, {"attestation", attestation}, {"photoCount", *count}}, 201);
}

}  // namespace quorvane::devserver
