#include "app/views/cases/components/enhanceable_case_image.h"

#include <gtkmm/stylecontext.h>

#include <utility>

#include "app/views/shared/images/signed_network_image.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

constexpr int kEnhancedDecodeWidth = 1600;

void addEnhanceableImageStyles() {
    static bool done = false;
    if (done) return;
    done = platform::addStylesAboveTheme(
        ".enhance-chip { background-color: alpha(@surface, 0.94); color: @on_surface; border-radius: 14px;"
        " padding: 3px 10px; min-height: 0; border: none; box-shadow: none; background-image: none; }"
        ".enhance-chip label, .enhance-chip image { color: @on_surface; font-size: 9pt; }"
        ".enhance-chip.emphasised { background-color: @primary_container; }"
        ".enhance-chip.emphasised label, .enhance-chip.emphasised image { color: @on_primary_container; }"
        ".enhance-chip spinner { color: @primary; }"
        ".phi-removed-badge { background-color: @tertiary_container; border-radius: 14px; padding: 3px 8px; }"
        ".phi-removed-badge label, .phi-removed-badge image { color: @on_tertiary_container; font-size: 9pt; }"
        ".enhanced-surface { background-color: @surface; }"
        ".enhanced-surface label, .enhanced-surface image { color: @on_surface; }");
}

}  // namespace

EnhanceableCaseImage::EnhanceableCaseImage(Params params) : params_(std::move(params)) {
    addEnhanceableImageStyles();
    set_name("enhanceable-case-image");
    set_hexpand(true);
    set_vexpand(true);
    a11y::setRole(*this, ATK_ROLE_IMAGE);
    a11y::setName(*this, params_.semanticLabel);
    base_.set_hexpand(true);
    base_.set_vexpand(true);
    add(base_);
    base_.show();

    chips_.set_halign(Gtk::ALIGN_START);
    chips_.set_valign(Gtk::ALIGN_START);
    chips_.set_margin_top(12);
    chips_.set_margin_start(12);
    chips_.set_no_show_all(true);

    pendingChip_.set_name("enhance-pending-chip");
    pendingChip_.get_style_context()->add_class("enhance-chip");
    pendingSpinner_.set_size_request(10, 10);
    pendingChip_.pack_start(pendingSpinner_, Gtk::PACK_SHRINK);
    pendingChip_.pack_start(pendingLabel_, Gtk::PACK_SHRINK);
    pendingChip_.set_no_show_all(true);
    pendingSpinner_.show();
    pendingLabel_.show();
    chips_.pack_start(pendingChip_, Gtk::PACK_SHRINK);

    toggle_.set_name("enhance-toggle-chip");
    toggle_.get_style_context()->add_class("enhance-chip");
    toggle_.set_relief(Gtk::RELIEF_NONE);
    toggleIcon_.set_from_icon_name("starred-symbolic", Gtk::ICON_SIZE_MENU);
    toggleIcon_.set_pixel_size(14);
    toggleIcon_.set_no_show_all(true);
    toggleBox_.pack_start(toggleIcon_, Gtk::PACK_SHRINK);
    toggleBox_.pack_start(toggleLabel_, Gtk::PACK_SHRINK);
    toggleLabel_.show();
    toggleBox_.show();
    toggle_.add(toggleBox_);
    toggle_.set_no_show_all(true);
    toggle_.signal_clicked().connect([this] { toggleVariant(); });
    chips_.pack_start(toggle_, Gtk::PACK_SHRINK);

    phiBadge_.set_name("phi-removed-badge");
    phiBadge_.get_style_context()->add_class("phi-removed-badge");
    phiIcon_.set_from_icon_name("security-high-symbolic", Gtk::ICON_SIZE_MENU);
    phiIcon_.set_pixel_size(12);
    phiBadge_.pack_start(phiIcon_, Gtk::PACK_SHRINK);
    phiBadge_.pack_start(phiLabel_, Gtk::PACK_SHRINK);
    phiIcon_.show();
    phiLabel_.show();
    phiBadge_.set_no_show_all(true);
    phiBadge_.set_valign(Gtk::ALIGN_CENTER);
    chips_.pack_start(phiBadge_, Gtk::PACK_SHRINK);

    add_overlay(chips_);

    photo_ = params_.photo;
    showOriginal_ = photo_.displayVariant == std::string("original");
    rebuild();
    syncPolling();
}

EnhanceableCaseImage::~EnhanceableCaseImage() {
    timer_.cancel();
    lifetime_.end();
}

bool EnhanceableCaseImage::hasEnhancedUrl() const { return photo_.resolvedEnhancedUrl().has_value(); }

