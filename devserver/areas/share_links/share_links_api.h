#pragma once
// The share links area: a member's own link to a published case, on the
// app's host with the member's referral code; the landing a visitor of such
// a link reads (the case's card and who shared it); and the events a
// visitor's app reports about the link (an application started from a code).
// Every member has one referral code, ten lower-case letters or digits,
// made the first time it is needed.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "devserver/areas/postable/post_store.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/area.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

// Where the minted links point: the web app, not this server.
inline constexpr const char* kShareLinkOrigin = "https://app.quorvane.test";

struct ShareLinkStore {
    // Member id to the member's referral code.
    RecordedMap<std::string, std::string> codes;
    // A shared case's short id to the member who shared it first.
    RecordedMap<std::string, std::string> sharers;
    // What visitors' apps reported: {"event", "code", "at"}, oldest first.
    RecordedList<nlohmann::ordered_json> events;
    void recordChangesIn(UndoLog& undo) {
        codes.recordChangesIn(undo);
        sharers.recordChangesIn(undo);
        events.recordChangesIn(undo);
    }
};

// Ten lower-case letters or digits.
bool wellFormedReferralCode(const std::string& code);
// A stored position or specialty in words: "generalDentist" reads "General dentist".
std::string specialtyWords(const std::string& code);
// The member's code, made (random, unlike every other member's) and kept
// when the member has none yet.
std::string referralCodeOf(ShareLinkStore& store, const std::string& memberId);
// Whose code it is; none for a code nobody holds.
std::optional<std::string> referralCodeHolder(const ShareLinkStore& store, const std::string& code);

class ShareLinksApi : public Area {
public:
    explicit ShareLinksApi(AreaContext& context);
    std::string name() const override { return "share_links"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

private:
    ApiReply mint(const ApiRequest& request);
    ApiReply landing(const ApiRequest& request) const;
    ApiReply event(const ApiRequest& request);
    // The published case with that id or short id; none for a draft or a
    // withdrawn one.
    const nlohmann::ordered_json* publishedCase(const char* key, const std::string& value) const;

    ShareLinkStore& links_;
    const MemberStore& members_;
    const PostStore& posts_;
    Clock clock_;
};

// For tests (with --test-faults): GET "/test/share/events", what the
// visitors' apps reported.
class ShareEventsControlsArea : public Area {
public:
    explicit ShareEventsControlsArea(AreaContext& context);
    std::string name() const override { return "share_events_controls"; }
    void addRoutes(Router& router) override;

private:
    const ShareLinkStore& links_;
};

}  // namespace quorvane::devserver
