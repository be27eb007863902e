#include "devserver/server/access.h"

#include <algorithm>
#include <stdexcept>

namespace quorvane::devserver {

Access Access::open() {
    Access a;
    a.kind_ = Kind::open;
    return a;
}

Access Access::optionalMember() {
    Access a;
    a.kind_ = Kind::optionalMember;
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

Access Access::readerOf(std::string resource, std::string param) {
    Access a;
    a.kind_ = Kind::readerOfResource;
    a.resource_ = std::move(resource);
    a.param_ = std::move(param);
    return a;
}

Access Access::fromBody() const {
    Access a = *this;
    a.paramInBody_ = true;
    return a;
}

Access Access::orAdmin() const {
    Access a = *this;
    a.adminToo_ = true;
    return a;
}

std::string Access::describe() const {
    std::string text;
    const std::string param = (paramInBody_ ? "body " : ":") + param_;
    switch (kind_) {
        case Kind::open: return "open";
        case Kind::optionalMember: return "optional member";
        case Kind::member: return "member";
        case Kind::admin: return "admin";
        case Kind::memberInPath: text = "the member " + param; break;
        case Kind::readerOfResource: text = "reader of " + resource_ + " " + param; break;
        case Kind::roleInResource: {
            text = resource_ + " ";
            for (std::size_t i = 0; i < roles_.size(); ++i) {
                if (i > 0) text += i + 1 == roles_.size() ? " or " : ", ";
                text += roles_[i];
            }
            text += " of " + param;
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

void AccessGate::addReadRule(std::string resource, ReadRule rule) {
    if (readRules_.count(resource) != 0) {
        throw std::logic_error("two areas give the read rule of the resource \"" + resource + "\"");
    }
    readRules_.emplace(std::move(resource), std::move(rule));
}

AccessOutcome AccessGate::mayRead(std::string_view resource, std::string_view id, std::string_view memberId) const {
    std::string kind(resource);
    std::string current(id);
    // A rule defers to another resource a few times at most (a photo to its
    // parent, the parent to its post); more is a loop between rules.
    for (int hops = 0; hops < 8; ++hops) {
        auto rule = readRules_.find(kind);
        if (rule == readRules_.end()) throw std::logic_error("no read rule for " + kind);
        ReadVerdict verdict = rule->second(current, memberId);
        switch (verdict.kind) {
            case ReadVerdict::Kind::allowed: return AccessOutcome::allowed;
            case ReadVerdict::Kind::forbidden: return AccessOutcome::forbidden;
            case ReadVerdict::Kind::missing: return AccessOutcome::noSuchResource;
            case ReadVerdict::Kind::as:
                kind = std::move(verdict.resource);
                current = std::move(verdict.id);
                break;
        }
    }
    throw std::logic_error("the read rules of " + std::string(resource) + " defer to each other without end");
}

AccessDecision AccessGate::check(const Access& access, const std::optional<std::string>& bearerToken,
                                 const std::map<std::string, std::string>& params) const {
    AccessDecision decision;
    if (access.kind() == Access::Kind::optionalMember) {
        if (auto member = bearerToken && authenticate_ ? authenticate_(*bearerToken) : std::nullopt) {
            decision.memberId = *member;
        }
        return decision;
    }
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
        case Access::Kind::optionalMember:
        case Access::Kind::member: allowed = true; break;
        case Access::Kind::readerOfResource: {
            if (access.adminToo() && admin) {
                allowed = true;
                break;
            }
            const AccessOutcome outcome = mayRead(access.resource(), param(), *member);
            if (outcome == AccessOutcome::noSuchResource) {
                decision.outcome = outcome;
                return decision;
            }
            allowed = outcome == AccessOutcome::allowed;
            break;
        }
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
