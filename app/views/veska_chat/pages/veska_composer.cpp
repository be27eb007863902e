#include "app/views/veska_chat/pages/veska_composer.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include "app/services/error_reporting/sentry_service.h"
#include "app/views/assistant/controller/veska_chat_controller.h"
#include "app/views/auth/widgets/auth_styles.h"
#include "app/views/veska_chat/components/veska_effort_pill.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

constexpr const char* kVeskaComposerCss =
    ".veska-composer-field { border: 1px solid alpha(@outline, 0.5); border-radius: 20px; padding: 4px 8px; }\n"
    ".veska-composer-field textview, .veska-composer-field textview text { background: none; }\n"
    ".veska-composer-hint { color: alpha(@on_surface, 0.5); }\n"
    ".veska-pinned-chip { border: 1px solid alpha(@outline, 0.3); border-radius: 12px; padding: 4px 8px; }\n"
    ".veska-pinned-line { font-size: 12px; color: @on_surface_variant; }\n"
    ".veska-send { border-radius: 20px; min-width: 40px; min-height: 40px; }\n";

std::string composerTrimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

class VeskaPlainComposer : public Gtk::Box {
public:
    VeskaPlainComposer(platform::ProviderContainer& container, std::function<void()> onActivity)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), link_(veskaComposerLink(container)),
          onActivity_(std::move(onActivity)) {
        installScreenStyleOnce("veska-composer", kVeskaComposerCss);
        set_name("veska-composer");

        chip_.set_name("veska-pinned-case");
        chip_.get_style_context()->add_class("veska-pinned-chip");
        chip_.set_halign(Gtk::ALIGN_START);
        auto* folder = Gtk::make_managed<MIcon>("folder_shared", 18);
        a11y::exclude(*folder);
        chip_.pack_start(*folder, Gtk::PACK_SHRINK);
        auto* words = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        chipTitle_.set_xalign(0);
        chipTitle_.set_ellipsize(Pango::ELLIPSIZE_END);
        words->pack_start(chipTitle_, Gtk::PACK_SHRINK);
        auto* line = Gtk::make_managed<Gtk::Label>("Veska can see this case");
        line->set_xalign(0);
        line->get_style_context()->add_class("veska-pinned-line");
        words->pack_start(*line, Gtk::PACK_SHRINK);
        chip_.pack_start(*words, Gtk::PACK_SHRINK);
        unpin_.set_relief(Gtk::RELIEF_NONE);
        unpin_.set_name("veska-unpin-case");
        unpin_.set_tooltip_text("Remove case");
        unpin_.add(*Gtk::make_managed<MIcon>("close", 16));
        a11y::setName(unpin_, "Remove case");
        unpin_.signal_clicked().connect([this] { link_.unpinCase(); });
        chip_.pack_start(unpin_, Gtk::PACK_SHRINK);
        for (Gtk::Widget* c : chip_.get_children()) c->show_all();
        chip_.set_no_show_all(true);
        pack_start(chip_, Gtk::PACK_SHRINK);

        pack_start(*Gtk::make_managed<VeskaEffortPill>(container), Gtk::PACK_SHRINK);

        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* field = Gtk::make_managed<Gtk::Overlay>();
        field->get_style_context()->add_class("veska-composer-field");
        scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroll_.set_propagate_natural_height(true);
        scroll_.set_max_content_height(160);
        text_.set_name("veska-composer-text");
        text_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
        text_.set_accepts_tab(false);
        text_.set_top_margin(6);
        text_.set_bottom_margin(6);
        text_.set_left_margin(4);
        scroll_.add(text_);
        field->add(scroll_);
        hint_.set_xalign(0);
        hint_.set_halign(Gtk::ALIGN_START);
        hint_.set_valign(Gtk::ALIGN_CENTER);
        hint_.set_margin_start(6);
        hint_.get_style_context()->add_class("veska-composer-hint");
        field->add_overlay(hint_);
        field->set_overlay_pass_through(hint_, true);
        row->pack_start(*field, Gtk::PACK_EXPAND_WIDGET);
        send_.set_name("veska-composer-send");
        send_.get_style_context()->add_class("veska-send");
        send_.get_style_context()->add_class("suggested-action");
        send_.set_valign(Gtk::ALIGN_END);
        sendIcon_ = Gtk::make_managed<MIcon>("send", 20);
        a11y::exclude(*sendIcon_);
        send_.add(*sendIcon_);
        send_.signal_clicked().connect([this] {
            if (busy_) {
                link_.stopGenerating().ignore();
            } else {
                send();
            }
        });
        row->pack_start(send_, Gtk::PACK_SHRINK);
        pack_start(*row, Gtk::PACK_SHRINK);

        text_.get_buffer()->signal_changed().connect([this] { refreshHint(); });
        text_.signal_key_press_event().connect(
            [this](GdkEventKey* e) {
                const bool enter = e->keyval == GDK_KEY_Return || e->keyval == GDK_KEY_KP_Enter;
                if (enter && !(e->state & GDK_SHIFT_MASK)) {
                    if (!busy_) send();
                    return true;
                }
                return false;
            },
            false);
        text_.signal_focus_in_event().connect([this](GdkEventFocus*) {
            if (onActivity_) onActivity_();
            return false;
        });

        platform::ProviderBinding::watch(*this, container, veskaIsProcessingProvider, [this](bool busy) {
            busy_ = busy;
            sendIcon_->setIcon(busy ? "stop" : "send");
            const char* label = busy ? "Stop generating" : "Send message";
            send_.set_tooltip_text(label);
            a11y::setName(send_, label);
            a11y::setName(text_, busy ? kVeskaComposerBusyHint : kVeskaComposerHint);
            refreshHint();
        });
        platform::ProviderBinding::watch(
            *this, container,
            veskaChatControllerProvider.select([](const VeskaChatState& s) {
                return std::make_pair(s.pinnedCaseId, s.pinnedCaseTitle.value_or(""));
            }),
            [this](const std::pair<std::optional<std::string>, std::string>& pinned) {
                chip_.set_visible(pinned.first.has_value());
                if (pinned.first) {
                    chipTitle_.set_text(pinned.second.empty() ? std::string("Case") : pinned.second);
                }
            });
        show_all();
        refreshHint();
    }

    Gtk::TextView& text() { return text_; }

