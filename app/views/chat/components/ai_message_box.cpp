#include "app/views/chat/components/ai_message_box.h"

#include <gdkmm/display.h>
#include <gdkmm/seat.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>

#include <chrono>
#include <cmath>

#include "app/views/chat/components/streaming_markdown.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/copy_to_clipboard.h"
#include "platform/state/providers.h"
#include "platform/ui/markdown/markdown_links.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

namespace {

// Three dots, each pulsing between a quarter and full opacity, a third of
// a period after the one before.
class AnswerTypingIndicator : public Gtk::DrawingArea {
public:
    AnswerTypingIndicator() {
        set_name("ai-typing-indicator");
        set_size_request(3 * (8 + 6), 8);
        set_halign(Gtk::ALIGN_START);
        a11y::setName(*this, "Veska is typing");
        // Ends with the widget.
        add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
            queue_draw();
            return true;
        });
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double period = 900.0;
        const auto now = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch());
        const double v = std::fmod(now.count(), period) / period;
        const Gdk::RGBA colour = get_style_context()->get_color(get_state_flags());
        for (int i = 0; i < 3; ++i) {
            const double phase = std::fmod(v + i / 3.0, 1.0);
            const double opacity = 0.25 + 0.75 * (1 - std::abs(2 * phase - 1));
            cr->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), opacity);
            cr->arc(3 + 4 + i * 14, 4, 4, 0, 2 * M_PI);
            cr->fill();
        }
        return true;
    }
};

Gtk::Button* answerActionButton(const char* icon, const std::string& label, const std::string& name,
                                std::function<void()> run) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_relief(Gtk::RELIEF_NONE);
    b->set_name(name);
    b->set_tooltip_text(label);
    b->set_size_request(40, 40);
    auto* i = Gtk::make_managed<MIcon>(icon, 18);
    i->get_style_context()->add_class("ai-answer-action-icon");
    a11y::exclude(*i);
    b->add(*i);
    a11y::setName(*b, label);
    b->signal_clicked().connect(std::move(run));
    return b;
}

bool pointerConnected(Gtk::Widget& w) {
    auto display = w.get_display();
    if (!display) return true;
    auto seat = display->get_default_seat();
    return !seat || seat->get_pointer();
}

}  // namespace

bool isAnswerLink(const std::string& uri) {
    const auto colon = uri.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme = uri.substr(0, colon);
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return (scheme == "http" || scheme == "https") && platform::isOpenableLink(uri);
}

platform::Future<void> launchAnswerLink(Gtk::Widget& context, const std::string& uri) {
    platform::ProviderContainer* container = platform::ProviderScope::of(context);
    const platform::LinkOpener opener =
        container ? platform::read(*container, platform::linkOpenerProvider) : platform::defaultLinkOpener();
    if (opener.openInBrowser) opener.openInBrowser(uri);
    return platform::makeReadyFuture();
}

AIMessageBox::AIMessageBox(Params params)
    : column_(Gtk::ORIENTATION_VERTICAL, 4), actions_(Gtk::ORIENTATION_HORIZONTAL, 4) {
    set_name("ai-message-box");
    set_visible_window(false);
    add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
    column_.set_margin_top(4);
    column_.set_margin_bottom(4);
    add(column_);
    actions_.set_name("veska-answer-actions");
    actions_.set_no_show_all(true);
    column_.pack_end(actions_, Gtk::PACK_SHRINK);
    signal_enter_notify_event().connect([this](GdkEventCrossing*) {
        hover_ = true;
        applyActionsVisibility();
        return false;
    });
    signal_leave_notify_event().connect([this](GdkEventCrossing* e) {
        if (e->detail == GDK_NOTIFY_INFERIOR) return false;
        hover_ = false;
        applyActionsVisibility();
        return false;
    });
    const bool fadeIn = params.fadeIn;
    update(std::move(params));
    if (!fadeIn) return;
    set_opacity(0);
    platform::TweenOptions fade;
    fade.duration = std::chrono::milliseconds(300);
    fade.curve = platform::Curve::easeInOut;
    fade.reducedMotion = platform::reducedMotionFor(*this);
    fadeIn_.start(fade, [this](double v) { set_opacity(v); }).ignore();
}

