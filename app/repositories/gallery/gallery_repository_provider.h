#pragma once
// The photo service of the container, over the API client and the storage
// upload client.
#include <memory>

#include "app/repositories/gallery/gallery_repository.h"
#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::Provider<std::shared_ptr<GalleryRepository>> galleryRepositoryProvider;

}  // namespace quorvane
