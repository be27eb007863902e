#include "app/views/public_links/share_landing_page.h"

#include <gtkmm/scrolledwindow.h>
#include <pangomm/layout.h>

#include "app/config/theme/text_theme.h"
#include "app/views/public_links/go_to_sign_in.h"
#include "app/views/shared/images/cached_image.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_page_width.h"

namespace quorvane {
namespace {

Gtk::Label* landingLine(const std::string& text, const char* key, const char* styleClass) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    if (key) label->set_name(key);
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_halign(Gtk::ALIGN_CENTER);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

// The card's image area: the card's width, 1.91 times wider than high.
class ShareLandingImageArea : public Gtk::Stack {
protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        minimum = natural = static_cast<int>(width / kShareCardAspect);
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        minimum = natural = static_cast<int>(kShareCardNaturalWidth / kShareCardAspect);
    }
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = 120;
        natural = static_cast<int>(kShareCardNaturalWidth);
    }

private:
    static constexpr double kShareCardAspect = 1.91;
    static constexpr double kShareCardNaturalWidth = 420;
};

}  // namespace

ShareLandingPage::BrandPanel::BrandPanel() {
    set_name("share_landing_brand_panel");
    set_hexpand(true);
    set_vexpand(true);
}

bool ShareLandingPage::BrandPanel::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    auto gradient = Cairo::LinearGradient::create(0, 0, w, h);
    gradient->add_color_stop_rgb(0, 0.07, 0.30, 0.36);
    gradient->add_color_stop_rgb(1, 0.20, 0.12, 0.36);
    cr->set_source(gradient);
    cr->paint();
    auto layout = create_pango_layout("Quorvane");
    Pango::FontDescription font(std::string(kSerifFamily) + " Semi-Bold");
    font.set_absolute_size(std::max(18.0, h * 0.2) * PANGO_SCALE);
    layout->set_font_description(font);
    int tw = 0;
    int th = 0;
    layout->get_pixel_size(tw, th);
    cr->set_source_rgb(0.96, 0.97, 0.98);
    cr->move_to((w - tw) / 2, (h - th) / 2);
    layout->show_in_cairo_context(cr);
    return true;
}

ShareLandingPage::CaseCard::CaseCard(const ShareLanding& landing) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
    set_name("share_landing_card");
    get_style_context()->add_class("share-landing-card");
    area_ = Gtk::make_managed<ShareLandingImageArea>();
    area_->add(*Gtk::make_managed<BrandPanel>(), "brand");
    if (landing.card.imageUrl) {
        CachedImageParams p;
        p.imageUrl = landing.card.imageUrl;
        p.shape = ImageShape::rectangle;
        p.cornerRadius = 0;
        p.tier = ImageTier::medium;
        p.semanticLabel = landing.card.title;
        Gtk::Stack* area = area_;
        // A card image that cannot be drawn gives way to the brand panel.
        p.onFallback = [area] { area->set_visible_child("brand"); };
        image_ = Gtk::make_managed<CachedImage>(std::move(p));
        image_->set_name("share_landing_card_image");
        area_->add(*image_, "image");
    }
    pack_start(*area_, Gtk::PACK_SHRINK);
    auto* title = landingLine(landing.card.title, "share_landing_card_title", "share-landing-card-title");
    title->set_halign(Gtk::ALIGN_START);
    title->set_justify(Gtk::JUSTIFY_LEFT);
    title->set_margin_start(16);
    title->set_margin_end(16);
    pack_start(*title, Gtk::PACK_SHRINK);
    auto* description = landingLine(landing.card.description, "share_landing_card_description", "share-landing-muted");
    description->set_halign(Gtk::ALIGN_START);
    description->set_justify(Gtk::JUSTIFY_LEFT);
    description->set_margin_start(16);
    description->set_margin_end(16);
    description->set_margin_bottom(16);
    pack_start(*description, Gtk::PACK_SHRINK);
    show_all();
    if (image_ && !image_->shownFallback()) area_->set_visible_child("image");
}

bool ShareLandingPage::CaseCard::showsBrandPanel() const { return area_->get_visible_child_name() == "brand"; }

ShareLandingPage::ShareLandingPage(platform::ProviderContainer& container, std::string shortId, ShareLanding landing)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), shortId_(std::move(shortId)), landing_(std::move(landing)) {
    set_name("share_landing");
    get_style_context()->add_class("share-landing");
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_margin_top(32);
    column->set_margin_bottom(32);
    column->set_margin_start(20);
    column->set_margin_end(20);
    column->pack_start(*landingLine("Quorvane", "share_landing_wordmark", "share-landing-wordmark"), Gtk::PACK_SHRINK);
    if (landing_.sharer && landing_.sharer->displayName) {
        column->pack_start(*landingLine(*landing_.sharer->displayName + " shared this case", "share_landing_sharer",
                                        "share-landing-sharer"),
                           Gtk::PACK_SHRINK);
        if (landing_.sharer->specialty)
            column->pack_start(*landingLine(*landing_.sharer->specialty, "share_landing_specialty", "share-landing-muted"),
                               Gtk::PACK_SHRINK);
    }
    card_ = Gtk::make_managed<CaseCard>(landing_);
    card_->set_margin_top(8);
    column->pack_start(*card_, Gtk::PACK_SHRINK);
    auto* headline = landingLine("Join the dentists already discussing this case on Quorvane", "share_landing_headline",
                                 "share-landing-headline");
    headline->set_margin_top(12);
    column->pack_start(*headline, Gtk::PACK_SHRINK);
    auto* apply = Gtk::make_managed<MButton>(MButton::Params{.label = "Apply to join",
                                                            .onPressed = [this] { goFromPublicLink(*this, _applyPath()); },
                                                            .variant = MButtonVariant::primary,
                                                            .size = MButtonSize::large,
                                                            .expand = true,
                                                            .key = "share_landing_apply"});
    column->pack_start(*apply, Gtk::PACK_SHRINK);
    auto* signIn = Gtk::make_managed<MButton>(MButton::Params{
        .label = "Sign in",
        .onPressed = [this] { goToSignInFor(*this, lifetime_.token(), container_, "/c/" + shortId_).ignore(); },
        .variant = MButtonVariant::tertiary,
        .key = "share_landing_sign_in"});
    signIn->set_halign(Gtk::ALIGN_CENTER);
    signIn->get_style_context()->add_class("share-landing-text-button");
    column->pack_start(*signIn, Gtk::PACK_SHRINK);

    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->add(*Gtk::make_managed<MPageWidth>(460, column));
    pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

ShareLandingPage::~ShareLandingPage() { lifetime_.end(); }

std::string ShareLandingPage::_applyPath() const {
    return landing_.referralCode ? "/join?r=" + *landing_.referralCode : "/apply";
}

}  // namespace quorvane
