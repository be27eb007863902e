#pragma once
// The gallery repository of the container, over the API client. Uploads
// answer none until the photo upload protocol is plugged in.
#include <memory>

#include "app/repositories/gallery/gallery_repository.h"
#include "platform/state/providers.h"

namespace quorvane {

extern const platform::Provider<std::shared_ptr<GalleryRepository>> galleryRepositoryProvider;

}  // namespace quorvane
