#include "app/views/onboarding/onboard_page.h"

#include <gdkmm/pixbuf.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>

#include "app/config/root/root_providers.h"
#include "app/config/router/records/main.h"
#include "app/config/theme/theme_provider.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/views/auth/widgets/auth_styles.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/auth/widgets/login_brand_mark.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "platform/async/best_effort.h"
#include "platform/prefs/preferences.h"
#include "platform/router/route.h"
#include "platform/state/providers.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/desktop_preferences.h"
#include "platform/router/router.h"

namespace quorvane {

namespace {

constexpr int kOnboardLogoWidth = 140;

void ensureOnboardStyles() {
    installScreenStyleOnce("onboard",
        ".onboard-title { font-size: 22pt; font-weight: 600; color: @on_surface; }\n"
        ".onboard-line { font-size: 16pt; color: alpha(@on_surface, 0.9); }\n"
        ".onboard-bullet { min-width: 6px; min-height: 6px; border-radius: 3px; background-color: @on_surface; }\n"
        ".onboard-dot { min-width: 8px; min-height: 8px; border-radius: 6px; background-color: alpha(@primary, 0.2); "
        "transition: all 300ms ease-in-out; }\n"
        ".onboard-dot.current { min-width: 12px; min-height: 12px; background-color: @primary; }\n"
        ".onboard-dot.reduced-motion { transition: none; }\n");
}

// The product logo, 140 wide, in the variant of the theme's brightness.
class OnboardLogo : public Gtk::Box {
public:
    explicit OnboardLogo(platform::ProviderContainer& container) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
        set_name("onboard.logo");
        set_halign(Gtk::ALIGN_CENTER);
        a11y::setRole(*this, ATK_ROLE_IMAGE);
        a11y::setName(*this, "Quorvane");
        pack_start(image_, Gtk::PACK_SHRINK);
        a11y::exclude(image_);
        platform::ProviderBinding::watch(*this, container, currentThemeBrightnessProvider,
                                         [this](Brightness b) { show(b == Brightness::dark); });
        show_all_children();
    }
    const std::string& file() const { return file_; }

private:
    void show(bool dark) {
        file_ = dark ? "assets/images/quorvane-logo_dark.png" : "assets/images/quorvane-logo.png";
        try {
            image_.set(Gdk::Pixbuf::create_from_file(bundledDataFile(file_), kOnboardLogoWidth, -1, true));
        } catch (const Glib::Error&) {
            // Without the file the page goes on without its logo.
            image_.clear();
        }
    }
    Gtk::Image image_;
    std::string file_;
};

Gtk::Widget* itemPage(const OnboardItem& item) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    column->set_valign(Gtk::ALIGN_CENTER);
    auto* title = Gtk::make_managed<Gtk::Label>(item.title);
    title->get_style_context()->add_class("onboard-title");
    title->set_line_wrap(true);
    title->set_justify(Gtk::JUSTIFY_CENTER);
    a11y::setRole(*title, ATK_ROLE_HEADING);
    column->pack_start(*title, Gtk::PACK_SHRINK);
    for (const std::string& text : item.lines) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        auto* bullet = Gtk::make_managed<Gtk::Box>();
        bullet->get_style_context()->add_class("onboard-bullet");
        bullet->set_valign(Gtk::ALIGN_CENTER);
        row->pack_start(*bullet, Gtk::PACK_SHRINK);
        auto* line = Gtk::make_managed<Gtk::Label>(text);
        line->get_style_context()->add_class("onboard-line");
        line->set_xalign(0);
        line->set_line_wrap(true);
        line->set_hexpand(true);
        row->pack_start(*line, Gtk::PACK_EXPAND_WIDGET);
        column->pack_start(*row, Gtk::PACK_SHRINK);
    }
    return column;
}

}  // namespace

const std::array<OnboardItem, 3>& onboardContent() {
    static const std::array<OnboardItem, 3> content = {{
        {"Create and Share Detailed Cases",
         {"Easily add case details with photos and annotations.", "Highlight specific areas with image annotations.",
          "Select treatments or CDT codes from preloaded options."}},
        {"Engage with the Dental Community",
         {"Share your work to receive feedback from peers.", "Comment on cases and add value with insights.",
          "Annotate images for precise discussions and collaborations."}},
        {"Build Your Dental Case Portfolio",
         {"Feature your best cases to showcase your expertise.",
          "Organize featured cases in your profile's dedicated section.",
          "Create a standout portfolio to enhance your professional presence."}},
    }};
    return content;
}

