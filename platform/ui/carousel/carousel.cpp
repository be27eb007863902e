#include "platform/ui/carousel/carousel.h"

#define HANDY_USE_UNSTABLE_API
#include <handy.h>

#include <atk/atk.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/desktop_preferences.h"
#include "platform/ui/provider_binding.h"

namespace platform {

namespace {

void setAccessibleName(Gtk::Widget& w, const std::string& name) {
    if (AtkObject* a = gtk_widget_get_accessible(w.gobj())) atk_object_set_name(a, name.c_str());
}

Gtk::Widget* wrapManaged(GtkWidget* w) { return Gtk::manage(Glib::wrap(w)); }

Gtk::Button* arrowButton(const char* icon, const std::string& label, Gtk::Align side) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    b->set_tooltip_text(label);
    setAccessibleName(*b, label);
    b->set_halign(side);
    b->set_valign(Gtk::ALIGN_CENTER);
    b->set_margin_start(8);
    b->set_margin_end(8);
    b->get_style_context()->add_class("circular");
    b->get_style_context()->add_class("osd");
    return b;
}

}  // namespace

std::string carouselPageName(const std::string& noun, std::size_t index, std::size_t count) {
    return noun + " " + std::to_string(index + 1) + " of " + std::to_string(count);
}

Carousel::Carousel() : Carousel(Options{}) {}

Carousel::Carousel(Options options) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), options_(std::move(options)) {
    hdy_init();
    set_name("carousel");
    if (options_.pageWidth) {
        // Pages side by side; the strip scrolls, nobody drags it.
        strip_ = Gtk::make_managed<Gtk::ScrolledWindow>();
        strip_->set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
        strip_->set_shadow_type(Gtk::SHADOW_NONE);
        stripRow_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        stripRow_->set_halign(Gtk::ALIGN_START);
        strip_->add(*stripRow_);
        stripTween_ = std::make_unique<Tween>();
        carouselWidget_ = strip_;
        strip_->get_hadjustment()->signal_changed().connect([this] { scrollStripTo(current_, false); });
    } else {
        GtkWidget* c = hdy_carousel_new();
        carousel_ = HDY_CAROUSEL(c);
        g_object_add_weak_pointer(G_OBJECT(c), reinterpret_cast<gpointer*>(&carousel_));
        hdy_carousel_set_animation_duration(carousel_, options_.transitionMs);
        carouselWidget_ = wrapManaged(c);
        pageChangedHandler_ =
            g_signal_connect(c, "page-changed", G_CALLBACK(+[](HdyCarousel*, guint index, gpointer self) {
                                 static_cast<Carousel*>(self)->onCarouselPageChanged(index);
                             }),
                             this);
    }
    carouselWidget_->set_name("carousel-pages");
    carouselWidget_->set_can_focus(true);
    carouselWidget_->set_hexpand(true);
    carouselWidget_->set_vexpand(true);

    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    overlay->add(*carouselWidget_);
    previous_ = arrowButton("go-previous-symbolic", options_.previousLabel, Gtk::ALIGN_START);
    next_ = arrowButton("go-next-symbolic", options_.nextLabel, Gtk::ALIGN_END);
    previous_->set_name("carousel-previous");
    next_->set_name("carousel-next");
    previous_->signal_clicked().connect([this] { previous(); });
    next_->signal_clicked().connect([this] { next(); });
    overlay->add_overlay(*previous_);
    overlay->add_overlay(*next_);

    // The pointer over any part (arrows included) pauses the auto-advance.
    hoverArea_ = Gtk::make_managed<Gtk::EventBox>();
    hoverArea_->set_name("carousel-hover-area");
    hoverArea_->set_above_child(false);
    hoverArea_->set_visible_window(false);
    hoverArea_->add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
    hoverArea_->add(*overlay);
    hoverArea_->signal_enter_notify_event().connect([this](GdkEventCrossing*) {
        hovered_ = true;
        return false;
    });
    hoverArea_->signal_leave_notify_event().connect([this](GdkEventCrossing* e) {
        if (e->detail == GDK_NOTIFY_INFERIOR) return false;
        hovered_ = false;
        restartTimer();
        return false;
    });
    pack_start(*hoverArea_, Gtk::PACK_EXPAND_WIDGET);

    if (carousel_) {
        GtkWidget* dots = hdy_carousel_indicator_dots_new();
        hdy_carousel_indicator_dots_set_carousel(HDY_CAROUSEL_INDICATOR_DOTS(dots), carousel_);
        dots_ = wrapManaged(dots);
        dots_->set_name("carousel-dots");
        // The page names already say where the member is.
        if (AtkObject* a = gtk_widget_get_accessible(dots)) atk_object_set_role(a, ATK_ROLE_REDUNDANT_OBJECT);
        pack_start(*dots_, Gtk::PACK_SHRINK);
    }

    signal_key_press_event().connect(
        [this](GdkEventKey* e) {
            if (e->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SHIFT_MASK)) return false;
            if (e->keyval == GDK_KEY_Left || e->keyval == GDK_KEY_KP_Left) {
                previous();
                return true;
            }
            if (e->keyval == GDK_KEY_Right || e->keyval == GDK_KEY_KP_Right) {
                next();
                return true;
            }
            if (e->keyval == GDK_KEY_Home || e->keyval == GDK_KEY_KP_Home) {
                goTo(0);
                return true;
            }
            if ((e->keyval == GDK_KEY_End || e->keyval == GDK_KEY_KP_End) && !pages_.empty()) {
                goTo(pages_.size() - 1);
                return true;
            }
            return false;
        },
        false);

    signal_map().connect([this] {
        if (motionWatched_) return;
        motionWatched_ = true;
        if (ProviderScope::of(*this))
            ProviderBinding::watch(*this, reducedMotionProvider, [this](bool on) { setReducedMotion(on); });
        else
            setReducedMotion(reducedMotionNow());
    });
    reducedMotion_ = reducedMotionNow();
    refresh();
}

