#include "app/views/spaces/detail/space_composer.h"

#include <gtkmm/overlay.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <memory>

#include "app/views/postable/postable_controller.h"
#include "app/views/spaces/share/space_feedback.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/async/lifetime.h"
#include "platform/state/providers.h"
#include "platform/ui/counted_text.h"

namespace quorvane {

namespace {

// Keeps the composer's send state for as long as its widget lives.
struct SpaceComposerState {
    platform::WidgetLifetime lifetime;
    bool sending = false;
    ~SpaceComposerState() { lifetime.end(); }
};

}  // namespace

Gtk::Widget* makeSpaceComposer(platform::ProviderContainer& container, const std::string& spaceId,
                               SpaceComposerFocus& focus) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_name("space-composer");
    platform::CountedTextParams params;
    params.maxLength = kSpaceComposerMaxLength;
    params.accessibleName = kSpaceComposerPlaceholder;
    auto* field = Gtk::make_managed<platform::CountedTextView>(std::move(params), 1, 5);
    field->set_name("space-composer-field");
    auto* hint = Gtk::make_managed<Gtk::Label>(kSpaceComposerPlaceholder);
    hint->set_name("space-composer-placeholder");
    hint->set_xalign(0);
    hint->set_valign(Gtk::ALIGN_START);
    hint->set_margin_start(6);
    hint->set_margin_top(4);
    hint->get_style_context()->add_class("dim-label");
    a11y::exclude(*hint);
    auto* stack = Gtk::make_managed<Gtk::Overlay>();
    stack->add(*field);
    stack->add_overlay(*hint);
    stack->set_overlay_pass_through(*hint, true);
    row->pack_start(*stack, Gtk::PACK_EXPAND_WIDGET);
    auto* post = Gtk::make_managed<Gtk::Button>("Post");
    post->set_name("space-composer-post");
    post->set_valign(Gtk::ALIGN_END);
    post->get_style_context()->add_class("space-filled");
    post->set_sensitive(false);
    row->pack_start(*post, Gtk::PACK_SHRINK);

    auto state = std::make_shared<SpaceComposerState>();
    auto refresh = [field, hint, post, state] {
        const bool empty = trimSpaceText(field->text()).empty();
        hint->set_visible(field->text().empty());
        post->set_sensitive(!empty && !state->sending);
    };
    field->view().get_buffer()->signal_changed().connect(refresh);
    platform::ProviderContainer* c = &container;
    post->signal_clicked().connect([field, post, state, c, spaceId, refresh] {
        const std::string text = field->text();
        if (state->sending || trimSpaceText(text).empty()) return;
        state->sending = true;
        refresh();
        auto alive = state->lifetime.token();
        auto sending = platform::notifier(*c, postableControllerProvider)->createTextPost(text, spaceId);
        sending.onResult([field, post, state, alive, refresh](const auto* done, std::exception_ptr) {
            if (!alive) return;
            state->sending = false;
            // A failed post keeps the text for another try.
            if (done) field->setText("");
            else showSpaceSnackbar(*post, "Could not post. Please try again.");
            refresh();
        });
        // The controller reports a failure; the bar only keeps the text.
        sending.ignore();
    });
    focus.request = [field] { field->view().grab_focus(); };
    focus.drop = [field] {
        if (!field->view().has_focus()) return;
        if (auto* top = dynamic_cast<Gtk::Window*>(field->get_toplevel())) top->unset_focus();
    };
    focus.has = [field] { return field->view().has_focus(); };
    focus.text = [field] { return field->text(); };
    focus.setText = [field](const std::string& t) { field->setText(t); };
    // The state lives as long as the row.
    row->set_data("space-composer-state", new std::shared_ptr<SpaceComposerState>(state),
                  [](void* p) { delete static_cast<std::shared_ptr<SpaceComposerState>*>(p); });
    row->show_all();
    refresh();
    return row;
}

}  // namespace quorvane