OnboardPage::OnboardPage(platform::ProviderContainer& container, platform::Router* router)
    : Glib::ObjectBase("QuorvaneOnboardPage"),
      Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      router_(router) {
    ensureOnboardStyles();
    set_name("onboard-page");
    get_style_context()->add_class("q-page");

    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 24);
    column->set_margin_top(40);
    column->set_margin_bottom(32);
    column->set_margin_start(24);
    column->set_margin_end(24);
    logo_ = Gtk::make_managed<OnboardLogo>(container_);
    column->pack_start(*logo_, Gtk::PACK_SHRINK);

    // The carousel: a drag of the pages or the arrow keys move between them.
    for (std::size_t i = 0; i < onboardContent().size(); ++i)
        pages_.add(*itemPage(onboardContent()[i]), "page" + std::to_string(i));
    pages_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_SLIDE_LEFT_RIGHT);
    pages_.set_transition_duration(300);
    pages_.set_vexpand(true);
    pages_.set_name("onboard.pages");
    auto* surface = Gtk::make_managed<Gtk::EventBox>();
    surface->set_visible_window(false);
    surface->add(pages_);
    surface->set_vexpand(true);
    auto drag = Gtk::GestureDrag::create(*surface);
    drag->signal_drag_update().connect([this](double dx, double) { dragTo(dx); });
    drag->signal_drag_end().connect([this](double dx, double) { endDrag(dx); });
    // The gesture lives as long as the page.
    surface->set_data("onboard-drag", new Glib::RefPtr<Gtk::GestureDrag>(drag),
                      [](void* p) { delete static_cast<Glib::RefPtr<Gtk::GestureDrag>*>(p); });
    column->pack_start(*surface, Gtk::PACK_EXPAND_WIDGET);

    auto* dots = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    dots->set_name("onboard.dots");
    dots->set_halign(Gtk::ALIGN_CENTER);
    for (auto& dot : dots_) {
        auto* d = Gtk::make_managed<Gtk::Box>();
        d->get_style_context()->add_class("onboard-dot");
        d->set_valign(Gtk::ALIGN_CENTER);
        dots->pack_start(*d, Gtk::PACK_SHRINK);
        dot = d;
    }
    column->pack_start(*dots, Gtk::PACK_SHRINK);

    button_ = Gtk::make_managed<CButton>(
        "Skip", [this] { finish(); }, CButton::Type::filled, "onboard.button");
    column->pack_start(*button_, Gtk::PACK_SHRINK);

    auto* width = Gtk::make_managed<MPageWidth>(800, column);
    width->set_vexpand(true);
    pack_start(*width, Gtk::PACK_EXPAND_WIDGET);
    signal_key_press_event().connect(sigc::mem_fun(*this, &OnboardPage::onKey), false);
    // Keyboard first: Return or Space skips at once, as a click does.
    platform::addPostFrameCallback(lifetime_.guard([this] {
        auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
        if (window && !window->get_focus()) button_->grab_focus();
    }));
    show_all_children();
    refresh();
}

OnboardPage::~OnboardPage() { lifetime_.end(); }

int OnboardPage::pageUnderDrag(double dx) const {
    const double width = std::max(1, pages_.get_allocated_width());
    // The page that is at least half in view once the pages moved by dx.
    const int moved = static_cast<int>(std::lround(-dx / width));
    const int last = static_cast<int>(onboardContent().size()) - 1;
    return std::max(0, std::min(index_ + moved, last));
}

void OnboardPage::dragTo(double dx) {
    const int shown = pageUnderDrag(dx);
    if (shown == shownIndex_) return;
    shownIndex_ = shown;
    refresh();
}

void OnboardPage::endDrag(double dx) {
    const int shown = pageUnderDrag(dx);
    shownIndex_ = -1;
    if (shown != index_) showPage(shown);
    else refresh();
}

const std::string& OnboardPage::logoFile() const { return static_cast<const OnboardLogo*>(logo_)->file(); }

bool OnboardPage::onKey(GdkEventKey* event) {
    if (event->keyval == GDK_KEY_Right) {
        showPage(index_ + 1);
        return true;
    }
    if (event->keyval == GDK_KEY_Left) {
        showPage(index_ - 1);
        return true;
    }
    return false;
}

void OnboardPage::showPage(int index) {
    const int last = static_cast<int>(onboardContent().size()) - 1;
    index = std::max(0, std::min(index, last));
    if (index == index_) return;
    index_ = index;
    pages_.set_transition_duration(platform::read(container_, platform::reducedMotionProvider) ? 0 : 300);
    pages_.set_visible_child("page" + std::to_string(index_));
    refresh();
}

void OnboardPage::refresh() {
    const int current = currentIndex();
    const bool reduced = platform::read(container_, platform::reducedMotionProvider);
    for (std::size_t i = 0; i < dots_.size(); ++i) {
        auto style = dots_[i]->get_style_context();
        if (static_cast<int>(i) == current) style->add_class("current");
        else style->remove_class("current");
        if (reduced) style->add_class("reduced-motion");
        else style->remove_class("reduced-motion");
    }
    const bool last = current == static_cast<int>(onboardContent().size()) - 1;
    button_->setLabel(last ? "Get Started" : "Skip");
    a11y::setDescription(pages_, "Page " + std::to_string(current + 1) + " of " +
                                     std::to_string(onboardContent().size()));
}

void OnboardPage::finish() {
    platform::bestEffort("ui event", [&] {
        SentryService::instance().captureUIEvent("OnboardCompletedButtonPressed");
    });
    std::shared_ptr<platform::Preferences> prefs;
    try {
        prefs = platform::read(container_, sharedPreferencesProvider);
    } catch (...) {
        return;
    }
    if (!prefs) return;
    auto alive = lifetime_.token();
    platform::Router* router = router_;
    prefs->setBool("IS_FIRST_TIME", false)
        .then([alive, router](bool written) {
            // A failed write keeps the page open.
            if (!written || !alive || !router) return;
            LoginPageRoute{}.pushReplacement(*router).ignore();
        })
        .ignore();
}

Gtk::Widget* buildOnboardPage(platform::RouteContext& ctx, const platform::RouterState&) {
    return Gtk::make_managed<OnboardPage>(ctx.container(), &ctx.router());
}

}  // namespace quorvane
