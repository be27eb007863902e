#include "app/views/case_export/case_export_sheet.h"

#include <gtkmm/label.h>

#include "platform/ui/dialogs.h"

namespace quorvane {

platform::Future<void> CaseExportSheet::show(Gtk::Widget& context, platform::ProviderContainer&, const CaseModel&,
                                             std::optional<PhotoModel>, bool instagram) {
    auto closing = platform::showBottomSheet<bool>(
        context,
        [](std::shared_ptr<platform::DialogHandle<bool>>) -> Gtk::Widget* {
            auto* l = Gtk::make_managed<Gtk::Label>("Case export is not available yet.");
            l->set_name("case-export-placeholder");
            l->set_margin_top(24);
        l->set_margin_bottom(24);
            return l;
        },
        {.title = instagram ? "Share to Instagram" : "Export card"});
    co_await std::move(closing);
}

}  // namespace quorvane
