#pragma once
// The files area: the member's private shelf of documents (notes and
// letters written with the assistant, export cards, uploads). GET and POST
// "/documents", GET and DELETE "/documents/:id". A document is its owner's
// alone: to anyone else it does not exist. The setting "files" makes every
// route answer 503, as a backend whose Files are switched off.
#include "devserver/server/area.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace quorvane::devserver {

struct StoredDocument {
    std::string id;
    std::string ownerId;
    std::string kind;    // note, letter, export_card, upload
    std::string source;  // veska, upload, export
    std::string title;
    std::optional<std::string> body;
    std::optional<std::string> caseId;
    std::string createdAt;  // ISO-8601 UTC
};

struct FilesStore {
    RecordedList<StoredDocument> documents;
    RecordedValue<std::int64_t> made;
    void recordChangesIn(UndoLog& undo) {
        documents.recordChangesIn(undo);
        made.recordChangesIn(undo);
    }
};

class DocumentsApi : public Area {
public:
    explicit DocumentsApi(AreaContext& context);
    // "files": on, or 503.
    static std::vector<AreaSetting> settings();
    std::string name() const override { return "files"; }
    void seed(const SeedOptions& options) override;
    void addRoleResolvers(AccessGate& gate) override;
    void addRoutes(Router& router) override;

private:
    ApiReply list(const ApiRequest& request) const;
    ApiReply create(const ApiRequest& request);
    ApiReply read(const ApiRequest& request) const;
    ApiReply remove(const ApiRequest& request);
    std::optional<std::size_t> placeOf(std::string_view id) const;

    FilesStore& store_;
    Clock clock_;
    bool unavailable_ = false;
};

// The stable id of a seeded document ("dana-reyes/referral-letter").
std::string demoDocumentId(std::string_view name);

}  // namespace quorvane::devserver