AIMessageBox::~AIMessageBox() { lifetime_.end(); }

void AIMessageBox::onTapLink(const std::string& uri) {
    if (uri.empty() || !isAnswerLink(uri)) return;
    launchAnswerLink(*this, uri).ignore();
}

void AIMessageBox::update(Params params) {
    const bool actionsChanged = static_cast<bool>(params.regenerate) != static_cast<bool>(params_.regenerate) ||
                                static_cast<bool>(params.regenerateDeeper) != static_cast<bool>(params_.regenerateDeeper) ||
                                params.meta != params_.meta || actions_.get_children().empty();
    params_ = std::move(params);
    const bool showTyping = params_.text.empty() && params_.typing;
    if (showTyping) {
        if (markdown_) {
            gtk_widget_destroy(GTK_WIDGET(markdown_->gobj()));
            markdown_ = nullptr;
        }
        if (!typing_) {
            typing_ = Gtk::make_managed<AnswerTypingIndicator>();
            typing_->set_margin_top(4);
            typing_->set_margin_bottom(4);
            column_.pack_start(*typing_, Gtk::PACK_SHRINK);
            typing_->show();
        }
    } else {
        if (typing_) {
            gtk_widget_destroy(GTK_WIDGET(typing_->gobj()));
            typing_ = nullptr;
        }
        if (!markdown_) {
            StreamingMarkdown::Options o;
            o.onLink = [this](const std::string& uri) { onTapLink(uri); };
            markdown_ = Gtk::make_managed<StreamingMarkdown>(o);
            column_.pack_start(*markdown_, Gtk::PACK_SHRINK);
            markdown_->show_all();
        }
        const bool empty = params_.text.empty();
        markdown_->setText(empty ? std::string(kNoResponse) : params_.text, params_.streaming && !empty);
    }
    if (actionsChanged) rebuildActions();
    const bool showActions = !params_.streaming && !showTyping;
    actions_.set_visible(showActions);
    if (showActions)
        for (Gtk::Widget* c : actions_.get_children()) c->show_all();
    applyActionsVisibility();
}

void AIMessageBox::rebuildActions() {
    for (Gtk::Widget* c : actions_.get_children()) gtk_widget_destroy(GTK_WIDGET(c->gobj()));
    actions_.pack_start(*answerActionButton("content_copy", "Copy", "veska-answer-copy", [this] { copyResponse().ignore(); }),
                        Gtk::PACK_SHRINK);
    if (params_.regenerate) {
        actions_.pack_start(*answerActionButton("refresh", "Retry", "veska-answer-retry", [this] {
            if (params_.regenerate) params_.regenerate();
        }),
                            Gtk::PACK_SHRINK);
    }
    if (params_.regenerateDeeper) {
        actions_.pack_start(*answerActionButton("psychology", "Think harder", "veska-answer-think-harder", [this] {
            if (params_.regenerateDeeper) params_.regenerateDeeper();
        }),
                            Gtk::PACK_SHRINK);
    }
    if (params_.meta && !params_.meta->empty()) {
        auto* meta = Gtk::make_managed<Gtk::Label>(*params_.meta);
        meta->set_name("veska-answer-meta");
        meta->get_style_context()->add_class("text-body-small");
        meta->get_style_context()->add_class("dim-label");
        meta->set_margin_start(8);
        actions_.pack_start(*meta, Gtk::PACK_SHRINK);
    }
}

void AIMessageBox::applyActionsVisibility() {
    const bool shown = hover_ || static_cast<bool>(params_.regenerate) || !pointerConnected(*this);
    actions_.set_opacity(shown ? 1.0 : 0.0);
}

platform::Future<bool> AIMessageBox::copyResponse() {
    auto alive = lifetime_.token();
    auto copying = copyToClipboard(*this, params_.text);
    const bool copied = co_await std::move(copying);
    if (copied && alive) {
        if (auto* host = platform::SnackbarHost::of(*this)) {
            platform::SnackbarOptions o;
            o.message = kCopied;
            o.duration = std::chrono::seconds(2);
            host->showSnackbar(std::move(o));
        }
    }
    co_return copied;
}

}  // namespace quorvane
