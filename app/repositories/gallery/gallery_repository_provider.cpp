#include "app/repositories/gallery/gallery_repository_provider.h"

#include "app/api/vexo_instance.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<std::shared_ptr<GalleryRepository>> galleryRepositoryProvider(
    "galleryRepositoryProvider",
    [](platform::Ref ref) -> std::shared_ptr<GalleryRepository> {
        return std::make_shared<GalleryRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)),
                                                       defaultGcsUploadVexo());
    },
    platform::Lifetime::kept);

}  // namespace quorvane
