#include "app/views/settings/credentials/bulk/ce_bulk_pickers.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/views/settings/credentials/bulk/ce_file_sources.h"
#include "platform/ui/draggable_sheet.h"

namespace quorvane {
namespace {

platform::Future<std::vector<CeCaptureFile>> nothingPicked() {
    return platform::makeReadyFuture(std::vector<CeCaptureFile>{});
}

// The dialog matches names by pattern, and patterns by case.
void addEnding(const Glib::RefPtr<Gtk::FileFilter>& filter, const std::string& ending) {
    std::string upper;
    for (char c : ending) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    filter->add_pattern("*." + ending);
    filter->add_pattern("*." + upper);
}

}  // namespace

CeBulkPicker systemCeBulkPicker() {
    return [](Gtk::Widget& context, VaultUploadSource source) -> platform::Future<std::vector<CeCaptureFile>> {
        if (source != VaultUploadSource::file) return nothingPicked();
        auto chooser =
            Gtk::FileChooserNative::create("Choose certificates", Gtk::FILE_CHOOSER_ACTION_OPEN, "Open", "Cancel");
        if (auto* window = dynamic_cast<Gtk::Window*>(context.get_toplevel())) chooser->set_transient_for(*window);
        chooser->set_modal(true);
        chooser->set_select_multiple(true);
        auto filter = Gtk::FileFilter::create();
        filter->set_name("PDF or photo");
        for (const char* type : {"application/pdf", "image/jpeg", "image/png", "image/heic"}) filter->add_mime_type(type);
        for (const char* ending : {"pdf", "jpg", "jpeg", "png", "heic"}) addEnding(filter, ending);
        chooser->add_filter(filter);
        auto promise = std::make_shared<platform::Promise<std::vector<CeCaptureFile>>>();
        chooser->signal_response().connect([chooser, promise](int response) {
            chooser->hide();
            std::vector<CeFileHandle> handles;
            if (response == GTK_RESPONSE_ACCEPT)
                for (const std::string& path : chooser->get_filenames()) handles.push_back(CeFileHandle{path, "", nullptr});
            if (handles.empty()) {
                promise->setValue({});
                return;
            }
            auto reading = readCeFiles(std::move(handles));
            reading.onResult([promise](const CeReadFiles* read, std::exception_ptr failure) {
                if (!read) {
                    promise->setError(failure);
                    return;
                }
                if (read->unreadable > 0) {
                    promise->setException(std::runtime_error("picked files unreadable"));
                    return;
                }
                promise->setValue(read->files);
            });
        });
        chooser->show();
        return promise->future();
    };
}

const platform::Provider<CeBulkPicker> ceBulkPickerProvider("ceBulkPickerProvider", [](platform::Ref) {
    return CeBulkPicker([](Gtk::Widget&, VaultUploadSource) { return nothingPicked(); });
});

const platform::Provider<CeFolderPicker> ceFolderPickerProvider("ceFolderPickerProvider", [](platform::Ref) {
    return CeFolderPicker([](Gtk::Widget&) { return nothingPicked(); });
});

const platform::Provider<CeDrivePicker> ceDrivePickerProvider("ceDrivePickerProvider", [](platform::Ref) {
    return CeDrivePicker([](Gtk::Widget&, CeDriveOptions) {
        return platform::makeReadyFuture(CeDriveResult{});
    });
});

const platform::Provider<bool> ceDriveAvailableProvider("ceDriveAvailableProvider",
                                                        [](platform::Ref) { return ceDriveAvailable; });

platform::Future<std::optional<VaultUploadSource>> showCeCaptureSheet(Gtk::Widget& context) {
    platform::DraggableSheetOptions options;
    options.title = "Add a CE certificate";
    options.snaps.initial = options.snaps.lowest = options.snaps.highest = 0.3;
    return platform::showDraggableSheet<VaultUploadSource>(
        context,
        [](std::shared_ptr<platform::SheetHandle<VaultUploadSource>> handle) -> Gtk::Widget* {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
            box->set_border_width(16);
            auto* heading = Gtk::make_managed<Gtk::Label>("Add a CE certificate");
            heading->set_xalign(0);
            heading->get_style_context()->add_class("heading");
            box->pack_start(*heading, Gtk::PACK_SHRINK);
            auto* choose = Gtk::make_managed<Gtk::Button>();
            auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
            line->pack_start(*Gtk::make_managed<Gtk::Image>("document-open-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR),
                             Gtk::PACK_SHRINK);
            auto* words = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
            auto* title = Gtk::make_managed<Gtk::Label>("Choose files");
            title->set_xalign(0);
            auto* subtitle = Gtk::make_managed<Gtk::Label>("PDF or photo, 5 MB each");
            subtitle->set_xalign(0);
            subtitle->get_style_context()->add_class("dim-label");
            words->pack_start(*title, Gtk::PACK_SHRINK);
            words->pack_start(*subtitle, Gtk::PACK_SHRINK);
            line->pack_start(*words, Gtk::PACK_EXPAND_WIDGET);
            choose->add(*line);
            choose->set_relief(Gtk::RELIEF_NONE);
            choose->set_name("ce-capture-choose-files");
            choose->get_accessible()->set_name("Choose files");
            choose->get_accessible()->set_description("PDF or photo, 5 MB each");
            std::weak_ptr<platform::SheetHandle<VaultUploadSource>> weak = handle;
            choose->signal_clicked().connect([weak] {
                if (auto h = weak.lock()) h->close(VaultUploadSource::file);
            });
            box->pack_start(*choose, Gtk::PACK_SHRINK);
            box->show_all();
            return box;
        },
        options);
}

}  // namespace quorvane
