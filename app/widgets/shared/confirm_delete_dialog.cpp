#include "app/widgets/shared/confirm_delete_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "platform/ui/dialogs.h"

namespace quorvane {

std::string ConfirmDeleteDialog::title(const std::string& itemName) {
    return "Are You Sure You Want to Delete This " + itemName + "?";
}

platform::Future<bool> ConfirmDeleteDialog::show(Gtk::Widget& context, std::string itemName,
                                                 std::function<void()> onConfirm) {
    auto build = [itemName, onConfirm](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
        box->set_name("confirm-delete-dialog");
        box->set_border_width(8);
        auto* heading = Gtk::make_managed<Gtk::Label>(title(itemName));
        heading->set_name("confirm-delete-title");
        heading->set_line_wrap(true);
        heading->set_max_width_chars(40);
        heading->get_style_context()->add_class("title");
        box->pack_start(*heading, Gtk::PACK_SHRINK);
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        row->set_halign(Gtk::ALIGN_END);
        std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
        auto* yes = Gtk::make_managed<MButton>(MButton::Params{.label = "Yes, Delete",
                                                               .onPressed =
                                                                   [weak, onConfirm] {
                                                                       if (onConfirm) onConfirm();
                                                                       if (auto h = weak.lock()) h->close(true);
                                                                   },
                                                               .variant = MButtonVariant::secondary,
                                                               .icon = std::string("check"),
                                                               .key = "confirm-delete-yes"});
        auto* no = Gtk::make_managed<MButton>(MButton::Params{.label = "No, Keep",
                                                              .onPressed =
                                                                  [weak] {
                                                                      if (auto h = weak.lock()) h->close(false);
                                                                  },
                                                              .variant = MButtonVariant::primary,
                                                              .icon = std::string("close"),
                                                              .key = "confirm-delete-no"});
        row->pack_start(*yes, Gtk::PACK_SHRINK);
        row->pack_start(*no, Gtk::PACK_SHRINK);
        box->pack_start(*row, Gtk::PACK_SHRINK);
        box->show_all();
        no->grab_focus();
        return box;
    };
    auto shown = platform::showDialog<bool>(context, build);
    return shown.then([](std::optional<bool> confirmed) { return confirmed.value_or(false); });
}

}  // namespace quorvane
