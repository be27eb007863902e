#include "app/views/assistant/components/ask_veska_button.h"

#include <gtkmm/label.h>

#include "app/widgets/quorvane/accessibility.h"
#include "platform/ui/dialogs.h"

namespace quorvane {

AskVeskaButton::AskVeskaButton(std::string caseId) : caseId_(std::move(caseId)) {
    set_name("ask-veska-button");
    set_image_from_icon_name("dialog-information-symbolic", Gtk::ICON_SIZE_BUTTON);
    set_relief(Gtk::RELIEF_NONE);
    set_tooltip_text("Ask Veska");
    a11y::setName(*this, "Ask Veska");
    signal_clicked().connect([this] { open(); });
}

void AskVeskaButton::open() {
    const std::string id = caseId_;
    platform::showBottomSheet<bool>(*this, [id](std::shared_ptr<platform::DialogHandle<bool>>) -> Gtk::Widget* {
        auto* l = Gtk::make_managed<Gtk::Label>("The assistant's case sheet is not available yet.");
        l->set_name("ask-veska-placeholder");
        l->set_margin_top(24);
        l->set_margin_bottom(24);
        return l;
    }, {.title = "Ask Veska"}).ignore();
}

}  // namespace quorvane
