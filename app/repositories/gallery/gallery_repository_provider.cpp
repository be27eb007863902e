#include "app/repositories/gallery/gallery_repository_provider.h"

#include "app/api/vexo_instance.h"
#include "app/core/buses/app_buses.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<std::shared_ptr<GalleryRepository>> galleryRepositoryProvider(
    "galleryRepositoryProvider",
    [](platform::Ref ref) -> std::shared_ptr<GalleryRepository> {
        GalleryOptions options;
        options.buses = ref.read(appBusesProvider);
        return std::make_shared<GalleryRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)),
                                                       defaultGcsUploadVexo(options.imaging), std::move(options));
    },
    platform::Lifetime::kept);

}  // namespace quorvane
