#pragma once
// The e-mail templates area: the texts of the e-mails the platform sends
// (invitations, waiting-list decisions, password resets), as the messaging
// service holds them. Administrators alone list, read and edit them; there
// is no way to add or remove one.
#include "devserver/server/area.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

#include <nlohmann/json.hpp>

namespace quorvane::devserver {

struct StoredEmailTemplate {
    std::string id;
    std::string name;
    std::string subject;
    std::string body;
    std::optional<std::string> preheader;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
};

struct EmailTemplateStore {
    RecordedList<StoredEmailTemplate> templates;
    void recordChangesIn(UndoLog& undo) { templates.recordChangesIn(undo); }
};

class EmailTemplatesApi : public Area {
public:
    explicit EmailTemplatesApi(AreaContext& context);
    std::string name() const override { return "email_templates"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

    // The seeded template of `key` ("welcome", "waitlist-approved", ...).
    static std::string seededTemplateId(std::string_view key);
    static nlohmann::ordered_json recordOf(const StoredEmailTemplate& stored);

private:
    ApiReply list() const;
    ApiReply one(const ApiRequest& request) const;
    ApiReply update(const ApiRequest& request);
    std::optional<std::size_t> placeOf(const std::string& id) const;

    EmailTemplateStore& templates_;
    Clock clock_;
};

}  // namespace quorvane::devserver
