#include "app/views/screen_crop/screen_crop_flow.h"

#include <gtkmm/widget.h>

#include <any>
#include <memory>

#include "app/views/screen_crop/screen_crop_page.h"
#include "app/utils/temporary_files.h"
#include "app/views/photo/uploader_controller.h"
#include "platform/router/gtk/navigator.h"
#include "platform/state/providers.h"
#include "platform/ui/widget_watch.h"

namespace quorvane {

namespace {

constexpr const char* kScreenCropPageName = "screen-crop";

ScreenCropOperations operationsOf(std::shared_ptr<const ScreenCropEngine> engine) {
    ScreenCropOperations ops;
    ops.prepare = [engine](std::vector<std::uint8_t> bytes, bool detect) {
        return engine->prepare(std::move(bytes), detect);
    };
    ops.warp = [engine](std::vector<std::uint8_t> bytes, CropQuad quad) { return engine->warp(std::move(bytes), quad); };
    return ops;
}

ScreenCropOperations operationsFor(platform::ProviderContainer* container) {
    if (container) return platform::read(*container, screenCropOperationsProvider);
    return operationsOf(std::make_shared<const ScreenCropEngine>());
}

}  // namespace

const platform::Provider<ScreenCropOperations> screenCropOperationsProvider(
    "screenCropOperationsProvider", [](platform::Ref ref) { return operationsOf(ref.read(screenCropEngineProvider)); });

platform::Future<ScreenCropResult> showScreenCropPage(Gtk::Widget& context, std::vector<std::uint8_t> bytes,
                                                      bool detect, std::optional<ScreenCropPrepared> prepared) {
    platform::Router* router = platform::routerOf(context);
    if (!router) co_return ScreenCropResult{};
    ScreenCropOperations ops = operationsFor(router->container());
    platform::PageRoute page;
    page.name = kScreenCropPageName;
    page.fullscreenDialog = true;
    auto payload = std::make_shared<std::optional<std::vector<std::uint8_t>>>(std::move(bytes));
    auto ready = std::make_shared<std::optional<ScreenCropPrepared>>(std::move(prepared));
    page.builder = [router, ops, payload, ready, detect](platform::RouteContext&) -> Gtk::Widget* {
        auto* view = Gtk::make_managed<ScreenCropPage>(
            ops, payload->value_or(std::vector<std::uint8_t>{}), detect, *ready, [router](ScreenCropResult result) {
                const platform::PageEntry* top = router->top();
                // One crop page at a time, so the crop page on top is this one.
                if (top && top->page && top->page->name == kScreenCropPageName) router->pop(std::move(result));
            });
        return view;
    };
    auto pushed = router->pushPage(std::move(page));
    std::any answer = co_await std::move(pushed);
    if (auto* result = std::any_cast<ScreenCropResult>(&answer)) co_return *result;
    co_return ScreenCropResult{};
}

std::optional<PickedFile> pickedFileFromScreenCrop(const std::vector<std::uint8_t>& bytes) {
    auto saved = saveBytesToTemporaryFile(bytes, uniqueTemporaryFileName("screen"));
    if (!saved) return std::nullopt;
    return PickedFile::onDisk(saved->path, std::string("image/jpeg"), saved->size);
}

PickedFile screenCropStageChoice(const PickedFile& picked, const ScreenCropResult& result) {
    if (result.choice != ScreenCropChoice::cropped || !result.bytes) return picked;
    auto saved = pickedFileFromScreenCrop(*result.bytes);
    return saved ? *saved : picked;
}

platform::Future<PickedFile> offerScreenCropBeforeStaging(Gtk::Widget& context,
                                                          platform::ProviderContainer& container, PickedFile file,
                                                          bool explicitRequest) {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = file.readBytes();
    } catch (...) {
        co_return file;
    }
    const bool detect = screenCropCanDetect;
    platform::WidgetWatch watch(context);
    if (explicitRequest) {
        if (!watch.mounted()) co_return file;
        auto shown = showScreenCropPage(*watch.get(), std::move(bytes), detect);
        ScreenCropResult answer = co_await std::move(shown);
        co_return screenCropStageChoice(file, answer);
    }
    std::optional<ScreenCropPrepared> prepared;
    try {
        ScreenCropOperations ops = platform::read(container, screenCropOperationsProvider);
        auto preparing = ops.prepare(bytes, detect);
        prepared = co_await std::move(preparing);
    } catch (...) {
        prepared.reset();
    }
    if (!prepared || !prepared->detected || !watch.mounted()) co_return file;
    auto shown = showScreenCropPage(*watch.get(), std::move(bytes), detect, std::move(prepared));
    ScreenCropResult answer = co_await std::move(shown);
    co_return screenCropStageChoice(file, answer);
}

platform::Future<bool> cropStagedPhotoToScreen(Gtk::Widget& context, platform::ProviderContainer& container,
                                               std::string path) {
    const UploaderState state = platform::read(container, uploaderControllerProvider);
    const int at = state.indexOfPath(path);
    if (at < 0) co_return false;
    std::vector<std::uint8_t> bytes;
    try {
        bytes = state.files[static_cast<std::size_t>(at)]->readBytes();
    } catch (...) {
        co_return false;
    }
    platform::WidgetWatch watch(context);
    if (!watch.mounted()) co_return false;
    auto shown = showScreenCropPage(context, std::move(bytes), screenCropCanDetect);
    ScreenCropResult answer = co_await std::move(shown);
    if (answer.choice != ScreenCropChoice::cropped || !answer.bytes || !watch.mounted()) co_return false;
    auto controller = platform::notifier(container, uploaderControllerProvider);
    auto applying = controller->applyScreenCrop(path, std::move(*answer.bytes));
    const bool replaced = co_await std::move(applying);
    co_return replaced;
}

}  // namespace quorvane
