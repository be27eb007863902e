#include "devserver/areas/email_templates/email_templates_api.h"

#include <algorithm>

#include "devserver/server/clock.h"
#include "devserver/server/demo_seed.h"
#include "platform/base/ascii.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::int64_t kTemplateDay = 24 * 60 * 60;
constexpr std::size_t kMaxPreheaderLength = 500;

ApiReply templateRefusal(int status, const std::string& sentence) {
    return jsonReply(Json{{"success", false}, {"error", sentence}}, status);
}

bool blankTemplateText(const std::string& text) { return platform::asciiTrim(text).empty(); }

}  // namespace

EmailTemplatesApi::EmailTemplatesApi(AreaContext& context)
    : templates_(context.store.part<EmailTemplateStore>()), clock_(context.clock) {}

std::string EmailTemplatesApi::seededTemplateId(std::string_view key) { return demoId("email-template", key); }

void EmailTemplatesApi::seed(const SeedOptions&) {
    struct Seeded {
        const char* key;
        const char* name;
        const char* subject;
        const char* preheader;  // null: none
        const char* body;
        int createdDaysAgo;
        int updatedDaysAgo;
    };
    const Seeded seeded[] = {
        {"welcome", "Welcome", "Welcome to Quorvane, {{first_name}}", "Your professional network is ready",
         "<h1>Welcome, {{first_name}}!</h1>\n<p>Your account is active. Sign in to meet colleagues, share cases and "
         "join spaces.</p>",
         120, 12},
        {"waitlist-approved", "Waitlist Approved", "You're in: activate your Quorvane account",
         "One step left to join", "<p>Hello {{first_name}},</p>\n<p>Your application was approved. "
         "<a href=\"{{activation_link}}\">Activate your account</a> to sign in.</p>",
         110, 30},
        {"waitlist-rejected", "Waitlist Rejected", "About your Quorvane application", nullptr,
         "<p>Hello {{first_name}},</p>\n<p>We could not approve your application: {{reason}}</p>", 110, 45},
        {"invitation", "Invitation", "{{inviter_name}} invited you to Quorvane", "A colleague saved you a place",
         "<p>{{inviter_name}} thinks you would enjoy Quorvane.</p>\n<p><a href=\"{{invite_link}}\">Accept the "
         "invitation</a></p>",
         90, 5},
        {"password-reset", "Password Reset", "Reset your Quorvane password", "The link works for one hour",
         "<p>Someone asked to reset the password of this account.</p>\n<p><a href=\"{{reset_link}}\">Choose a new "
         "password</a>; if it was not you, ignore this e-mail.</p>",
         150, 60},
    };
    const std::int64_t now = clock_();
    for (const Seeded& row : seeded) {
        StoredEmailTemplate t;
        t.id = seededTemplateId(row.key);
        t.name = row.name;
        t.subject = row.subject;
        t.body = row.body;
        if (row.preheader) t.preheader = row.preheader;
        t.createdAt = now - row.createdDaysAgo * kTemplateDay;
        t.updatedAt = now - row.updatedDaysAgo * kTemplateDay;
        templates_.templates.push_back(std::move(t));
    }
}

Json EmailTemplatesApi::recordOf(const StoredEmailTemplate& t) {
    return Json{{"id", t.id},
                {"name", t.name},
                {"subject", t.subject},
                {"body", t.body},
                {"preheader", t.preheader ? Json(*t.preheader) : Json(nullptr)},
                {"created_at", utcTimestamp(t.createdAt)},
                {"updated_at", utcTimestamp(std::max(t.updatedAt, t.createdAt))}};
}

std::optional<std::size_t> EmailTemplatesApi::placeOf(const std::string& id) const {
    for (std::size_t i = 0; i < templates_.templates.size(); ++i)
        if (templates_.templates[i].id == id) return i;
    return std::nullopt;
}

ApiReply EmailTemplatesApi::list() const {
    Json records = Json::array();
    for (const StoredEmailTemplate& t : templates_.templates) records.push_back(recordOf(t));
    return jsonReply(Json{{"success", true}, {"data", {{"templates", records}}}});
}

ApiReply EmailTemplatesApi::one(const ApiRequest& request) const {
    auto place = placeOf(request.param("id"));
    if (!place) return templateRefusal(404, "No such email template.");
    return jsonReply(Json{{"success", true}, {"data", recordOf(templates_.templates[*place])}});
}

ApiReply EmailTemplatesApi::update(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::optional<std::string> name = fields.text("name", FieldKind::name);
    const std::optional<std::string> subject = fields.text("subject", FieldKind::title);
    const std::optional<std::string> html = fields.text("body");
    const std::optional<std::string> preheader = fields.text("preheader", FieldKind::title, kMaxPreheaderLength);
    if (!fields.ok()) return fields.refusal();
    if (!name || blankTemplateText(*name)) return templateRefusal(400, "A template needs a name.");
    if (!subject || blankTemplateText(*subject)) return templateRefusal(400, "A template needs a subject.");
    if (!html || blankTemplateText(*html)) return templateRefusal(400, "A template needs a body.");
    auto place = placeOf(request.param("id"));
    if (!place) return templateRefusal(404, "No such email template.");
    StoredEmailTemplate& t = templates_.templates.edit(*place);
    t.name = *name;
    t.subject = *subject;
    t.body = *html;
    // An empty preheader clears it; no key keeps it.
    if (preheader) t.preheader = preheader->empty() ? std::nullopt : preheader;
    t.updatedAt = clock_();
    return jsonReply(Json{{"success", true}, {"message", "Template updated."}, {"data", recordOf(t)}});
}

void EmailTemplatesApi::addRoutes(Router& router) {
    router.add("GET", "/api/admin/emails/templates", Access::admin(), [this](ApiRequest&) { return list(); });
    router.add("GET", "/api/admin/emails/templates/:id", Access::admin(), [this](ApiRequest& r) { return one(r); });
    router.add("PUT", "/api/admin/emails/templates/:id", Access::admin(), [this](ApiRequest& r) { return update(r); });
}

}  // namespace quorvane::devserver
