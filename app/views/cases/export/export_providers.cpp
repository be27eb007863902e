#include "app/views/cases/export/export_providers.h"

#include <fstream>
#include <iterator>

#include "app/api/vexo_instance.h"
#include "app/config/imaging/imaging_config.h"
#include "app/config/theme/bundled_fonts.h"
#include "app/providers/photo/fresh_photo_url_provider.h"
#include "app/services/export/export_file_saver.h"
#include "app/services/export/export_photo_loader.h"
#include "app/views/cases/export/case_export_renderer.h"
#include "platform/state/providers.h"
#include "platform/ui/image_decode.h"

namespace quorvane {

namespace {

// Bytes that say they are a raster image within the pixel limit; anything
// else is not decoded at all.
bool exportImageWithinLimit(const std::vector<std::uint8_t>& bytes) {
    const auto size = platform::readImageHeaderSize(bytes);
    return size && size->width > 0 && size->height > 0 &&
           std::uint64_t(size->width) * std::uint64_t(size->height) <= imagingConfig().maxPixels;
}

platform::Future<CaseExportImage> decodeExportImage(std::vector<std::uint8_t> bytes) {
    if (!exportImageWithinLimit(bytes)) co_return CaseExportImage();
    auto decoding = CaseExportRenderer::decodeImage(std::move(bytes));
    co_return co_await std::move(decoding);
}

}  // namespace

std::string toProviderArgText(const ExportPhotoKey& key) {
    return "\"" + key.photoId + "\"," + (key.enhanced ? "enhanced" : "original");
}

WatermarkImageKey WatermarkImageKey::of(const WatermarkAsset& mark) { return {mark.id, mark.url}; }

std::string toProviderArgText(const WatermarkImageKey& key) { return "\"" + key.id + "\""; }

const platform::Provider<std::shared_ptr<platform::Vexo>> exportBareVexoProvider(
    "exportBareVexoProvider", [](platform::Ref) { return buildExportBareVexo(imagingConfig()); },
    platform::Lifetime::kept);

const platform::Provider<std::shared_ptr<ExportPhotoLoader>> exportPhotoLoaderProvider(
    "exportPhotoLoaderProvider",
    [](platform::Ref ref) {
        ExportPhotoLoader::Parts parts;
        parts.api = ref.notifier(vexoInstanceProvider(std::nullopt));
        parts.apiBaseUrl = ref.read(apiConfigProvider).apiBaseUrl;
        parts.bare = ref.read(exportBareVexoProvider);
        parts.imaging = imagingConfig();
        platform::ProviderContainer* container = &ref.container();
        parts.freshPhoto = [container](std::string photoId) {
            return platform::readFuture(*container, freshPhotoProvider(photoId));
        };
        return std::make_shared<ExportPhotoLoader>(std::move(parts));
    },
    platform::Lifetime::kept);

const platform::FutureProviderFamily<CaseExportImage, ExportPhotoKey> exportPhotoImageProvider(
    "exportPhotoImageProvider",
    [](platform::Ref ref, ExportPhotoKey key) -> platform::Future<CaseExportImage> {
        std::shared_ptr<ExportPhotoLoader> loader = ref.read(exportPhotoLoaderProvider);
        auto loading = loader->load(key.enhanced, key.photoId, key.url);
        std::optional<std::vector<std::uint8_t>> bytes = co_await std::move(loading);
        if (!bytes) throw ExportPhotoLoadException("fetch failed");
        auto decoding = decodeExportImage(std::move(*bytes));
        CaseExportImage image = co_await std::move(decoding);
        if (!image) throw ExportPhotoLoadException("decode failed");
        co_return image;
    },
    platform::Lifetime::autoDispose,
    [](int, std::exception_ptr) { return std::optional<platform::Duration>(); });

const platform::FutureProviderFamily<CaseExportImage, WatermarkImageKey> watermarkImageProvider(
    "watermarkImageProvider",
    [](platform::Ref ref, WatermarkImageKey key) -> platform::Future<CaseExportImage> {
        if (key.url.empty() || !isSecureImageUrl(key.url, imagingConfig())) co_return CaseExportImage();
        auto fetching = fetchExportBytes(ref.read(exportBareVexoProvider), key.url, kExportMarkMaxBytes);
        std::optional<std::vector<std::uint8_t>> bytes = co_await std::move(fetching);
        if (!bytes) co_return CaseExportImage();
        auto decoding = decodeExportImage(std::move(*bytes));
        co_return co_await std::move(decoding);
    },
    platform::Lifetime::autoDispose);

const platform::FutureProviderFamily<CaseExportImage, bool> quorvaneLogoImageProvider(
    "quorvaneLogoImageProvider",
    [](platform::Ref, bool dark) -> platform::Future<CaseExportImage> {
        const std::string path = BundledFonts::assetsDirectory() + "/images/export-quorvane-mark-" +
                                 (dark ? "dark" : "light") + ".png";
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.empty()) co_return CaseExportImage();
        auto decoding = CaseExportRenderer::decodeImage(std::move(bytes));
        co_return co_await std::move(decoding);
    },
    platform::Lifetime::autoDispose);

}  // namespace quorvane
