#include "app/views/veska_chat/pages/veska_composer.h"

#include "app/views/shared/composer/unified_message_input.h"

namespace quorvane {

Gtk::Widget* createVeskaComposer(platform::ProviderContainer& container, std::function<void()> onActivity) {
    UnifiedMessageInput::Params params;
    params.mode = UnifiedInputMode::veska;
    params.onVeskaActivity = std::move(onActivity);
    return Gtk::make_managed<UnifiedMessageInput>(container, std::move(params));
}

void focusVeskaComposer(Gtk::Widget& composer) {
    if (auto* input = dynamic_cast<UnifiedMessageInput*>(&composer)) input->focusField();
}

}  // namespace quorvane
