#include "app/services/export/export_file_saver.h"

#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include "platform/state/providers.h"

namespace quorvane {

platform::ShareOrigin fallbackShareOrigin(Gtk::Widget& context) {
    auto* window = dynamic_cast<Gtk::Window*>(context.get_toplevel());
    const int w = window ? window->get_allocated_width() : 0;
    const int h = window ? window->get_allocated_height() : 0;
    if (w <= 1 || h <= 1) return {0, 0, 1, 1};
    return {w / 2, h / 2, 1, 1};
}

platform::Future<ExportDelivery> ExportFileSaverImpl::deliver(Gtk::Widget& context, std::vector<unsigned char> bytes,
                                                              std::string fileName,
                                                              std::optional<platform::ShareOrigin> origin,
                                                              std::string mimeType,
                                                              std::optional<std::string> subject) {
    platform::ShareItem item;
    item.imageBytes.assign(bytes.begin(), bytes.end());
    item.fileName = std::move(fileName);
    item.contentType = std::move(mimeType);
    item.subject = subject.value_or("");
    auto sharing = share_->share(context, std::move(item), origin ? *origin : fallbackShareOrigin(context));
    const platform::ShareResult result = co_await std::move(sharing);
    co_return result == platform::ShareResult::dismissed ? ExportDelivery::dismissed : ExportDelivery::shared;
}

platform::Future<ExportDelivery> ExportMultiFileSaverImpl::deliverAll(Gtk::Widget& context,
                                                                      std::vector<ExportFile> files,
                                                                      std::string mimeType,
                                                                      std::optional<platform::ShareOrigin> origin) {
    std::vector<platform::ShareItem> items;
    items.reserve(files.size());
    for (ExportFile& file : files) {
        platform::ShareItem item;
        item.imageBytes.assign(file.bytes.begin(), file.bytes.end());
        item.fileName = std::move(file.fileName);
        item.contentType = mimeType;
        items.push_back(std::move(item));
    }
    auto sharing = share_->shareAll(context, std::move(items), origin.value_or(platform::ShareOrigin{}));
    const platform::ShareResult result = co_await std::move(sharing);
    co_return result == platform::ShareResult::dismissed ? ExportDelivery::dismissed : ExportDelivery::shared;
}

const platform::Provider<std::shared_ptr<platform::ShareService>> exportShareServiceProvider(
    "exportShareServiceProvider", [](platform::Ref) { return std::make_shared<platform::ShareService>(); });

const platform::Provider<std::shared_ptr<ExportFileSaver>> exportFileSaverProvider(
    "exportFileSaverProvider", [](platform::Ref ref) -> std::shared_ptr<ExportFileSaver> {
        return std::make_shared<ExportFileSaverImpl>(ref.watch(exportShareServiceProvider));
    });

const platform::Provider<std::shared_ptr<ExportMultiFileSaver>> exportMultiFileSaverProvider(
    "exportMultiFileSaverProvider", [](platform::Ref ref) -> std::shared_ptr<ExportMultiFileSaver> {
        return std::make_shared<ExportMultiFileSaverImpl>(ref.watch(exportShareServiceProvider));
    });

}  // namespace quorvane
