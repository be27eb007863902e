#pragma once
// The credential vault's documents: a member signs an upload (PDF, JPEG,
// PNG, HEIC or WebP, at most 5,242,880 bytes), PUTs the bytes straight to
// the storage listener with exactly the signed headers, then confirms the
// stored object, saying that it holds no patient information. A stored
// document is read back through a short-lived signed URL. Every upload slot
// and document is its member's alone: another member's answers 404.
#include "devserver/server/area.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quorvane::devserver {

// A signed upload waiting for its bytes and its confirmation.
struct CredentialUploadSlot {
    std::string memberId;
    std::string objectPath;
    std::string contentType;
    std::int64_t sizeBytes = 0;
    std::int64_t issuedAt = 0;
    // Set by the storage PUT; moved, never copied.
    std::shared_ptr<const std::string> bytes;
    bool confirmed = false;
};

struct CredentialDocument {
    std::string id;
    // The upload it was made from ("" for a seeded one).
    std::string slotId;
    std::string memberId;
    std::string title;
    std::string contentType;
    std::shared_ptr<const std::string> bytes;
    std::int64_t createdAt = 0;
};

struct CredentialDocumentsStore {
    // By the slot id of the signed URL.
    RecordedMap<std::string, CredentialUploadSlot> slots;
    RecordedMap<std::string, CredentialDocument> documents;
    RecordedValue<std::int64_t> nextNumber{1};
    // A capture's backend sequences under way: an upload from its sign to
    // the reading of its document, a save from its change to its confirm.
    // Tests read how many ran at once.
    RecordedSet<std::string> openSequences;
    RecordedValue<std::int64_t> mostOpenSequences{0};

    void openSequence(const std::string& key) {
        openSequences.insert(key);
        if (static_cast<std::int64_t>(openSequences.size()) > mostOpenSequences.get())
            mostOpenSequences.set(static_cast<std::int64_t>(openSequences.size()));
    }
    void closeSequence(const std::string& key) { openSequences.erase(key); }

    // The member's document `id`, or null (none, or another member's).
    const CredentialDocument* documentOf(const std::string& id, const std::string& memberId) const {
        auto it = documents.find(id);
        return it == documents.end() || it->second.memberId != memberId ? nullptr : &it->second;
    }

    void recordChangesIn(UndoLog& undo) {
        slots.recordChangesIn(undo);
        documents.recordChangesIn(undo);
        nextNumber.recordChangesIn(undo);
        openSequences.recordChangesIn(undo);
        mostOpenSequences.recordChangesIn(undo);
    }
};

class CredentialDocumentsApi : public Area {
public:
    explicit CredentialDocumentsApi(AreaContext& context);
    std::string name() const override { return "credential_documents"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;
    void addStorageRoutes(Router& router) override;

    static constexpr std::int64_t kMaxDocumentBytes = 5242880;
    // A download link is for opening the document now, not for keeping.
    static constexpr std::int64_t kDownloadLifetime = 120;

private:
    ApiReply sign(const ApiRequest& request);
    ApiReply putObject(ApiRequest& request);
    ApiReply confirm(const ApiRequest& request);
    ApiReply downloadUrl(const ApiRequest& request) const;
    ApiReply getObject(const ApiRequest& request) const;

    // "x-goog-date", "x-goog-expires" and "x-goog-signature" for `method`
    // on `path`, the signature also covering `extra` (the PUT's type and size).
    std::string signedQuery(const std::string& method, const std::string& path, std::int64_t lifetime,
                            const std::string& extra) const;
    bool signatureHolds(const ApiRequest& request, std::int64_t lifetime, const std::string& extra) const;
    std::string signatureOf(const std::string& method, const std::string& path, std::int64_t issued,
                            std::int64_t lifetime, const std::string& extra) const;

    CredentialDocumentsStore& store_;
    Clock clock_;
    std::function<std::string()> storageBaseUrl_;
    std::string signingKey_;
    std::int64_t uploadLifetime_;
    bool unavailable_ = false;
};

}  // namespace quorvane::devserver
