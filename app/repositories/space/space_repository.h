#pragma once
// The backend area of spaces over REST: the member's spaces, one space, a
// member's spaces, Discover and subspaces; creating, editing and the logo;
// joining, asking to join and leaving; join requests; members, their roles
// and the owner; a student's portfolio. Keeps nothing but the client.
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/models/space/enriched_space_member.h"
#include "app/models/space/space_join_request_model.h"
#include "app/models/space/space_model.h"
#include "app/models/space/student_portfolio_result.h"
#include "platform/async/future.h"
#include "platform/time/clock.h"

namespace quorvane {

class VexoInstance;

enum class SpaceJoinOutcome { joined, requested };

// A failure with a fixed message; its text is "Exception: " and the message.
class SpaceRequestException : public std::runtime_error {
public:
    explicit SpaceRequestException(const std::string& message)
        : std::runtime_error("Exception: " + message), message_(message) {}
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

// The server's reason why the member may not leave.
class SpaceLeaveRestrictedException : public std::runtime_error {
public:
    explicit SpaceLeaveRestrictedException(std::string error) : std::runtime_error(error), error(std::move(error)) {}
    std::string error;
};

// The server's reason for refusing an edit, shown unchanged.
class SpaceUpdateRejectedException : public std::runtime_error {
public:
    explicit SpaceUpdateRejectedException(std::string error) : std::runtime_error(error), error(std::move(error)) {}
    std::string error;
};

// The portfolio is not the viewer's to see; `code` is the server's reason.
class PortfolioAccessDeniedException : public std::runtime_error {
public:
    explicit PortfolioAccessDeniedException(std::optional<std::string> code)
        : std::runtime_error("PortfolioAccessDeniedException(code: " + code.value_or("null") + ")"),
          code(std::move(code)) {}
    std::optional<std::string> code;
};

// What a new subspace is made with.
struct SubspaceDraft {
    std::string parentSpaceId;
    std::string name;
    SubspaceKind kind = SubspaceKind::course;
    bool isPrivate = false;
    std::optional<std::string> description;
    std::optional<platform::DateTime> startsAt;
    std::optional<platform::DateTime> endsAt;
};

class SpaceRepository {
public:
    virtual ~SpaceRepository() = default;

    // The 20 spaces the member updated last, in server order. A transport
    // failure (no answer, a server error after the retries) is an error; an
    // answer of another status or shape is no spaces.
    virtual platform::Future<std::vector<SpaceModel>> getSpaces() = 0;
    virtual platform::Future<SpaceModel> getSpaceById(std::string spaceId) = 0;
    // As getSpaces, for the spaces of one member.
    virtual platform::Future<std::vector<SpaceModel>> getUserSpaces(std::string userId) = 0;
    // As getSpaces, without personal practices.
    virtual platform::Future<std::vector<SpaceModel>> getDiscoverSpaces() = 0;
    virtual platform::Future<std::vector<SpaceModel>> getSubspaces(std::string spaceId) = 0;
    virtual platform::Future<SpaceModel> createSpace(SpaceModel space) = 0;
    // Sends the editable fields only; false for a failure, except a
    // refusal with a reason (SpaceUpdateRejectedException).
    virtual platform::Future<bool> updateSpace(SpaceModel space, bool allowTemplateChange = false) = 0;
    virtual platform::Future<bool> setSpacePhoto(std::string spaceId, std::string photoId) = 0;
    virtual platform::Future<bool> deleteSpacePhoto(std::string spaceId) = 0;
    virtual platform::Future<SpaceJoinOutcome> joinSpace(std::string spaceId) = 0;
    virtual platform::Future<bool> requestToJoin(std::string spaceId, std::optional<std::string> message = {}) = 0;
    virtual platform::Future<void> leaveSpace(std::string spaceId) = 0;
    virtual platform::Future<std::vector<SpaceJoinRequestModel>> getJoinRequests(std::string spaceId) = 0;
    virtual platform::Future<void> resolveJoinRequest(std::string spaceId, std::string requestId, bool approve) = 0;
    virtual platform::Future<SpaceModel> createSubspace(SubspaceDraft draft) = 0;
    virtual platform::Future<std::vector<EnrichedSpaceMember>> getEnrichedMembers(std::string spaceId) = 0;
    virtual platform::Future<void> addMember(std::string spaceId, std::string userId, std::string role = "member") = 0;
    virtual platform::Future<void> updateMemberRole(std::string spaceId, std::string userId, SpaceRole role) = 0;
    virtual platform::Future<void> removeMember(std::string spaceId, std::string userId) = 0;
    virtual platform::Future<void> transferOwnership(std::string spaceId, std::string newOwnerId) = 0;
    virtual platform::Future<StudentPortfolioResult> getStudentPortfolio(std::string spaceId, std::string memberId,
                                                                         int limit = 20, int offset = 0) = 0;
};

class SpaceRepositoryImpl final : public SpaceRepository {
public:
    explicit SpaceRepositoryImpl(std::shared_ptr<VexoInstance> api,
                                 const platform::Clock& clock = platform::Clock::system());

