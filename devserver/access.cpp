#include "devserver/access.h"

#include <algorithm>
#include <stdexcept>

namespace quorvane::devserver {

Access Access::open() {
    Access a;
    a.kind_ = Kind::open;
    return a;
}

Access Access::member() { return Access(); }

Access Access::memberInPath(std::string param) {
    Access a;
    a.kind_ = Kind::memberInPath;
    a.param_ = std::move(param);
    return a;
}

Access Access::admin() {
    Access a;
    a.kind_ = Kind::admin;
    return a;
}

Access Access::roleIn(std::string resource, std::string param, std::vector<std::string> roles) {
    Access a;
    a.kind_ = Kind::roleInResource;
    a.resource_ = std::move(resource);
    a.param_ = std::move(param);
    a.roles_ = std::move(roles);
    return a;
}

Access Access::orAdmin() const {
    Access a = *this;
    a.adminToo_ = true;
    return a;
}

std::string Access::describe() const {
    std::string text;
    switch (kind_) {
        case Kind::open: return "open";
        case Kind::member: return "member";
        case Kind::admin: return "admin";
        case Kind::memberInPath: text = "the member :" + param_; break;
        case Kind::roleInResource: {
            text = resource_ + " ";
            for (std::size_t i = 0; i < roles_.size(); ++i) {
                if (i > 0) text += i + 1 == roles_.size() ? " or " : ", ";
                text += roles_[i];
            }
            text += " of :" + param_;
            break;
        }
    }
    return adminToo_ ? text + " or an admin" : text;
}

void AccessGate::addRoleResolver(std::string resource, RoleResolver resolver) {
    if (resolvers_.count(resource) != 0) {
        throw std::logic_error("two areas resolve roles in the resource \"" + resource + "\"");
    }
    resolvers_.emplace(std::move(resource), std::move(resolver));
}

AccessDecision AccessGate::check(const Access& access, const std::optional<std::string>& bearerToken,
                                 const std::map<std::string, std::string>& params) const {
    AccessDecision decision;
    if (!access.needsMember()) return decision;
    if (!bearerToken) {
        decision.outcome = AccessOutcome::missingToken;
        return decision;
    }
    auto member = authenticate_ ? authenticate_(*bearerToken) : std::nullopt;
    if (!member) {
        decision.outcome = AccessOutcome::invalidToken;
        return decision;
    }
    decision.memberId = *member;
    const bool admin = isAdmin_ && isAdmin_(*member);
    auto param = [&]() -> std::string {
        auto it = params.find(access.param());
        return it == params.end() ? std::string() : it->second;
    };
    bool allowed = false;
    switch (access.kind()) {
        case Access::Kind::open:
        case Access::Kind::member: allowed = true; break;
        case Access::Kind::admin: allowed = admin; break;
        case Access::Kind::memberInPath: allowed = param() == *member || (access.adminToo() && admin); break;
        case Access::Kind::roleInResource: {
            auto resolver = resolvers_.find(access.resource());
            if (resolver == resolvers_.end()) throw std::logic_error("no role resolver for " + access.resource());
            auto roles = resolver->second(param(), *member);
            if (!roles) {
                decision.outcome = AccessOutcome::noSuchResource;
                return decision;
            }
            allowed = (access.adminToo() && admin) ||
                      std::any_of(roles->begin(), roles->end(), [&](const std::string& role) {
                          return std::find(access.roles().begin(), access.roles().end(), role) != access.roles().end();
                      });
            break;
        }
    }
    if (!allowed) decision.outcome = AccessOutcome::forbidden;
    return decision;
}

}  // namespace quorvane::devserver