private:
    void refreshHint() {
        hint_.set_text(busy_ ? kVeskaComposerBusyHint : kVeskaComposerHint);
        hint_.set_visible(text_.get_buffer()->size() == 0);
    }

    void send() {
        const std::string typed = composerTrimmed(text_.get_buffer()->get_text().raw());
        if (typed.empty()) return;
        SentryService::instance().captureUIEvent("VeskaMessageSent");
        link_.sendMessageStreaming(typed).ignore();
        text_.get_buffer()->set_text("");
        if (onActivity_) onActivity_();
    }

    VeskaComposerLink link_;
    std::function<void()> onActivity_;
    bool busy_ = false;
    Gtk::Box chip_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label chipTitle_;
    Gtk::Button unpin_;
    Gtk::ScrolledWindow scroll_;
    Gtk::TextView text_;
    Gtk::Label hint_;
    Gtk::Button send_;
    MIcon* sendIcon_ = nullptr;
};

}  // namespace

VeskaComposerLink veskaComposerLink(platform::ProviderContainer& container) {
    platform::ProviderContainer* c = &container;
    auto controller = [c] { return platform::notifier(*c, veskaChatControllerProvider); };
    VeskaComposerLink link;
    link.sendMessageStreaming = [controller](std::string text) { return controller()->sendMessageStreaming(std::move(text)); };
    link.stopGenerating = [controller] { return controller()->stopGenerating(); };
    link.pinCase = [controller](std::string id, std::string title) { controller()->pinCase(std::move(id), std::move(title)); };
    link.unpinCase = [controller] { controller()->unpinCase(); };
    return link;
}

Gtk::Widget* createVeskaComposer(platform::ProviderContainer& container, std::function<void()> onActivity) {
    return Gtk::make_managed<VeskaPlainComposer>(container, std::move(onActivity));
}

}  // namespace quorvane
