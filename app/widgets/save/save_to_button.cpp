#include "app/widgets/save/save_to_button.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>

#include "app/services/save/artifact_saver.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/save/save_artifact_sheet.h"
#include "app/widgets/save/save_buttons.h"
#include "platform/async/best_effort.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

SaveToButton::SaveToButton(std::function<SavedArtifact()> buildArtifact, bool enabled) : build_(std::move(buildArtifact)) {
    get_style_context()->add_class("outlined");
    auto* content = saveButtonContent("save_outlined", "Save to\u2026");
    content->show_all();
    add(*content);
    a11y::setName(*this, "Save to\u2026");
    set_size_request(48, 48);
    set_sensitive(enabled);
    // Hidden, taking no space, until a usable destination is known.
    set_no_show_all(true);
    set_visible(false);
    // Bound after the move into a scope has finished: showing the button
    // while it is being parented would map it before it is realised.
    signal_hierarchy_changed().connect([this](Gtk::Widget*) {
        if (bound_) return;
        Glib::signal_idle().connect_once([this, alive = lifetime_.token()] {
            if (alive) bindScope();
        });
    });
    signal_clicked().connect([this] {
        if (opening_) return;
        opening_ = true;
        auto alive = lifetime_.token();
        [](SaveToButton* self, platform::WidgetLifetime::Token alive) -> platform::Future<void> {
            std::optional<SaveOutcome> outcome;
            try {
                auto showing = SaveArtifactSheet::show(*self, self->build_(), false);
                outcome = co_await std::move(showing);
            } catch (...) {
                platform::noteIgnoredFailure("save sheet", std::current_exception());
            }
            if (!alive) co_return;
            self->opening_ = false;
            self->lastOutcome_ = outcome && outcome->succeeded() ? outcome : std::nullopt;
        }(this, alive)
            .ignore();
    });
}

SaveToButton::~SaveToButton() { lifetime_.end(); }

void SaveToButton::setEnabled(bool enabled) { set_sensitive(enabled); }

void SaveToButton::bindScope() {
    if (bound_) return;
    platform::ProviderContainer* container = platform::ProviderScope::of(*this);
    if (!container) return;
    bound_ = true;
    platform::ProviderBinding::watch(*this, *container, hasUsableSaveDestinationProvider,
                                     [this](bool usable) { set_visible(usable); });
}

}  // namespace quorvane
