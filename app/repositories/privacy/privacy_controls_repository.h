#pragma once
// The signed-in member's block list: who is blocked, blocking and
// unblocking. A block also ends the follows between the two members on the
// server.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class VexoInstance;

struct BlockedMember {
    std::string id;
    bool operator==(const BlockedMember&) const = default;
};

// A block or unblock the server refused; 0 when no answer came.
class PrivacyControlsException : public std::runtime_error {
public:
    explicit PrivacyControlsException(int status);
    int status;
};

class PrivacyControlsRepository {
public:
    virtual ~PrivacyControlsRepository() = default;
    // GET "/users/me/blocks": the entries under "data" that have an id.
    virtual platform::Future<std::vector<BlockedMember>> blockedMembers() = 0;
    // Succeeds on 200 and 201; throws PrivacyControlsException otherwise.
    virtual platform::Future<void> block(std::string memberId) = 0;
    // Succeeds on 200, 204 and 404 (nothing left to undo).
    virtual platform::Future<void> unblock(std::string memberId) = 0;
};

class PrivacyControlsRepositoryImpl final : public PrivacyControlsRepository {
public:
    explicit PrivacyControlsRepositoryImpl(std::shared_ptr<VexoInstance> api);
    platform::Future<std::vector<BlockedMember>> blockedMembers() override;
    platform::Future<void> block(std::string memberId) override;
    platform::Future<void> unblock(std::string memberId) override;

private:
    std::shared_ptr<VexoInstance> api_;
};

// Read afresh for each call; dropped when nothing watches it.
extern const platform::Provider<std::shared_ptr<PrivacyControlsRepository>> privacyControlsRepositoryProvider;

// The blocked members' ids as the block list reads them.
std::vector<std::string> blockedMemberIds(const std::vector<BlockedMember>& members);
// The signed-in member's block list from the server, as the wiring fills
// the block list's seam with it.
platform::Future<std::vector<std::string>> loadBlockedMemberIds(platform::Ref ref);

}  // namespace quorvane