void EnhanceableCaseImage::setParams(Params params) {
    const bool samePhoto = params.photo.id == photo_.id;
    PhotoModel next = params.photo;
    params_ = std::move(params);
    a11y::setName(*this, params_.semanticLabel);
    if (samePhoto) {
        if (next.hasEnhanced() && !photo_.hasEnhanced()) {
            photo_ = std::move(next);
            rebuild();
            syncPolling();
        }
        return;
    }
    photo_ = std::move(next);
    showOriginal_ = photo_.displayVariant == std::string("original");
    polls_ = 0;
    stopPolling(false);
    rebuild();
    syncPolling();
}

void EnhanceableCaseImage::toggleVariant() {
    showOriginal_ = !showOriginal_;
    rebuild();
}

void EnhanceableCaseImage::syncPolling() {
    if (photo_.isEnhancing() && !hasEnhancedUrl() && polls_ < kMaxPolls) {
        startPulse();
        if (!timer_.isActive()) {
            timer_ = platform::EventLoop::current().postPeriodic(kPollInterval, lifetime_.guard([this] {
                pollOnce().ignore();
            }));
        }
        return;
    }
    // A photo that still counts as enhancing keeps its chip pulsing.
    stopPolling(!photo_.isEnhancing());
}

void EnhanceableCaseImage::stopPolling(bool stopPulse) {
    timer_.cancel();
    timer_ = platform::TimerHandle();
    if (stopPulse && pulsing_) stopPulseNow();
}

platform::Future<void> EnhanceableCaseImage::pollOnce() {
    ++polls_;
    if (polls_ > kMaxPolls) {
        stopPolling(true);
        co_return;
    }
    if (!params_.refetch) co_return;
    auto alive = lifetime_.token();
    std::optional<PhotoModel> answer;
    try {
        auto reading = params_.refetch();
        answer = co_await std::move(reading);
    } catch (...) {
        // The refetch gives none on failure; one that throws counts the same.
        answer.reset();
    }
    if (!alive || !answer) co_return;
    photo_.enhancedUrl = answer->enhancedUrl;
    photo_.enhanceStats = answer->enhanceStats;
    photo_.enhanceStatus = answer->enhanceStatus;
    rebuild();
    if (photo_.hasEnhanced()) {
        stopPolling();
    } else if (answer->enhanceStatus && *answer->enhanceStatus != "pending") {
        stopPolling();
    }
}

void EnhanceableCaseImage::startPulse() {
    if (pulsing_) {
        // Again from the top, as a restarted animation does.
        pulse_.cancel();
    }
    pulsing_ = true;
    pulseRun(false);
}

void EnhanceableCaseImage::stopPulseNow() {
    pulsing_ = false;
    pulse_.cancel();
    pendingChip_.set_opacity(1.0);
}

// One half of the back-and-forth: down to the low opacity or back up.
void EnhanceableCaseImage::pulseRun(bool rising) {
    if (!pulsing_) return;
    if (platform::reducedMotionFor(*this)) {
        pendingChip_.set_opacity(1.0);
        return;
    }
    platform::TweenOptions options;
    options.duration = kPulseHalfPeriod;
    options.curve = platform::Curve::easeInOut;
    options.reducedMotion = false;
    auto run = pulse_.start(options, [this, rising](double v) {
        pendingChip_.set_opacity(rising ? platform::lerp(kPulseLow, 1.0, v) : platform::lerp(1.0, kPulseLow, v));
    });
    run.onResult(lifetime_.guard([this, rising](const platform::TweenEnd* end, std::exception_ptr) {
        if (end && *end == platform::TweenEnd::finished) pulseRun(!rising);
    }));
}

void EnhanceableCaseImage::markEnhancedLoad(const std::string& url, EnhancedLoad state) {
    if (loadUrl_ == url && load_ == state) return;
    platform::addPostFrameCallback(lifetime_.guard([this, url, state] {
        if (loadUrl_ != url || load_ == state) return;
        load_ = state;
        refreshChips();
    }));
}

void EnhanceableCaseImage::rebuild() {
    const std::optional<std::string> url = photo_.resolvedEnhancedUrl();
    if (!url || showOriginal_) {
        showPlain();
    } else {
        if (loadUrl_ != *url) {
            loadUrl_ = *url;
            load_ = EnhancedLoad::loading;
        }
        showEnhanced(*url);
    }
    refreshChips();
}