Carousel::~Carousel() {
    // The strip outlives this object by a moment while GTK tears it down.
    if (carousel_) {
        g_signal_handler_disconnect(carousel_, pageChangedHandler_);
        g_object_remove_weak_pointer(G_OBJECT(carousel_), reinterpret_cast<gpointer*>(&carousel_));
    }
    timer_.cancel();
    if (stripTween_) stripTween_->cancel();
    lifetime_.end();
}

std::string Carousel::nameOf(std::size_t index) const {
    return options_.pageName ? options_.pageName(index, pages_.size())
                             : carouselPageName(options_.itemNoun, index, pages_.size());
}

Gtk::Widget& Carousel::pageWidget(std::size_t index) const { return *pages_.at(index); }

void Carousel::setPages(const std::vector<Gtk::Widget*>& pages) {
    for (Gtk::Widget* p : pages_) {
        if (stripRow_) stripRow_->remove(*p);
        else if (carousel_) gtk_container_remove(GTK_CONTAINER(carousel_), p->gobj());
    }
    pages_.clear();
    for (Gtk::Widget* item : pages) {
        auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        page->set_name("carousel-page");
        page->pack_start(*item, Gtk::PACK_EXPAND_WIDGET);
        page->show_all();
        if (stripRow_) {
            page->set_size_request(*options_.pageWidth, -1);
            stripRow_->pack_start(*page, Gtk::PACK_SHRINK);
        } else {
            page->set_hexpand(true);
            hdy_carousel_insert(carousel_, GTK_WIDGET(page->gobj()), -1);
        }
        pages_.push_back(page);
    }
    current_ = pages_.empty() ? 0 : std::min(options_.initialPage, pages_.size() - 1);
    if (stripRow_) {
        stripRow_->show();
        scrollStripTo(current_, false);
    } else if (!pages_.empty()) {
        hdy_carousel_scroll_to_full(carousel_, GTK_WIDGET(pages_[current_]->gobj()), 0);
    }
    refresh();
    restartTimer();
}

void Carousel::goTo(std::size_t index) { moveTo(index, true); }

void Carousel::next() {
    if (pages_.size() < 2) return;
    if (current_ + 1 < pages_.size()) moveTo(current_ + 1, true);
    else if (options_.wrapAround) moveTo(0, true);
}

