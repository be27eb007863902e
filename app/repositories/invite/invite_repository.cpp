#include "app/repositories/invite/invite_repository.h"

#include <nlohmann/json.hpp>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/http/vexo_exception.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

// The hint names the operation only: an invitation id is a bearer link.
void report(std::exception_ptr error, const std::string& function) {
    try {
        platform::sentry::Hint hint = reportHint("InviteRepository", function);
        SentryService::instance().captureException(std::move(error), std::move(hint));
    } catch (...) {
    }
}

// A status the caller reads itself, not a failure.
platform::Options anyStatus() {
    platform::Options o;
    o.validateStatus = [](int) { return true; };
    return o;
}

}  // namespace

platform::Future<std::vector<InviteModel>> RestInviteRepository::listSpaceInvites(std::string spaceId) {
    auto api = api_;
    std::vector<InviteModel> out;
    try {
        auto pending = api->client()->get(Endpoints::spaceInvites(spaceId), {}, anyStatus());
        auto r = co_await std::move(pending);
        if (r.statusCode != 200) co_return out;
        const Json* body = r.data.json();
        if (body == nullptr) co_return out;
        const Json* list = body;
        if (body->is_object()) {
            auto it = body->find("data");
            list = it == body->end() ? nullptr : &*it;
        }
        if (list == nullptr || !list->is_array()) co_return out;
        // One unreadable entry is reported and skipped; the rest still shows.
        for (const Json& entry : *list) {
            try {
                out.push_back(_inviteFromJson(entry));
            } catch (...) {
                report(std::current_exception(), "listSpaceInvites()");
            }
        }
    } catch (...) {
        report(std::current_exception(), "listSpaceInvites()");
        out.clear();
    }
    co_return out;
}

platform::Future<ResendOutcome> RestInviteRepository::resendInvite(std::string inviteId) {
    auto api = api_;
    ResendOutcome outcome;
    try {
        auto pending = api->client()->post(Endpoints::inviteResend(inviteId), {}, {}, anyStatus());
        auto r = co_await std::move(pending);
        if (r.statusCode != 200) co_return outcome;
        outcome.success = true;
        outcome.emailSent = true;
        const Json* body = r.data.json();
        if (body != nullptr && body->is_object()) {
            auto it = body->find("emailSent");
            if (it != body->end() && it->is_boolean()) outcome.emailSent = it->get<bool>();
        }
    } catch (...) {
        report(std::current_exception(), "resendInvite()");
        outcome = {};
    }
    co_return outcome;
}

platform::Future<bool> RestInviteRepository::deleteInvite(std::string inviteId) {
    auto api = api_;
    bool cancelled = false;
    try {
        auto pending = api->client()->del("/invites/" + Endpoints::seg(inviteId), {}, {}, anyStatus());
        auto r = co_await std::move(pending);
        cancelled = r.statusCode == 200 || r.statusCode == 204;
    } catch (...) {
        report(std::current_exception(), "deleteInvite()");
        cancelled = false;
    }
    co_return cancelled;
}

}  // namespace quorvane
