#pragma once
// Asking the platform for a new space: the organisation types a member may
// ask for, the request's body, and the controller that sends it and turns
// every answer of the server into the created request or a text to show.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/admin/space_request_model.h"
#include "platform/state/async_notifier_provider.h"

namespace quorvane {

struct SpaceRequestOrgType {
    const char* wire;
    const char* label;
    const char* description;
};

// In the order offered; the organisation root template is not among them.
const std::vector<SpaceRequestOrgType>& spaceRequestOrgTypes();

inline constexpr const char* kSpaceRequestTooManyText =
    "Too many requests. Please wait 24 hours before submitting another.";
inline constexpr const char* kSpaceRequestNetworkText = "Couldn't submit your request. Please try again.";

// The created request or an error text, never both.
struct SpaceRequestSubmitResult {
    std::optional<SpaceRequestModel> request;
    std::optional<std::string> error;
    bool operator==(const SpaceRequestSubmitResult&) const = default;
};

struct SpaceRequestDraft {
    std::string contactEmail;
    std::optional<std::int64_t> expectedMembers;
    std::optional<std::string> message;
    std::string orgName;
    std::optional<std::string> orgType;
};

// The contact address's pattern: something, "@", something, ".", something,
// none of them holding another "@".
bool isValidSpaceRequestEmail(const std::string& text);

// Name and address trimmed; the type, the size and a non-empty trimmed
// message only when given.
nlohmann::ordered_json spaceRequestBody(const SpaceRequestDraft& draft);

// Its state starts empty and then holds the last result.
class SpaceRequestsController : public platform::AsyncNotifier<std::optional<SpaceRequestSubmitResult>>,
                                public std::enable_shared_from_this<SpaceRequestsController> {
public:
    platform::Future<std::optional<SpaceRequestSubmitResult>> build() override;
    // Answers of the server never fail it; anything else does.
    platform::Future<SpaceRequestSubmitResult> submit(std::string contactEmail, std::optional<std::int64_t> expectedMembers,
                                                      std::optional<std::string> message, std::string orgName,
                                                      std::optional<std::string> orgType);
};

// Released when nothing listens.
extern const platform::AsyncNotifierProvider<SpaceRequestsController> spaceRequestsControllerProvider;

}  // namespace quorvane