    platform::Future<std::vector<SpaceModel>> getSpaces() override;
    platform::Future<SpaceModel> getSpaceById(std::string spaceId) override;
    platform::Future<std::vector<SpaceModel>> getUserSpaces(std::string userId) override;
    platform::Future<std::vector<SpaceModel>> getDiscoverSpaces() override;
    platform::Future<std::vector<SpaceModel>> getSubspaces(std::string spaceId) override;
    platform::Future<SpaceModel> createSpace(SpaceModel space) override;
    platform::Future<bool> updateSpace(SpaceModel space, bool allowTemplateChange = false) override;
    platform::Future<bool> setSpacePhoto(std::string spaceId, std::string photoId) override;
    platform::Future<bool> deleteSpacePhoto(std::string spaceId) override;
    platform::Future<SpaceJoinOutcome> joinSpace(std::string spaceId) override;
    platform::Future<bool> requestToJoin(std::string spaceId, std::optional<std::string> message = {}) override;
    platform::Future<void> leaveSpace(std::string spaceId) override;
    platform::Future<std::vector<SpaceJoinRequestModel>> getJoinRequests(std::string spaceId) override;
    platform::Future<void> resolveJoinRequest(std::string spaceId, std::string requestId, bool approve) override;
    platform::Future<SpaceModel> createSubspace(SubspaceDraft draft) override;
    platform::Future<std::vector<EnrichedSpaceMember>> getEnrichedMembers(std::string spaceId) override;
    platform::Future<void> addMember(std::string spaceId, std::string userId, std::string role = "member") override;
    platform::Future<void> updateMemberRole(std::string spaceId, std::string userId, SpaceRole role) override;
    platform::Future<void> removeMember(std::string spaceId, std::string userId) override;
    platform::Future<void> transferOwnership(std::string spaceId, std::string newOwnerId) override;
    platform::Future<StudentPortfolioResult> getStudentPortfolio(std::string spaceId, std::string memberId,
                                                                 int limit = 20, int offset = 0) override;

    // The spaces of a list answer ({"data": [...]}), in server order: an
    // entry that is not an object or cannot be read is left out; a skipped
    // member entry is reported once per space. Anything else than an object
    // with a list under "data" is no spaces.
    static std::vector<SpaceModel> decodeSpaceList(const nlohmann::ordered_json* body, const char* operation,
                                                   const platform::Clock& clock = platform::Clock::system());
    // The body of an edit: name, description, isPrivate, visibility, type,
    // the template when allowed, and the referral link and peer-viewing
    // switch when the record carries them.
    static nlohmann::ordered_json editBody(const SpaceModel& space, bool allowTemplateChange);

private:
    std::shared_ptr<VexoInstance> api_;
    const platform::Clock& clock_;
};

}  // namespace quorvane
