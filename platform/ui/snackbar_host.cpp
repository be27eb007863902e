#include "platform/ui/snackbar_host.h"

#include <atk/atk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <vector>

#include "platform/ui/ui_styles.h"
#include "platform/ui/discard_child.h"

namespace platform {
namespace {
std::vector<SnackbarHost*>& snackbarHosts() {
    static std::vector<SnackbarHost*> all;
    return all;
}
}  // namespace

void SnackbarController::close() {
    if (!host_) return;
    host_->forget(this);
}

void SnackbarController::runAction() {
    if (!host_ || host_->current_.get() != this) return;
    host_->takeAction(host_->current_);
}

bool SnackbarController::showing() const { return host_ && host_->current_.get() == this; }

Gtk::Widget* SnackbarController::widget() const { return showing() ? host_->currentWidget_ : nullptr; }

SnackbarHost::SnackbarHost() { snackbarHosts().push_back(this); }

SnackbarHost::~SnackbarHost() {
    auto& all = snackbarHosts();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    timer_.cancel();
    for (auto& q : queue_) {
        q->host_ = nullptr;
        q->promise_.setValue(SnackbarClosedReason::remove);
    }
    if (current_) {
        current_->host_ = nullptr;
        current_->promise_.setValue(SnackbarClosedReason::remove);
    }
}

SnackbarHost* SnackbarHost::of(Gtk::Widget& widget) {
    for (Gtk::Widget* w = &widget; w; w = w->get_parent())
        if (auto* host = dynamic_cast<SnackbarHost*>(w)) return host;
    return nullptr;
}

SnackbarHost* SnackbarHost::root() {
    // The outermost: one with no host above it.
    for (SnackbarHost* h : snackbarHosts()) {
        Gtk::Widget* parent = h->get_parent();
        if (!parent || !of(*parent)) return h;
    }
    return nullptr;
}

std::shared_ptr<SnackbarController> SnackbarHost::showSnackbar(SnackbarOptions options) {
    auto controller = std::make_shared<SnackbarController>();
    controller->options_ = std::move(options);
    controller->host_ = this;
    queue_.push_back(controller);
    if (!current_) showNext();
    return controller;
}

void SnackbarHost::showNext() {
    if (current_ || queue_.empty()) return;
    ensureUiStyles();
    current_ = queue_.front();
    queue_.pop_front();
    const SnackbarOptions& o = current_->options_;

    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    bar->get_style_context()->add_class("quorvane-snackbar");
    if (!o.name.empty()) bar->set_name(o.name);
    // First: it may choose the bar's accessible, made once below.
    if (o.onShown) o.onShown(*bar);
    if (!o.colorRole.empty()) bar->get_style_context()->add_class(o.colorRole);
    if (o.leading) {
        if (Gtk::Widget* lead = o.leading()) {
            lead->set_valign(Gtk::ALIGN_CENTER);
            bar->pack_start(*lead, Gtk::PACK_SHRINK);
        }
    }
    bar->set_halign(Gtk::ALIGN_CENTER);
    bar->set_valign(Gtk::ALIGN_END);
    bar->set_margin_bottom(16);
    bar->set_margin_start(16);
    bar->set_margin_end(16);
    auto* label = Gtk::make_managed<Gtk::Label>(o.message);
    label->set_line_wrap(true);
    label->set_max_width_chars(70);
    label->set_xalign(0);
    bar->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    if (!o.actionLabel.empty()) {
        auto* action = Gtk::make_managed<Gtk::Button>(o.actionLabel);
        action->set_relief(Gtk::RELIEF_NONE);
        std::weak_ptr<SnackbarController> weak = current_;
        action->signal_clicked().connect([this, weak] {
            auto c = weak.lock();
            if (c && c == current_) takeAction(c);
        });
        bar->pack_start(*action, Gtk::PACK_SHRINK);
    }
    AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(bar->gobj()));
    atk_object_set_role(accessible, ATK_ROLE_NOTIFICATION);
    atk_object_set_name(accessible, o.message.c_str());
    add_overlay(*bar);
    bar->show_all();
    currentWidget_ = bar;

    if (o.persistent) return;
    std::weak_ptr<SnackbarController> weak = current_;
    timer_ = EventLoop::current().postDelayed(o.duration, [this, weak] {
        if (auto c = weak.lock(); c && c == current_) closeCurrent(SnackbarClosedReason::timeout);
    });
}

