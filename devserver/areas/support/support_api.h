#pragma once
// The support area: bug reports and feature requests, each answered with the
// tracking issue it opened and a triage record, and the attachments of bug
// reports, signed for a one-time PUT to the storage listener. Submissions are
// kept in memory for tests and administrators. Nothing is seeded: every
// submission comes from a member while the server runs.
//
// QUORVANE_DEVSERVER_SUPPORT_UNAVAILABLE=1 (or setUnavailable in a test of
// the same process) makes every support route answer 503, as a backend whose
// tracker is switched off.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "devserver/server/area.h"
#include "devserver/server/store.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/router.h"

namespace quorvane::devserver {

struct SupportAttachmentSlot {
    std::string objectPath;
    std::string contentType;
    std::int64_t sizeBytes = 0;
    std::string memberId;
    std::int64_t issuedAt = 0;
    bool uploaded = false;
};

struct SupportStore {
    // Each as received, with "kind" ("bug" or "feature"), "issueNumber" and
    // "memberId" ("" without a bearer) added.
    RecordedList<nlohmann::ordered_json> submissions;
    // Signed upload slots by their id.
    RecordedMap<std::string, SupportAttachmentSlot> attachments;
    RecordedValue<std::int64_t> nextIssueNumber{101};
    RecordedValue<bool> unavailable{false};

    void recordChangesIn(UndoLog& undo) {
        submissions.recordChangesIn(undo);
        attachments.recordChangesIn(undo);
        nextIssueNumber.recordChangesIn(undo);
        unavailable.recordChangesIn(undo);
    }
};

class SupportApi : public Area {
public:
    explicit SupportApi(AreaContext& context);
    std::string name() const override { return "support"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;
    void addStorageRoutes(Router& router) override;

    static constexpr std::int64_t kMaxAttachmentBytes = 104857600;
    // What a report may weigh: anyone may send one without signing in, and
    // every one is kept until the server stops.
    static constexpr std::size_t kMaxAnonymousReportBytes = 256 * 1024;
    static constexpr std::size_t kMaxMemberReportBytes = 1024 * 1024;
    // Reports without a member kept at most; older ones make room.
    static constexpr std::size_t kMaxAnonymousReports = 100;
    static constexpr std::int64_t kUploadLifetime = 900;

private:
    ApiReply submit(const ApiRequest& request, const std::string& kind);
    ApiReply signAttachment(const ApiRequest& request);
    ApiReply putAttachment(const ApiRequest& request);
    ApiReply listSubmissions(const ApiRequest& request) const;
    std::string signatureOf(const std::string& slotId, std::int64_t date) const;

    SupportStore& store_;
    const MemberStore& members_;
    Clock clock_;
    std::function<std::string()> storageBaseUrl_;
    std::string signingKey_;
};

}  // namespace quorvane::devserver
