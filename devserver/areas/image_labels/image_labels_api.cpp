#include "devserver/areas/image_labels/image_labels_api.h"

#include "devserver/server/access.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

ImageLabelsApi::ImageLabelsApi(AreaContext& context)
    : store_(context.store.part<ImageLabelStore>()),
      photos_(context.store.part<PhotoStore>()),
      members_(context.store.part<MemberStore>()) {}

void ImageLabelsApi::addRoutes(Router& router) {
    router.add("POST", "/image-labels", Access::member(), [this](ApiRequest& r) { return submit(r); });
}

ApiReply ImageLabelsApi::submit(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto photoId = bodyText(*body, "photoId");
    const nlohmann::ordered_json* labels = body->contains("labels") ? &(*body)["labels"] : nullptr;
    if (!photoId || labels == nullptr || !labels->is_array()) return invalidRequest("photoId and labels are required.");
    for (const auto& label : *labels) {
        if (!label.is_object() || !bodyText(label, "labelType")) return invalidRequest("Every label needs a labelType.");
    }
    auto photo = photos_.photos.find(*photoId);
    if (photo == photos_.photos.end() || !photo->second.finalized) return notFound("No such photo.");
    if (photo->second.ownerId != request.memberId && !members_.isAdmin(request.memberId)) return forbidden();
    for (auto label : *labels) {
        label["photoId"] = *photoId;
        store_.labels.push_back(std::move(label));
    }
    return jsonReply(nlohmann::ordered_json{{"written", labels->size()}});
}

}  // namespace quorvane::devserver
