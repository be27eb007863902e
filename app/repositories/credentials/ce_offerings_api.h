#pragma once
// The CE offerings of a space over REST: its meetings, who attended, the
// issuing of certificates and each attendee's certificate link. Every
// failure, of the transport or a refusing answer, is a CeOfferingsException.
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/future.h"

namespace quorvane {

class VexoInstance;

struct CeOfferingAttendee {
    std::string userId;
    // As the server named them, when it did: the only name of someone who
    // has since left the space.
    std::optional<std::string> name;
    bool operator==(const CeOfferingAttendee&) const = default;
};

struct CeOffering {
    std::string id;
    std::string title;
    std::string sponsor;
    std::string instructors;
    std::optional<std::string> location;
    std::string heldOn;
    double hours = 0;
    std::optional<std::string> issuedAt;
    std::vector<CeOfferingAttendee> attendees;

    bool issued() const { return issuedAt.has_value(); }
    bool attended(const std::string& userId) const;
    static CeOffering fromJson(const nlohmann::ordered_json& json);
    bool operator==(const CeOffering&) const = default;
};

class CeOfferingsException : public std::runtime_error {
public:
    CeOfferingsException(int status, std::optional<std::string> errorCode, std::optional<std::string> serverMessage);

    int status;  // 0 when no answer came
    std::optional<std::string> errorCode;
    std::string message;

    bool isUnavailable() const;
    std::string userMessage() const;
};

class CeOfferingsApi {
public:
    explicit CeOfferingsApi(std::shared_ptr<VexoInstance> api) : api_(std::move(api)) {}

    platform::Future<std::vector<CeOffering>> list(std::string spaceId);
    platform::Future<CeOffering> get(std::string spaceId, std::string offeringId);
    // `body` is the new offering's create body.
    platform::Future<CeOffering> create(std::string spaceId, nlohmann::ordered_json body);
    platform::Future<void> setAttendees(std::string spaceId, std::string offeringId, std::vector<std::string> userIds);
    platform::Future<CeOffering> issue(std::string spaceId, std::string offeringId);
    // "" when the answer has no link.
    platform::Future<std::string> certificateUrl(std::string spaceId, std::string offeringId, std::string userId);

    static std::string basePath(const std::string& spaceId);

private:
    std::shared_ptr<VexoInstance> api_;
};

}  // namespace quorvane
