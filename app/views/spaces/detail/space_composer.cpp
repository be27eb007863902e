#include "app/views/spaces/detail/space_composer.h"

#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include "app/views/shared/composer/unified_message_input.h"

namespace quorvane {

Gtk::Widget* makeSpaceComposer(platform::ProviderContainer& container, const std::string& spaceId,
                               SpaceComposerFocus& focus) {
    UnifiedMessageInput::Params params;
    params.mode = UnifiedInputMode::space;
    params.spaceId = spaceId;
    auto* composer = Gtk::make_managed<UnifiedMessageInput>(container, std::move(params));
    // The bar outlives neither the composer nor the page that owns `focus`.
    focus.request = [composer] { composer->focusField(); };
    focus.drop = [composer] {
        Gtk::TextView* field = composer->textView();
        if (!field->has_focus()) return;
        if (auto* top = dynamic_cast<Gtk::Window*>(field->get_toplevel())) top->unset_focus();
    };
    focus.has = [composer] { return composer->textView()->has_focus(); };
    focus.text = [composer] { return composer->text(); };
    focus.setText = [composer](const std::string& t) { composer->setText(t); };
    return composer;
}

}  // namespace quorvane
