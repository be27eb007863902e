#pragma once
// The member's own privacy controls that the backend keeps apart from the
// profile record: the privacy choices (read here, saved through the profile
// change), the block list, the signed-in sessions and the data export.
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/models/privacy/privacy_records.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class VexoInstance;

// One signed-in session of the member's account.
struct ActiveSession {
    std::string id;
    std::string deviceClass{"other"};  // "ios", "android", "web", "desktop" or another word
    bool current = false;               // the session of this device
    std::optional<std::chrono::system_clock::time_point> createdAt;
    std::optional<std::chrono::system_clock::time_point> lastUsedAt;
    bool operator==(const ActiveSession&) const = default;

    // nullopt for an entry without a non-empty text "id"; a "deviceClass"
    // that is neither text nor null fails the whole read.
    static std::optional<ActiveSession> fromJson(const nlohmann::ordered_json& entry);
};

// The member's latest data export.
struct DataExportState {
    std::string status = "pending";  // "pending", "running", "ready" or another word
    std::optional<std::chrono::system_clock::time_point> linkExpiresAt;
    bool operator==(const DataExportState&) const = default;

    bool inProgress() const { return status == "pending" || status == "running"; }
    static DataExportState fromJson(const nlohmann::ordered_json& data);
};

enum class DataExportRequest { started, rateLimited, unavailable, failed };

// An answer the privacy controls did not accept; no status when the answer
// had a usable status but no usable body.
class PrivacyControlsException : public std::runtime_error {
public:
    explicit PrivacyControlsException(std::optional<int> status);
    std::optional<int> status;
};

class PrivacyControlsRepository {
public:
    virtual ~PrivacyControlsRepository() = default;
    // GET "/users/me/privacy".
    virtual platform::Future<PrivacyChoices> choices() = 0;
    // GET "/users/me/blocks": the entries under "data" that have an id, in
    // the server's order.
    virtual platform::Future<std::vector<BlockedMember>> blockedMembers() = 0;
    // Succeeds on 200 and 201.
    virtual platform::Future<void> block(std::string userId) = 0;
    // Succeeds on 200, 204 and 404 (nothing left to undo).
    virtual platform::Future<void> unblock(std::string userId) = 0;
    // GET "/sso/me/sessions".
    virtual platform::Future<std::vector<ActiveSession>> sessions() = 0;
    // Succeeds on 200, 204 and 404 (already gone).
    virtual platform::Future<void> revokeSession(std::string sessionId) = 0;
    // Succeeds on any 2xx.
    virtual platform::Future<void> signOutOtherDevices() = 0;
    // Every HTTP outcome becomes one of four answers.
    virtual platform::Future<DataExportRequest> requestDataExport() = 0;
    // Absent when none was requested yet or there is no export feature.
    virtual platform::Future<std::optional<DataExportState>> latestDataExport() = 0;
};

class PrivacyControlsRepositoryImpl final : public PrivacyControlsRepository {
public:
    explicit PrivacyControlsRepositoryImpl(std::shared_ptr<VexoInstance> api);
    platform::Future<PrivacyChoices> choices() override;
    platform::Future<std::vector<BlockedMember>> blockedMembers() override;
    platform::Future<void> block(std::string userId) override;
    platform::Future<void> unblock(std::string userId) override;
    platform::Future<std::vector<ActiveSession>> sessions() override;
    platform::Future<void> revokeSession(std::string sessionId) override;
    platform::Future<void> signOutOtherDevices() override;
    platform::Future<DataExportRequest> requestDataExport() override;
    platform::Future<std::optional<DataExportState>> latestDataExport() override;

private:
    std::shared_ptr<VexoInstance> api_;
};

extern const platform::Provider<std::shared_ptr<PrivacyControlsRepository>> privacyControlsRepositoryProvider;
extern const platform::FutureProvider<std::vector<ActiveSession>> activeSessionsProvider;
extern const platform::FutureProvider<std::optional<DataExportState>> dataExportProvider;

// What the wiring fills the privacy choices' and the blocked members'
// providers with.
platform::Future<PrivacyChoices> loadPrivacyChoices(platform::Ref ref);
platform::Future<std::vector<BlockedMember>> loadBlockedMembers(platform::Ref ref);

}  // namespace quorvane
