#pragma once
// The polls area: creating a poll in a space under the client's id, reading
// it, voting, changing and retracting a vote while it is open, closing and
// deleting it, and the seeded polls. Every answer is made for the caller:
// whether the results may be shown, which options they chose and whether
// they may manage the poll; counts and voters are left out while results
// are hidden, voters always for an anonymous poll. Errors are
// {"error": text} a member can read.
#include "devserver/areas/photo/photo_store.h"
#include "devserver/areas/polls/poll_store.h"
#include "devserver/areas/postable/post_store.h"
#include "devserver/areas/spaces/space_store.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/area.h"
#include "devserver/server/router.h"

namespace quorvane::devserver {

class PollsApi : public Area {
public:
    explicit PollsApi(AreaContext& context);
    std::string name() const override { return "polls"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

    static constexpr std::size_t kMinOptions = 2;
    static constexpr std::size_t kMaxOptions = 10;
    static constexpr std::size_t kMaxQuestion = 300;
    static constexpr std::size_t kMaxLabel = 120;

    // The seeded polls, by name: "endo-poll" (text, open), "shade-poll"
    // (pictures, several answers, results always shown) and "meeting-poll"
    // (closed, results after the close), all in the Endodontics Forum.
    static std::string seededPollId(std::string_view name);

private:
    ApiReply create(const ApiRequest& request);
    ApiReply one(const ApiRequest& request) const;
    ApiReply vote(const ApiRequest& request);
    ApiReply retract(const ApiRequest& request);
    ApiReply close(const ApiRequest& request);
    ApiReply remove(const ApiRequest& request);

    nlohmann::ordered_json answer(const StoredPoll& poll, const std::string& memberId) const;
    bool closed(const StoredPoll& poll) const;
    bool mayManage(const StoredPoll& poll, const std::string& memberId) const;
    // The poll of the path, with the refusal to give when the caller may
    // not reach it (`write`: a member of the space; else a reader).
    const StoredPoll* reach(const ApiRequest& request, bool write, ApiReply& refusal) const;

    PollStore& polls_;
    PostStore& posts_;
    const SpaceStore& spaces_;
    PhotoStore& photos_;
    const MemberStore& members_;
    Clock clock_;
};

}  // namespace quorvane::devserver