void EnhanceableCaseImage::showPlain() {
    if (enhanced_) enhanced_->hide();
    if (plain_ && plainFor_ != photo_.id) {
        platform::discardChild(base_, *plain_);
        plain_ = nullptr;
    }
    if (!plain_) {
        plain_ = params_.plainImage ? params_.plainImage(photo_) : Gtk::make_managed<Gtk::Box>();
        plainFor_ = photo_.id;
        plain_->set_hexpand(true);
        plain_->set_vexpand(true);
        base_.pack_start(*plain_, Gtk::PACK_EXPAND_WIDGET);
    }
    plain_->show_all();
}

void EnhanceableCaseImage::showEnhanced(const std::string& url) {
    if (plain_) plain_->hide();
    SignedNetworkImage::Params p;
    p.photo = photo_;
    p.useEnhanced = true;
    p.cacheWidth = kEnhancedDecodeWidth;
    p.fit = ImageFit::contain;
    p.excludeFromSemantics = true;
    p.freshSource = params_.freshSource;
    auto alive = lifetime_.token();
    p.loadingBuilder = [](Gtk::Widget* box) -> Gtk::Widget* {
        auto* holder = Gtk::make_managed<Gtk::Overlay>();
        holder->set_name("enhanced-loading-placeholder");
        holder->get_style_context()->add_class("enhanced-surface");
        box->set_hexpand(true);
        box->set_vexpand(true);
        holder->add(*box);
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_size_request(22, 22);
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->start();
        holder->add_overlay(*spinner);
        return holder;
    };
    p.onFrame = [this, alive, url](bool) {
        if (alive) markEnhancedLoad(url, EnhancedLoad::loaded);
    };
    p.errorBuilder = [this, alive, url](const std::string&, std::exception_ptr) -> Gtk::Widget* {
        if (alive) markEnhancedLoad(url, EnhancedLoad::failed);
        auto* panel = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        panel->set_name("enhanced-unavailable");
        panel->get_style_context()->add_class("enhanced-surface");
        panel->set_hexpand(true);
        panel->set_vexpand(true);
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        column->set_valign(Gtk::ALIGN_CENTER);
        column->set_halign(Gtk::ALIGN_CENTER);
        column->set_vexpand(true);
        column->set_margin_start(24);
        column->set_margin_end(24);
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name("image-missing-symbolic", Gtk::ICON_SIZE_DIALOG);
        icon->set_pixel_size(28);
        auto* title = Gtk::make_managed<Gtk::Label>();
        title->set_markup(std::string("<span weight=\"600\">") + kUnavailableTitle + "</span>");
        auto* text = Gtk::make_managed<Gtk::Label>(kUnavailableText);
        text->set_line_wrap(true);
        text->set_justify(Gtk::JUSTIFY_CENTER);
        text->set_max_width_chars(48);
        column->pack_start(*icon, Gtk::PACK_SHRINK);
        column->pack_start(*title, Gtk::PACK_SHRINK);
        column->pack_start(*text, Gtk::PACK_SHRINK);
        panel->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
        return panel;
    };
    if (!enhanced_) {
        enhanced_ = Gtk::make_managed<SignedNetworkImage>(std::move(p));
        enhanced_->set_name("enhanced-case-image");
        enhanced_->set_hexpand(true);
        enhanced_->set_vexpand(true);
        base_.pack_start(*enhanced_, Gtk::PACK_EXPAND_WIDGET);
    } else {
        enhanced_->setParams(std::move(p));
    }
    enhanced_->show_all();
}

void EnhanceableCaseImage::refreshChips() {
    const bool hasUrl = hasEnhancedUrl();
    const bool enhancing = !hasUrl && photo_.isEnhancing();
    pendingChip_.set_visible(enhancing);
    if (enhancing) {
        pendingSpinner_.start();
    } else {
        pendingSpinner_.stop();
    }
    toggle_.set_visible(hasUrl);
    const bool showingEnhanced = hasUrl && !showOriginal_;
    std::string text = "Original";
    bool sparkle = false;
    bool emphasised = false;
    if (showingEnhanced) {
        text = load_ == EnhancedLoad::failed ? "Enhanced unavailable" : "Enhanced";
        sparkle = load_ != EnhancedLoad::failed;
        emphasised = load_ == EnhancedLoad::loaded;
    }
    toggleLabel_.set_text(text);
    toggleIcon_.set_visible(sparkle);
    auto style = toggle_.get_style_context();
    if (emphasised)
        style->add_class("emphasised");
    else
        style->remove_class("emphasised");
    phiBadge_.set_visible(showingEnhanced && load_ == EnhancedLoad::loaded && photo_.phiRedactionCount() > 0);
    chips_.set_visible(enhancing || hasUrl);
}

}  // namespace quorvane