void SnackbarHost::takeAction(const std::shared_ptr<SnackbarController>& controller) {
    auto onAction = controller->options_.onAction;
    closeCurrent(SnackbarClosedReason::action);
    if (onAction) onAction();
}

void SnackbarHost::closeCurrent(SnackbarClosedReason reason) {
    if (!current_) return;
    timer_.cancel();
    auto done = std::move(current_);
    current_ = nullptr;
    done->host_ = nullptr;
    if (currentWidget_) {
        platform::discardChild(*this, *currentWidget_);
        currentWidget_ = nullptr;
        // Its shadow falls outside the area GTK repaints for a removed
        // child; without this the shadow stays on screen.
        queue_draw();
    }
    done->promise_.setValue(reason);
    showNext();
}

void SnackbarHost::forget(SnackbarController* controller) {
    if (current_.get() == controller) {
        closeCurrent(SnackbarClosedReason::dismiss);
        return;
    }
    auto it = std::find_if(queue_.begin(), queue_.end(), [&](const auto& q) { return q.get() == controller; });
    if (it == queue_.end()) return;
    auto c = *it;
    queue_.erase(it);
    c->host_ = nullptr;
    c->promise_.setValue(SnackbarClosedReason::dismiss);
}

void SnackbarHost::hideCurrentSnackbar() { closeCurrent(SnackbarClosedReason::hide); }

void SnackbarHost::removeCurrentSnackbar() { closeCurrent(SnackbarClosedReason::remove); }

void SnackbarHost::clearSnackbars() {
    auto waiting = std::move(queue_);
    queue_.clear();
    for (auto& q : waiting) {
        q->host_ = nullptr;
        q->promise_.setValue(SnackbarClosedReason::remove);
    }
    closeCurrent(SnackbarClosedReason::remove);
}

void SnackbarHost::showBanner(BannerOptions options) {
    bannerQueue_.push_back(std::move(options));
    if (!banner_) showNextBanner();
}

void SnackbarHost::showNextBanner() {
    if (banner_ || bannerQueue_.empty()) return;
    ensureUiStyles();
    banner_ = std::move(bannerQueue_.front());
    bannerQueue_.pop_front();
    const BannerOptions& o = *banner_;

    auto* strip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    strip->get_style_context()->add_class("quorvane-banner");
    strip->set_halign(Gtk::ALIGN_FILL);
    strip->set_valign(Gtk::ALIGN_START);
    auto* label = Gtk::make_managed<Gtk::Label>(o.message);
    label->set_line_wrap(true);
    label->set_xalign(0);
    strip->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    for (const BannerAction& a : o.actions) {
        auto* button = Gtk::make_managed<Gtk::Button>(a.label);
        if (a.filled)
            button->get_style_context()->add_class("suggested-action");
        else
            button->set_relief(Gtk::RELIEF_NONE);
        if (!a.name.empty()) button->set_name(a.name);
        button->set_valign(Gtk::ALIGN_CENTER);
        // Copied: the action may hide this banner, and its options with it.
        button->signal_clicked().connect([onPressed = a.onPressed] {
            if (onPressed) onPressed();
        });
        strip->pack_start(*button, Gtk::PACK_SHRINK);
    }
    AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(strip->gobj()));
    atk_object_set_role(accessible, ATK_ROLE_NOTIFICATION);
    atk_object_set_name(accessible, o.message.c_str());
    add_overlay(*strip);
    strip->show_all();
    bannerWidget_ = strip;
}

void SnackbarHost::hideCurrentBanner() {
    if (!banner_) return;
    banner_.reset();
    if (bannerWidget_) {
        Gtk::Widget* strip = bannerWidget_;
        bannerWidget_ = nullptr;
        platform::discardChild(*this, *strip);
    }
    showNextBanner();
}

std::string SnackbarHost::currentBannerMessage() const { return banner_ ? banner_->message : std::string(); }

std::string SnackbarHost::currentMessage() const { return current_ ? current_->options_.message : std::string(); }

std::shared_ptr<SnackbarHost*> watchedSnackbarHost(SnackbarHost* found) {
    auto host = std::make_shared<SnackbarHost*>(found);
    if (found) {
        found->add_destroy_notify_callback(new std::weak_ptr<SnackbarHost*>(host), [](void* data) -> void* {
            auto* weak = static_cast<std::weak_ptr<SnackbarHost*>*>(data);
            if (auto held = weak->lock()) *held = nullptr;
            delete weak;
            return nullptr;
        });
    }
    return host;
}

}  // namespace platform
