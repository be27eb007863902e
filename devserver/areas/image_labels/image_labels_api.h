#pragma once
// The assistant's image labels: a clinician's labels of a stored photo (the
// tooth a case's cover shows). Only the photo's uploader, or an
// administrator, labels it. Nothing is seeded: labels come from cases made
// while the server runs.
#include <nlohmann/json.hpp>

#include <vector>

#include "devserver/server/area.h"
#include "devserver/server/store.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/areas/photo/photo_store.h"
#include "devserver/server/router.h"

namespace quorvane::devserver {

// The labels written, each with its "photoId", in order.
struct ImageLabelStore {
    RecordedList<nlohmann::ordered_json> labels;

    void recordChangesIn(UndoLog& undo) { labels.recordChangesIn(undo); }
};

class ImageLabelsApi : public Area {
public:
    explicit ImageLabelsApi(AreaContext& context);
    std::string name() const override { return "image_labels"; }
    void addRoutes(Router& router) override;

private:
    ApiReply submit(const ApiRequest& request);

    ImageLabelStore& store_;
    const PhotoStore& photos_;
    const MemberStore& members_;
};

}  // namespace quorvane::devserver
