#pragma once
// A photo read again from the photo service for newly signed URLs, held
// while those URLs stay valid, so every view of it shares one read.
#include <optional>
#include <string>

#include "app/models/photo/image_tier.h"
#include "app/models/photo/photo_model.h"
#include "platform/async/event_loop.h"
#include "platform/state/provider_types.h"

namespace quorvane {

using FreshPhotoFamily = platform::FutureProviderFamily<std::optional<PhotoModel>, std::string>;
extern const FreshPhotoFamily freshPhotoProvider;

// How long a freshly read photo is held: 60 s before the earliest expiry of
// its signed URLs, 600 s when none has one; zero or less holds nothing.
platform::Duration freshPhotoCacheLifetime(const PhotoModel& photo, const platform::Clock& clock);

std::optional<std::string> freshTieredUrl(const std::optional<PhotoModel>& photo, ImageTier tier);
std::optional<std::string> freshEnhancedUrl(const std::optional<PhotoModel>& photo);

}  // namespace quorvane
