#pragma once
// What the public handle routes answer: who holds a handle, the smallest
// public reference to a member, the signed-out preview of a profile, and the
// failures of a handle request. Every reader unwraps a "data" object, turns
// any value into trimmed text (empty counts as absent) and reads integers
// from numbers or decimal text.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quorvane {

enum class HandleOwnerType { user, space };

const char* toWire(HandleOwnerType type);
// The value named by the trimmed, lower-cased text; none otherwise.
std::optional<HandleOwnerType> tryParseHandleOwnerType(const nlohmann::ordered_json* value);

// A resolved handle.
struct HandleTarget {
    HandleOwnerType type = HandleOwnerType::user;
    std::string id;
    std::string handle;  // lower case
    std::optional<std::string> displayName;
    bool operator==(const HandleTarget&) const = default;
    static std::optional<HandleTarget> tryParse(const nlohmann::ordered_json& body);
};

struct PublicProfileRef {
    std::string id;
    std::optional<std::string> handle;
    std::optional<std::string> displayName;
    std::optional<std::string> photoUrl;
    bool operator==(const PublicProfileRef&) const = default;
    static std::optional<PublicProfileRef> tryParse(const nlohmann::ordered_json& body);
};

// One organization on a public preview; read from a list element as it stands.
struct PublicOrgPill {
    std::string name;
    std::string role;
    bool operator==(const PublicOrgPill&) const = default;
    static std::optional<PublicOrgPill> tryParse(const nlohmann::ordered_json& element);
};

// What a signed-out visitor may see of a member.
struct PublicProfilePreview {
    std::string userId;
    std::string handle;
    std::string displayName;
    std::optional<std::string> credentials;
    std::optional<std::string> photoUrl;
    std::optional<std::string> position;
    std::optional<std::string> city;
    std::optional<std::string> state;
    std::optional<std::string> bio;
    std::optional<std::string> dentalSchool;
    std::optional<std::int64_t> graduationYear;
    std::optional<std::string> residencyProgram;
    std::optional<std::int64_t> residencyGraduationYear;
    std::optional<std::string> additionalResidencyProgram;
    std::optional<std::int64_t> additionalResidencyGraduationYear;
    std::vector<PublicOrgPill> organizations;
    std::int64_t followerCount = 0;
    std::int64_t followingCount = 0;
    std::int64_t publishedCaseCount = 0;
    bool licensedDentist = false;
    bool operator==(const PublicProfilePreview&) const = default;

    static std::optional<PublicProfilePreview> tryParse(const nlohmann::ordered_json& body);
    // "Name, DDS" when there are credentials, else the name.
    std::string nameWithCredentials() const;
    // "City, State" of the non-empty parts; none when both are empty.
    std::optional<std::string> location() const;
};

// A failed handle request, with what the server said; every part may be
// missing (no answer at all has none).
class HandleException : public std::runtime_error {
public:
    HandleException(std::optional<int> status = std::nullopt, std::optional<std::string> code = std::nullopt,
                    std::optional<std::string> message = std::nullopt);
    std::optional<int> status;
    std::optional<std::string> code;
    std::optional<std::string> message;

    bool requiresSignIn() const;
    bool isForbidden() const;
    bool isReserved() const;
    bool isConflict() const;
    bool isMalformedIdentifier() const;

    // The code of an error body: "error"."code", else the top "code".
    static std::optional<std::string> codeFrom(const nlohmann::ordered_json* body);
    // The server's text: "error", else "message", else a text body.
    static std::optional<std::string> messageFrom(const nlohmann::ordered_json* body);
    // "Handle request failed (HTTP 404, not_found)" when there is no message.
    static std::string textFor(const std::optional<int>& status, const std::optional<std::string>& code,
                               const std::optional<std::string>& message);
};

// The server has no resolve route for handles.
class HandleRouteUnavailable : public std::runtime_error {
public:
    HandleRouteUnavailable() : std::runtime_error("Handle resolver route is not available") {}
};

namespace handle_answers {
// The body's "data" object when it has one, else the body.
const nlohmann::ordered_json& unwrapped(const nlohmann::ordered_json& body);
// Any value as trimmed text; none for null, absent or empty.
std::optional<std::string> text(const nlohmann::ordered_json& object, const char* key);
// An integer, a truncated float or decimal text; none otherwise.
std::optional<std::int64_t> integer(const nlohmann::ordered_json& object, const char* key);
}  // namespace handle_answers

}  // namespace quorvane
