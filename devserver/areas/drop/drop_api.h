#pragma once
// The drop area: the member's inbox of documents the backend has already
// classified, each a drop item with a proposed destination and fields,
// items that arrived together sharing a batch. GET "/api/drop/inbox", the
// item actions confirm, retype, dismiss and undo, and the confirm of a
// batch. An item and a batch are their owner's alone: to anyone else they
// do not exist. A CE certificate files into the member's CE entries, kept
// here; an entry changed since it was filed can no longer be undone.
#include "devserver/server/area.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace quorvane::devserver {

struct StoredDropItem {
    std::string id;
    std::string ownerId;
    std::optional<std::string> batchId;
    std::string type;    // wire text: "ce_certificate", "credential:state_license", ...
    std::string status;  // proposed, confirmed, edited, dismissed, undone, refused
    std::optional<std::string> band;
    std::optional<double> typeConfidence;
    nlohmann::ordered_json proposed = nlohmann::ordered_json::object();
    std::optional<std::string> destinationTable;
    std::optional<std::string> destinationId;
    nlohmann::ordered_json refusal;  // null unless refused
    std::string createdAt;
    std::optional<std::string> decidedAt;
};

// A CE entry a filed certificate made.
struct StoredCeEntry {
    std::string ownerId;
    std::string itemId;
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    // Changed by the member since it was filed.
    bool edited = false;
};

struct DropStore {
    RecordedList<StoredDropItem> items;
    RecordedMap<std::string, StoredCeEntry> ceEntries;
    void recordChangesIn(UndoLog& undo) {
        items.recordChangesIn(undo);
        ceEntries.recordChangesIn(undo);
    }
};

class DropInboxApi : public Area {
public:
    explicit DropInboxApi(AreaContext& context);
    std::string name() const override { return "drop"; }
    void seed(const SeedOptions& options) override;
    void addRoleResolvers(AccessGate& gate) override;
    void addRoutes(Router& router) override;

private:
    ApiReply inbox(const ApiRequest& request) const;
    ApiReply confirm(const ApiRequest& request);
    ApiReply retype(const ApiRequest& request);
    ApiReply dismiss(const ApiRequest& request);
    ApiReply undo(const ApiRequest& request);
    ApiReply confirmBatch(const ApiRequest& request);
    // Files the item (status proposed) with the member's edits.
    void file(std::size_t place, const nlohmann::ordered_json& edits);
    std::optional<std::size_t> placeOf(std::string_view id) const;

    DropStore& store_;
    Clock clock_;
};

// The stable ids of seeded items and batches ("dana-reyes/implant-course").
std::string demoDropItemId(std::string_view name);
std::string demoDropBatchId(std::string_view name);

}  // namespace quorvane::devserver
