#include "devserver/areas/polls/polls_api.h"

#include <algorithm>
#include <set>

#include "devserver/areas/comments/comment_store.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/access.h"
#include "devserver/server/demo_seed.h"
#include "platform/base/ascii.h"

namespace quorvane::devserver {

using Json = nlohmann::ordered_json;

namespace {

constexpr std::int64_t kPollSeedMoment = 1767614400;  // 2026-01-05T12:00:00Z

// Poll errors read as sentences: {"error": text}.
ApiReply pollError(int status, std::string text) { return jsonReply(Json{{"error", std::move(text)}}, status); }

std::size_t pollTextLength(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

std::optional<std::int64_t> pollSecondsOf(const std::string& text) {
    // The comments area reads ISO-8601 moments; 0 is its "not a time".
    const std::int64_t us = commentMoment(nlohmann::ordered_json{{"createdAt", text}});
    if (us == 0) return std::nullopt;
    return us / 1000000;
}

}  // namespace

std::string PollsApi::seededPollId(std::string_view name) {
    // The feed's post of kind "poll" and the poll share one id.
    return demoId("poll", name);
}

PollsApi::PollsApi(AreaContext& context)
    : polls_(context.store.part<PollStore>()),
      posts_(context.store.part<PostStore>()),
      spaces_(context.store.part<SpaceStore>()),
      photos_(context.store.part<PhotoStore>()),
      members_(context.store.part<MemberStore>()),
      clock_(context.clock ? context.clock : Clock(systemNow)) {
    polls_.answerFor = [this](const std::string& pollId, const std::string& memberId) -> std::optional<Json> {
        auto it = polls_.polls.find(pollId);
        if (it == polls_.polls.end()) return std::nullopt;
        return answer(it->second, memberId);
    };
}

// Every poll post the posts area seeded gets its poll (text options, a
// few votes by the space's members); the Endodontics Forum also gets a
// picture poll and a closed one.
void PollsApi::seed(const SeedOptions&) {
    auto person = [this](const char* name) { return seededMemberId(members_, name); };
    auto addPost = [this](const StoredPoll& poll) {
        Json post{{"id", poll.id},
                  {"ownerId", poll.createdBy},
                  {"spaceId", poll.spaceId},
                  {"createdAt", utcTimestamp(poll.createdAt)},
                  {"published", true},
                  {"postableType", "poll"},
                  {"title", poll.question}};
        posts_.posts.push_back(std::move(post));
        posts_.shares.edit(poll.id).push_back(
            Json{{"spaceId", poll.spaceId}, {"sharedAt", utcTimestamp(poll.createdAt)}, {"sharedBy", poll.createdBy}});
    };
    auto castVote = [](StoredPoll& poll, const std::string& member, std::vector<std::string> ids) {
        poll.votes[member] = std::move(ids);
        poll.voterOrder.push_back(member);
    };
    const char* irrigants[] = {"Sodium hypochlorite", "Chlorhexidine", "EDTA", "Saline"};
    for (std::size_t i = 0; i < posts_.posts.size(); ++i) {
        Json& post = posts_.posts.edit(i);
        if (post.value("postableType", "") != "poll") continue;
        post.erase("poll");
        StoredPoll poll;
        poll.id = post.value("id", "");
        poll.spaceId = post.value("spaceId", "");
        poll.createdBy = post.value("ownerId", "");
        poll.createdAt = pollSecondsOf(post.value("createdAt", "")).value_or(kPollSeedMoment);
        poll.question = post.value("title", "");
        for (int k = 0; k < 4; ++k)
            poll.options.push_back({poll.id + "-option-" + std::to_string(k + 1), k, std::string(irrigants[k]), {}});
        // Two of the space's other members voted.
        if (const StoredSpace* space = spaces_.find(poll.spaceId)) {
            int n = 0;
            for (const auto& m : space->members) {
                if (m.userId == poll.createdBy || m.userId == person("dana-reyes") || n == 2) continue;
                castVote(poll, m.userId, {poll.options[static_cast<std::size_t>(n)].id});
                ++n;
            }
        }
        const std::string id = poll.id;  // the key must outlive the move
        polls_.polls.set(id, std::move(poll));
    }

    const std::string endo = demoSpaceId("endo-forum");
    StoredPoll shade;
    shade.id = seededPollId("shade-poll");
    shade.spaceId = endo;
    shade.createdBy = person("priya-natarajan");
    shade.createdAt = kPollSeedMoment - 1800;
    shade.question = "Which shade tab matches the central best?";
    shade.allowsMultiple = true;
    shade.resultsVisibility = "always";
    const char* shadeLabels[] = {"A1", "A2", ""};
    for (int k = 0; k < 3; ++k) {
        const std::string photoId = demoId("photo", "shade-poll#" + std::to_string(k));
        StoredPhoto photo = drawnSeedPhoto(photoId, shade.createdBy, shade.id, k, 0.15 + 0.3 * k, 480, 480,
                                           shade.createdAt);
        photos_.photos.set(photoId, std::move(photo));
        std::optional<std::string> label;
        if (*shadeLabels[k]) label = shadeLabels[k];
        shade.options.push_back({shade.id + "-option-" + std::to_string(k + 1), k, label, photoId});
    }
    castVote(shade, person("marcus-chen"), {shade.options[0].id, shade.options[1].id});
    castVote(shade, person("sam-okafor"), {shade.options[1].id});
    addPost(shade);
    const std::string shadeId = shade.id;
    polls_.polls.set(shadeId, std::move(shade));

    StoredPoll meeting;
    meeting.id = seededPollId("meeting-poll");
    meeting.spaceId = endo;
    meeting.createdBy = person("marcus-chen");
    meeting.createdAt = kPollSeedMoment - 86400 * 9;
    meeting.question = "Should the forum meet monthly?";
    meeting.resultsVisibility = "after_close";
    meeting.options = {{meeting.id + "-option-1", 0, std::string("Yes, monthly"), {}},
                       {meeting.id + "-option-2", 1, std::string("Every other month"), {}}};
    meeting.closesAt = kPollSeedMoment - 86400 * 2;
    meeting.closedAt = kPollSeedMoment - 86400 * 2;
    castVote(meeting, person("dana-reyes"), {meeting.options[0].id});
    castVote(meeting, person("priya-natarajan"), {meeting.options[0].id});
    castVote(meeting, person("sam-okafor"), {meeting.options[1].id});
    addPost(meeting);
    const std::string meetingId = meeting.id;
    polls_.polls.set(meetingId, std::move(meeting));
}

void PollsApi::addRoutes(Router& router) {
    // The space's membership and the poll's author are checked by the
    // handlers, so that refusals carry a sentence the member can read.
    const Access member = Access::member();
    router.add("POST", "/spaces/:sid/polls", member, [this](ApiRequest& r) { return create(r); });
    router.add("GET", "/spaces/:sid/polls/:pid", member, [this](ApiRequest& r) { return one(r); });
    router.add("DELETE", "/spaces/:sid/polls/:pid", member, [this](ApiRequest& r) { return remove(r); });
    router.add("PUT", "/spaces/:sid/polls/:pid/vote", member, [this](ApiRequest& r) { return vote(r); });
    router.add("DELETE", "/spaces/:sid/polls/:pid/vote", member, [this](ApiRequest& r) { return retract(r); });
    router.add("POST", "/spaces/:sid/polls/:pid/close", member, [this](ApiRequest& r) { return close(r); });
}

bool PollsApi::closed(const StoredPoll& poll) const {
    return poll.closedAt.has_value() || (poll.closesAt && *poll.closesAt <= clock_());
}

bool PollsApi::mayManage(const StoredPoll& poll, const std::string& memberId) const {
    if (poll.createdBy == memberId || members_.isAdmin(memberId)) return true;
    const StoredSpace* space = spaces_.find(poll.spaceId);
    return space != nullptr && spaces_.isManager(*space, memberId);
}

Json PollsApi::answer(const StoredPoll& poll, const std::string& memberId) const {
    const bool isClosed = closed(poll);
    auto mine = poll.votes.find(memberId);
    const bool voted = mine != poll.votes.end() && !mine->second.empty();
    bool visible = poll.resultsVisibility == "always" || isClosed;
    if (poll.resultsVisibility == "after_vote") visible = visible || voted;
    Json options = Json::array();
    for (const StoredPollOption& o : poll.options) {
        Json j{{"id", o.id}, {"position", o.position}};
        if (o.label) j["label"] = *o.label;
        if (o.photoId) {
            auto photo = photos_.photos.find(*o.photoId);
            if (photo != photos_.photos.end() && photos_.signedRecord) j["image"] = photos_.signedRecord(photo->second);
        }
        if (visible) {
            int count = 0;
            Json voters = Json::array();
            for (const std::string& voter : poll.voterOrder) {
                auto v = poll.votes.find(voter);
                if (v == poll.votes.end() || std::find(v->second.begin(), v->second.end(), o.id) == v->second.end())
                    continue;
                ++count;
                voters.push_back(voter);
            }
            j["voteCount"] = count;
            if (!poll.isAnonymous) j["voterIds"] = std::move(voters);
        }
        options.push_back(std::move(j));
    }
    Json myIds = Json::array();
    if (voted)
        for (const auto& id : mine->second) myIds.push_back(id);
    int total = 0;
    for (const auto& [voter, ids] : poll.votes) total += ids.empty() ? 0 : 1;
    Json out{{"id", poll.id},
             {"spaceId", poll.spaceId},
             {"question", poll.question},
             {"options", std::move(options)},
             {"allowsMultiple", poll.allowsMultiple},
             {"resultsVisibility", poll.resultsVisibility},
             {"isAnonymous", poll.isAnonymous},
             {"closesAt", poll.closesAt ? Json(utcTimestamp(*poll.closesAt)) : Json(nullptr)},
             {"closedAt", poll.closedAt ? Json(utcTimestamp(*poll.closedAt)) : Json(nullptr)},
             {"isClosed", isClosed},
             {"resultsVisible", visible},
             {"totalVoters", total},
             {"myOptionIds", std::move(myIds)},
             {"canManage", mayManage(poll, memberId)},
             {"createdBy", poll.createdBy},
             {"createdAt", utcTimestamp(poll.createdAt)}};
    return out;
}

const StoredPoll* PollsApi::reach(const ApiRequest& request, bool write, ApiReply& refusal) const {
    const StoredSpace* space = spaces_.find(request.param("sid"));
    if (space == nullptr) {
        refusal = pollError(404, "This space does not exist.");
        return nullptr;
    }
    const bool allowed = write ? space->hasMember(request.memberId) || members_.isAdmin(request.memberId)
                               : spaces_.contentReadable(*space, request.memberId) || members_.isAdmin(request.memberId);
    if (!allowed) {
        refusal = pollError(403, "Only members of this space can do that.");
        return nullptr;
    }
    auto it = polls_.polls.find(request.param("pid"));
    if (it == polls_.polls.end() || it->second.spaceId != space->id) {
        refusal = pollError(404, "This poll no longer exists.");
        return nullptr;
    }
    return &it->second;
}

ApiReply PollsApi::create(const ApiRequest& request) {
    const std::string sid = request.param("sid");
    const StoredSpace* space = spaces_.find(sid);
    if (space == nullptr) return pollError(404, "This space does not exist.");
    if (!space->hasMember(request.memberId)) return pollError(403, "Only members of this space can post polls.");
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const auto id = fields.text("id", FieldKind::id);
    const auto question = fields.text("question", 100000);
    const auto allowsMultiple = fields.flag("allowsMultiple");
    const auto visibility = fields.text("resultsVisibility", 40);
    const auto anonymous = fields.flag("isAnonymous");
    const auto closesAtText = fields.text("closesAt", 64);
    if (!fields.ok()) return pollError(400, fields.refusal().body.value("message", "The poll is not valid."));
    if (!id || id->empty()) return pollError(400, "A poll needs an id.");
    const std::string text = platform::asciiTrim(question.value_or(""));
    if (text.empty()) return pollError(400, "Add a question.");
    if (pollTextLength(text) > kMaxQuestion) return pollError(400, "The question is longer than 300 characters.");
    const std::string rule = visibility.value_or("after_vote");
    if (rule != "after_vote" && rule != "after_close" && rule != "always")
        return pollError(400, "Results show after voting, after the poll closes, or always.");
    std::optional<std::int64_t> closesAt;
    if (closesAtText) {
        closesAt = pollSecondsOf(*closesAtText);
        if (!closesAt) return pollError(400, "The close time is not a time.");
    }
    const Json* options = body->contains("options") ? &(*body)["options"] : nullptr;
    if (options == nullptr || !options->is_array()) return pollError(400, "A poll needs a list of options.");
    if (options->size() < kMinOptions || options->size() > kMaxOptions)
        return pollError(400, "A poll has 2 to 10 options.");
    StoredPoll poll;
    poll.id = *id;
    poll.spaceId = sid;
    poll.createdBy = request.memberId;
    poll.createdAt = clock_();
    poll.question = text;
    poll.allowsMultiple = allowsMultiple.value_or(false);
    poll.resultsVisibility = rule;
    poll.isAnonymous = anonymous.value_or(false);
    poll.closesAt = closesAt;
    std::set<std::string> ids;
    for (const Json& o : *options) {
        if (!o.is_object()) return pollError(400, "Each option is an object.");
        BodyFields option(o);
        const auto optionId = option.text("id", FieldKind::id);
        const auto label = option.text("label", 100000);
        const auto photoId = option.text("photoId", 200);
        if (!option.ok()) return pollError(400, option.refusal().body.value("message", "An option is not valid."));
        if (!optionId || optionId->empty() || !ids.insert(*optionId).second)
            return pollError(400, "Each option needs an id of its own.");
        std::optional<std::string> trimmed;
        if (label && !platform::asciiTrim(*label).empty()) trimmed = platform::asciiTrim(*label);
        if (trimmed && pollTextLength(*trimmed) > kMaxLabel)
            return pollError(400, "An option is longer than 120 characters.");
        if (photoId) {
            auto photo = photos_.photos.find(*photoId);
            if (photo == photos_.photos.end() || !photo->second.finalized ||
                photo->second.ownerId != request.memberId || photo->second.parentId != poll.id)
                return pollError(400, "An option's picture was not uploaded for this poll.");
        }
        if (!trimmed && !photoId) return pollError(400, "Fill in or remove empty options.");
        poll.options.push_back({*optionId, static_cast<int>(poll.options.size()), trimmed, photoId});
    }
    if (polls_.polls.contains(poll.id) || posts_.find(poll.id) != nullptr)
        return pollError(409, "A poll with this id exists already.");
    if (poll.isAnonymous && !spaces_.isManager(*space, request.memberId) && !members_.isAdmin(request.memberId))
        return pollError(403, "Only the space's owner and admins can make voting anonymous.");
    Json post{{"id", poll.id},
              {"ownerId", poll.createdBy},
              {"spaceId", sid},
              {"createdAt", utcTimestamp(poll.createdAt)},
              {"published", true},
              {"postableType", "poll"},
              {"title", poll.question}};
    posts_.posts.insert(0, std::move(post));
    posts_.shares.edit(poll.id).push_back(
        Json{{"spaceId", sid}, {"sharedAt", utcTimestamp(poll.createdAt)}, {"sharedBy", poll.createdBy}});
    const std::string pollId = poll.id;
    polls_.polls.set(pollId, std::move(poll));
    return jsonReply(Json{{"poll", answer(polls_.polls.at(pollId), request.memberId)}}, 201);
}

ApiReply PollsApi::one(const ApiRequest& request) const {
    ApiReply refusal;
    const StoredPoll* poll = reach(request, false, refusal);
    if (poll == nullptr) return refusal;
    return jsonReply(Json{{"poll", answer(*poll, request.memberId)}});
}

ApiReply PollsApi::vote(const ApiRequest& request) {
    ApiReply refusal;
    const StoredPoll* found = reach(request, true, refusal);
    if (found == nullptr) return refusal;
    if (closed(*found)) return pollError(409, "This poll is closed.");
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const auto ids = fields.texts("optionIds", kMaxOptions);
    if (!fields.ok()) return pollError(400, fields.refusal().body.value("message", "Choose an option."));
    if (!ids || ids->empty()) return pollError(400, "Choose an option.");
    std::set<std::string> distinct(ids->begin(), ids->end());
    if (distinct.size() != ids->size()) return pollError(400, "Each option counts once.");
    if (ids->size() > 1 && !found->allowsMultiple) return pollError(400, "This poll takes one answer.");
    for (const auto& id : *ids) {
        const bool known = std::any_of(found->options.begin(), found->options.end(),
                                       [&](const StoredPollOption& o) { return o.id == id; });
        if (!known) return pollError(400, "That option is not part of this poll.");
    }
    StoredPoll& poll = polls_.polls.edit(found->id);
    if (!poll.votes.count(request.memberId)) poll.voterOrder.push_back(request.memberId);
    poll.votes[request.memberId] = *ids;
    return jsonReply(Json{{"poll", answer(poll, request.memberId)}});
}

ApiReply PollsApi::retract(const ApiRequest& request) {
    ApiReply refusal;
    const StoredPoll* found = reach(request, true, refusal);
    if (found == nullptr) return refusal;
    if (closed(*found)) return pollError(409, "This poll is closed.");
    StoredPoll& poll = polls_.polls.edit(found->id);
    poll.votes.erase(request.memberId);
    std::erase(poll.voterOrder, request.memberId);
    return jsonReply(Json{{"poll", answer(poll, request.memberId)}});
}

ApiReply PollsApi::close(const ApiRequest& request) {
    ApiReply refusal;
    const StoredPoll* found = reach(request, false, refusal);
    if (found == nullptr) return refusal;
    if (!mayManage(*found, request.memberId))
        return pollError(403, "Only the poll's author and the space's admins can close it.");
    if (!found->closedAt) {
        StoredPoll& poll = polls_.polls.edit(found->id);
        poll.closedAt = clock_();
        return jsonReply(Json{{"poll", answer(poll, request.memberId)}});
    }
    return jsonReply(Json{{"poll", answer(*found, request.memberId)}});
}

ApiReply PollsApi::remove(const ApiRequest& request) {
    ApiReply refusal;
    const StoredPoll* found = reach(request, false, refusal);
    if (found == nullptr) return refusal;
    if (!mayManage(*found, request.memberId))
        return pollError(403, "Only the poll's author and the space's admins can delete it.");
    const std::string id = found->id;
    polls_.polls.erase(id);
    posts_.posts.eraseIf([&](const Json& p) { return p.value("id", "") == id; });
    posts_.shares.erase(id);
    return jsonReply(Json::object());
}

}  // namespace quorvane::devserver
