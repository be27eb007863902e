#pragma once
// The waiting-list area. Applicant side, open: whether an e-mail address
// may still apply (an address that already belongs to a member is taken),
// applying (with an uploaded photo), and the activation of an approved
// application: its e-mailed token and a password make the member.
// Administrators' side, every route admin-only, reads included: the list,
// one application, its audit log, the counts, approving and rejecting.
#include "devserver/server/area.h"
#include "devserver/server/store.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/router.h"
#include "devserver/server/clock.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace quorvane::devserver {

// An approved application, waiting for its applicant to activate it.
struct ApprovedApplication {
    std::string name;  // the stable name of the member it becomes
    std::string email;
    std::string firstName;
    std::string lastName;
    std::string activationToken;
    bool activated = false;
    int resends = 0;
};

// An application on the waiting list, as administrators review it.
struct WaitlistEntry {
    std::string id;
    std::string email;
    nlohmann::ordered_json applicationData;  // the applicant's answers, as sent
    std::int64_t appliedAt = 0;
    std::string status;  // pending, approved, rejected, expired, withdrawn
    std::optional<std::int64_t> statusChangedAt;
    std::string statusChangedBy;
    std::string rejectionReason;
    std::string profilePhotoId;
    std::string ipAddress;
    std::string userAgent;
    std::string firstName;
    std::string lastName;
    std::string position;
    std::string dentalSchool;
    std::string npiNumber;
};

struct WaitlistAuditRecord {
    std::int64_t id = 0;
    std::string waitlistId;
    std::string action;
    std::string performedBy;
    std::int64_t performedAt = 0;
    nlohmann::ordered_json oldData;  // null or an object
    nlohmann::ordered_json newData;
    std::string ipAddress;
    std::string userAgent;
    std::string notes;
};

// An applicant's uploaded photo, until its application refers to it.
struct WaitlistPhoto {
    std::string contentType;
    std::string bytes;
    std::string parentId;
};

struct ApplicationStore {
    RecordedList<ApprovedApplication> approved;
    RecordedList<WaitlistEntry> entries;
    RecordedList<WaitlistAuditRecord> audit;
    RecordedMap<std::string, WaitlistPhoto> photos;
    // Applications sent per e-mail address, refused ones included.
    RecordedMap<std::string, int> applyAttempts;
    RecordedValue<std::int64_t> nextAuditId;

    void recordChangesIn(UndoLog& undo) {
        approved.recordChangesIn(undo);
        entries.recordChangesIn(undo);
        audit.recordChangesIn(undo);
        photos.recordChangesIn(undo);
        applyAttempts.recordChangesIn(undo);
        nextAuditId.recordChangesIn(undo);
    }
};

class WaitlistApi : public Area {
public:
    static constexpr int kMaxResends = 3;
    // Applications taken from one e-mail address before 429.
    static constexpr int kMaxApplyAttempts = 5;
    // The decoded photo and its request body.
    static constexpr std::size_t kMaxPhotoBytes = 8 * 1024 * 1024;
    static constexpr std::size_t kMaxPhotoBodyBytes = kMaxPhotoBytes / 3 * 4 + 64 * 1024;
    // Photos kept before uploads are refused (an open route must not fill memory).
    static constexpr std::size_t kMaxStoredPhotos = 200;
    static constexpr std::size_t kMaxApplicationBytes = 256 * 1024;
    static constexpr int kSeededApplications = 30;
    // The stable id of the seeded application `index` (0 is the newest).
    static std::string seededApplicationId(int index);
    // The token of the seeded application of Jordan Ellis.
    static constexpr const char* kSeedActivationToken = "demo-activation-token";

    explicit WaitlistApi(AreaContext& context);
    std::string name() const override { return "waitlist"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

private:
    ApiReply checkEmail(const std::optional<std::string>& email) const;
    ApiReply activate(const ApiRequest& request);
    ApiReply resendActivation(const ApiRequest& request);
    ApiReply apply(const ApiRequest& request);
    ApiReply uploadPhoto(const ApiRequest& request);
    ApiReply list(const ApiRequest& request) const;
    ApiReply one(const ApiRequest& request) const;
    ApiReply auditLog(const ApiRequest& request) const;
    ApiReply count(const ApiRequest& request) const;
    ApiReply approve(const ApiRequest& request);
    ApiReply reject(const ApiRequest& request);

    void seedApplications();
    std::optional<std::size_t> placeOf(const std::string& id) const;
    nlohmann::ordered_json recordOf(const WaitlistEntry& entry) const;
    void addAudit(const std::string& waitlistId, const std::string& action, const std::string& performedBy,
                  std::int64_t at, nlohmann::ordered_json oldData, nlohmann::ordered_json newData,
                  const std::string& notes);

    MemberStore& members_;
    ApplicationStore& applications_;
    Clock clock_;
    int passwordHashIterations_;
    Mailbox mailbox_;
};

}  // namespace quorvane::devserver
