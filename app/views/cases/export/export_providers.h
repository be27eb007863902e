#pragma once
// The decoded images an export card is drawn from (the case photo in the
// variant that was checked, the member's mark, the product's mark) and the
// photo loader with its bare client.
#include <memory>
#include <string>

#include "app/views/cases/export/case_export_card.h"
#include "platform/state/provider_types.h"

namespace platform {
class Vexo;
}

namespace quorvane {

class ExportPhotoLoader;

struct ExportPhotoKey {
    std::string photoId;
    std::string url;
    bool enhanced = false;
    bool operator==(const ExportPhotoKey&) const = default;
    bool operator<(const ExportPhotoKey& o) const {
        return std::tie(photoId, url, enhanced) < std::tie(o.photoId, o.url, o.enhanced);
    }
};
// The id and the variant only: a signed address stays out of names and logs.
std::string toProviderArgText(const ExportPhotoKey& key);

struct WatermarkImageKey {
    std::string id;
    std::string url;
    bool operator==(const WatermarkImageKey&) const = default;
    bool operator<(const WatermarkImageKey& o) const { return std::tie(id, url) < std::tie(o.id, o.url); }
    static WatermarkImageKey of(const WatermarkAsset& mark);
};
std::string toProviderArgText(const WatermarkImageKey& key);

// Kept alive: one loader and one bare client for the container's life.
extern const platform::Provider<std::shared_ptr<platform::Vexo>> exportBareVexoProvider;
extern const platform::Provider<std::shared_ptr<ExportPhotoLoader>> exportPhotoLoaderProvider;
// Fails with ExportPhotoLoadException "fetch failed" or "decode failed";
// never retried by itself (the sheet's "Try again" invalidates it).
extern const platform::FutureProviderFamily<CaseExportImage, ExportPhotoKey> exportPhotoImageProvider;
// A null image when the mark has no image or it does not load.
extern const platform::FutureProviderFamily<CaseExportImage, WatermarkImageKey> watermarkImageProvider;
// The product's mark, dark (true) or light; a null image on any failure.
extern const platform::FutureProviderFamily<CaseExportImage, bool> quorvaneLogoImageProvider;

}  // namespace quorvane
