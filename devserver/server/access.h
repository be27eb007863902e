#pragma once
// Who may call a route or a gRPC method, declared beside it and checked
// before its handler runs: nobody needs to sign in (open, or optionally a
// member), any signed-in member, the member a path parameter names, an
// administrator, a member holding a role within a resource (a space owner,
// a course grader, ...), whose roles the resource's area tells through a
// resolver, or a member who may read a resource, as the resource's area
// tells through a read rule (a rule may defer to another resource: a
// photo is read as its post is).
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::devserver {

class Access {
public:
    enum class Kind { open, optionalMember, member, memberInPath, admin, roleInResource, readerOfResource };

    static Access open();
    // Open, and the acting member is known when a valid token is sent (a
    // token that is not valid counts as none).
    static Access optionalMember();
    static Access member();
    // The member whose id the path parameter `param` holds.
    static Access memberInPath(std::string param);
    static Access admin();
    // A member holding one of `roles` in the resource of kind `resource`
    // whose id the path parameter `param` holds.
    static Access roleIn(std::string resource, std::string param, std::vector<std::string> roles);
    // A member who may read the resource of kind `resource` whose id the
    // path parameter `param` holds (the read rule of that kind decides).
    static Access readerOf(std::string resource, std::string param);
    // The same, and administrators as well.
    Access orAdmin() const;
    // The policy's parameter is a text field of the JSON body rather than a
    // path parameter.
    Access fromBody() const;

    Kind kind() const { return kind_; }
    const std::string& param() const { return param_; }
    const std::string& resource() const { return resource_; }
    const std::vector<std::string>& roles() const { return roles_; }
    bool adminToo() const { return adminToo_; }
    bool paramInBody() const { return paramInBody_; }
    bool needsMember() const { return kind_ != Kind::open && kind_ != Kind::optionalMember; }

    // The policy as the README writes it: "open", "member", "the member
    // :id or an admin", "space owner or moderator of :id", "reader of post
    // :id", "post owner of body postableId".
    std::string describe() const;

private:
    Kind kind_ = Kind::member;
    std::string param_;
    std::string resource_;
    std::vector<std::string> roles_;
    bool adminToo_ = false;
    bool paramInBody_ = false;
};

// The roles the member holds in the resource (empty: none), or nullopt when
// there is no such resource.
using RoleResolver =
    std::function<std::optional<std::vector<std::string>>(std::string_view resourceId, std::string_view memberId)>;

// What a read rule says of a member and a resource: allowed, refused, no
// such resource, or "as that other resource" (a photo as its post).
struct ReadVerdict {
    enum class Kind { allowed, forbidden, missing, as };
    Kind kind = Kind::allowed;
    std::string resource;  // for `as`
    std::string id;

    static ReadVerdict allow() { return {}; }
    static ReadVerdict forbid() { return {Kind::forbidden, {}, {}}; }
    static ReadVerdict missing() { return {Kind::missing, {}, {}}; }
    static ReadVerdict as(std::string resource, std::string id) {
        return {Kind::as, std::move(resource), std::move(id)};
    }
};

using ReadRule = std::function<ReadVerdict(std::string_view resourceId, std::string_view memberId)>;

enum class AccessOutcome {
    allowed,
    missingToken,  // no bearer token sent
    invalidToken,  // a token that is not valid, or of no existing member
    forbidden,
    noSuchResource,
};

struct AccessDecision {
    AccessOutcome outcome = AccessOutcome::allowed;
    std::string memberId;  // the acting member, once known
};

// The one checker of access policies, shared by the REST router and the
// gRPC services, so both answer the same for the same caller.
class AccessGate {
public:
    // The member id a bearer token stands for, or nullopt.
    using Authenticator = std::function<std::optional<std::string>(std::string_view token)>;
    using AdminCheck = std::function<bool(std::string_view memberId)>;

    void setAuthenticator(Authenticator authenticate) { authenticate_ = std::move(authenticate); }
    void setAdminCheck(AdminCheck isAdmin) { isAdmin_ = std::move(isAdmin); }
    // Throws std::logic_error when the kind of resource has a resolver already.
    void addRoleResolver(std::string resource, RoleResolver resolver);
    bool hasRoleResolver(const std::string& resource) const { return resolvers_.count(resource) != 0; }
    // Throws std::logic_error when the kind of resource has a read rule already.
    void addReadRule(std::string resource, ReadRule rule);
    bool hasReadRule(const std::string& resource) const { return readRules_.count(resource) != 0; }

    // Whether the member may read the resource: allowed, forbidden or
    // noSuchResource, following the rules through the resources they defer
    // to. The one answer to "may this member see it" for routes and lists.
    AccessOutcome mayRead(std::string_view resource, std::string_view id, std::string_view memberId) const;

    // `params` holds the values the policy's parameter refers to (the path
    // parameters of a route, the request fields of a gRPC call).
    AccessDecision check(const Access& access, const std::optional<std::string>& bearerToken,
                         const std::map<std::string, std::string>& params) const;

private:
    Authenticator authenticate_;
    AdminCheck isAdmin_;
    std::map<std::string, RoleResolver> resolvers_;
    std::map<std::string, ReadRule, std::less<>> readRules_;
};

}  // namespace quorvane::devserver
