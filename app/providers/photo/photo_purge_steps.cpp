#include "app/providers/photo/photo_purge_steps.h"

#include "app/providers/photo/photo_decoder_provider.h"
#include "app/services/auth/session/session_hooks.h"
#include "app/services/image/photo_disk_cache.h"

namespace quorvane {

void addPhotoCachePurgeSteps(SessionSteps& all) {
    all.photoDiskCachePurge = [](platform::ProviderContainer& container) {
        return photoDiskCacheOf(&container)->clear();
    };
    SessionPurgeSteps& steps = all.purge;
    steps.clearImageCache = [] { platform::image::ImageMemoryCache::shared().clear(); };
    steps.clearPhotoPrefetchCache = [] { clearPhotoPrefetchCache(); };
    steps.invalidatePhotoDecoder = [](platform::ProviderContainer& container) {
        photoDecoderProviderFamily.invalidateAll(container);
    };
}

}  // namespace quorvane