void Carousel::previous() {
    if (pages_.size() < 2) return;
    if (current_ > 0) moveTo(current_ - 1, true);
    else if (options_.wrapAround) moveTo(pages_.size() - 1, true);
}

void Carousel::moveTo(std::size_t index, bool animate) {
    if (pages_.empty()) return;
    index = std::min(index, pages_.size() - 1);
    if (index == current_) return;
    current_ = index;
    const unsigned duration = animate && !reducedMotion_ ? options_.transitionMs : 0;
    if (strip_) scrollStripTo(index, duration > 0);
    else hdy_carousel_scroll_to_full(carousel_, GTK_WIDGET(pages_[index]->gobj()), duration);
    refresh();
    pageChanged_.emit(current_);
}

// A report while the strip is still between pages (a move cut short by the
// next one) says nothing; at rest on another page than ours, the member
// swiped, dragged or scrolled there.
// The strip keeps the page at its left edge while there is room to scroll;
// near the end it stops at the last full view.
void Carousel::scrollStripTo(std::size_t index, bool animate) {
    if (!strip_) return;
    auto adj = strip_->get_hadjustment();
    const double most = std::max(0.0, adj->get_upper() - adj->get_page_size());
    const double target = std::min(most, static_cast<double>(index) * *options_.pageWidth);
    if (!animate || options_.transitionMs == 0) {
        stripTween_->cancel();
        adj->set_value(target);
        return;
    }
    const double from = adj->get_value();
    TweenOptions t;
    t.duration = std::chrono::milliseconds(options_.transitionMs);
    t.reducedMotion = reducedMotion_;
    stripTween_->start(t, [adj, from, target](double v) { adj->set_value(lerp(from, target, v)); }).ignore();
}

double Carousel::stripOffset() const { return strip_ ? strip_->get_hadjustment()->get_value() : 0.0; }

void Carousel::onCarouselPageChanged(unsigned index) {
    if (std::fabs(hdy_carousel_get_position(carousel_) - index) > 0.01) return;
    if (index >= pages_.size() || index == current_) return;
    current_ = index;
    refresh();
    pageChanged_.emit(current_);
}

void Carousel::refresh() {
    const std::size_t n = pages_.size();
    for (std::size_t i = 0; i < n; ++i) setAccessibleName(*pages_[i], nameOf(i));
    // The focusable strip speaks for the page it shows.
    setAccessibleName(*carouselWidget_, n ? nameOf(current_) : std::string());
    const bool several = n > 1;
    previous_->set_visible(options_.arrows && several);
    next_->set_visible(options_.arrows && several);
    previous_->set_no_show_all(true);
    next_->set_no_show_all(true);
    previous_->set_sensitive(options_.wrapAround || current_ > 0);
    next_->set_sensitive(options_.wrapAround || current_ + 1 < n);
    if (dots_) {
        dots_->set_visible(options_.dots && several);
        dots_->set_no_show_all(true);
    }
}

bool Carousel::autoAdvanceRunning() const { return timer_.isActive(); }

bool Carousel::autoAdvancePaused() const {
    if (hovered_) return true;
    auto* top = dynamic_cast<const Gtk::Window*>(get_toplevel());
    if (!top) return false;
    GtkWidget* focus = gtk_window_get_focus(const_cast<GtkWindow*>(top->gobj()));
    auto* self = const_cast<GtkWidget*>(GTK_WIDGET(gobj()));
    return focus && gtk_widget_has_focus(focus) && (focus == self || gtk_widget_is_ancestor(focus, self));
}

void Carousel::setReducedMotion(bool on) {
    reducedMotion_ = on;
    restartTimer();
}

void Carousel::restartTimer() {
    timer_.cancel();
    timer_ = TimerHandle();
    if (!options_.autoAdvance || pages_.size() < 2 || reducedMotion_) return;
    timer_ = EventLoop::current().postPeriodic(*options_.autoAdvance, lifetime_.guard([this] { tick(); }));
}

void Carousel::tick() {
    if (!get_mapped() || autoAdvancePaused()) return;
    // Past the last page the auto-advance starts over, wrap-around or not.
    moveTo(current_ + 1 < pages_.size() ? current_ + 1 : 0, true);
}

}  // namespace platform
