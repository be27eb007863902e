#pragma once
// The treatments area: the treatment catalogue and the treatments attached
// to posts. Reads need a signed-in member; attaching and deleting a post's
// treatments only the post's owner may do.
#include "devserver/server/area.h"
#include "devserver/server/store.h"
#include "devserver/areas/postable/post_store.h"
#include "devserver/server/router.h"

#include <nlohmann/json.hpp>
#include <vector>

namespace quorvane::devserver {

struct TreatmentStore {
    RecordedList<nlohmann::ordered_json> catalogue;
    // {"id", "treatmentId", "areas", "postableId"} records.
    RecordedList<nlohmann::ordered_json> attached;
    RecordedValue<int> nextId{1};

    void recordChangesIn(UndoLog& undo) {
        catalogue.recordChangesIn(undo);
        attached.recordChangesIn(undo);
        nextId.recordChangesIn(undo);
    }
};

class TreatmentsApi : public Area {
public:
    static constexpr std::size_t kMaxBatch = 500;

    explicit TreatmentsApi(AreaContext& context);
    std::string name() const override { return "treatments"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

private:
    ApiReply create(const ApiRequest& request);
    ApiReply batch(const ApiRequest& request) const;
    ApiReply ofPost(const ApiRequest& request) const;
    ApiReply removeOfPost(const ApiRequest& request);
    nlohmann::ordered_json attachedTo(const std::string& postId) const;

    TreatmentStore& treatments_;
};

}  // namespace quorvane::devserver
