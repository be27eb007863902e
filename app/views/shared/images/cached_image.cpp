#include "app/views/shared/images/cached_image.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include <functional>
#include <string_view>
#include <unordered_map>

#include "app/models/user/user_model.h"
#include "app/providers/photo/photo_decoder_provider.h"
#include "app/services/image/photo_disk_cache.h"
#include "app/views/shared/images/avatar_palette.h"
#include "app/views/shared/images/cover_resize_image.h"
#include "app/views/shared/images/image_failure_reports.h"
#include "app/views/shared/images/image_request_headers.h"
#include "app/views/shared/images/signed_network_image.h"
#include "app/views/shared/widgets/user_avatar.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

// Encoded bytes held in memory, keyed by their content.
class HeldBytesImage final : public platform::image::ImageSource {
public:
    explicit HeldBytesImage(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
        const std::string_view view(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
        key_ = "bytes|" + std::to_string(bytes_.size()) + "|" + std::to_string(std::hash<std::string_view>{}(view));
    }
    std::string cacheKey() const override { return key_; }
    platform::Future<platform::image::Bytes> load() override { return platform::makeReadyFuture(bytes_); }
    void loadFailed(platform::image::ImageMemoryCache& cache) override { cache.evictLater(key_); }

private:
    std::vector<std::uint8_t> bytes_;
    std::string key_;
};

const char* kCachedImageCss =
    ".cached-image-box { background-color: @surface_container_high; color: @on_surface_variant; }\n"
    ".cached-image-disc { color: #ffffff; font-weight: 600; }\n";

void ensureCachedImageStyles() {
    static bool done = false;
    if (done) return;
    done = platform::addStylesAboveTheme(kCachedImageCss);
}

std::string roundedCss(const CachedImageParams& p) {
    if (p.shape == ImageShape::circle) return "border-radius: 9999px;";
    return "border-radius: " + std::to_string(static_cast<int>(cachedImageClipRadius(p))) + "px;";
}

// One provider per rule: a feed shows thousands of boxes and discs, and
// parsing a sheet for each cost more than the rest of the box. The rules
// come from a few radii and the avatar palette's colours.
Glib::RefPtr<Gtk::CssProvider> sharedRule(const std::string& rule) {
    static auto* made = new std::unordered_map<std::string, Glib::RefPtr<Gtk::CssProvider>>();
    auto& css = (*made)[rule];
    if (!css) {
        css = Gtk::CssProvider::create();
        css->load_from_data(rule);
    }
    return css;
}

Glib::RefPtr<Gtk::CssProvider> discFill(const std::string& seed) {
    return sharedRule("* { background-color: " + avatarSeedColor(seed).css() + "; color: #ffffff; }");
}

std::optional<std::string> photoIdentity(const CachedImageParams& p) {
    if (!p.photo) return std::nullopt;
    return p.photo->shownKey();
}

// Whether `a` shows what `b` does, in the same box.
bool showsSame(const CachedImageParams& a, const CachedImageParams& b) {
    return photoIdentity(a) == photoIdentity(b) && a.imageUrl == b.imageUrl && a.fallbackAsset == b.fallbackAsset &&
           a.bytes == b.bytes && a.avatarSeed == b.avatarSeed && a.avatarInitials == b.avatarInitials &&
           a.radius == b.radius && a.shape == b.shape && a.cornerRadius == b.cornerRadius && a.tier == b.tier &&
           a.brokenImageFallback == b.brokenImageFallback && a.semanticLabel == b.semanticLabel &&
           a.excludeFromSemantics == b.excludeFromSemantics;
}

}  // namespace

CachedImageParams memberAvatarParams(const UserModel& member, double radius, ImageShape shape) {
    CachedImageParams p;
    p.photo = member.photo;
    p.tier = ImageTier::thumb;
    p.radius = radius;
    p.shape = shape;
    p.avatarSeed = userAvatarSeed(&member);
    p.avatarInitials = userAvatarInitials(&member);
    p.excludeFromSemantics = true;
    return p;
}

CachedImageChoice chooseCachedImageSource(const CachedImageParams& p, const PhotoDecoderView& decoder) {
    CachedImageChoice c;
    const bool noUrl = !p.imageUrl || p.imageUrl->empty();
    if (!p.photo && !p.bytes && noUrl) return c;
    if (p.bytes && !p.bytes->empty()) {
        c.source = CachedImageSource::bytes;
        c.bytes = &*p.bytes;
        return c;
    }
    if (!p.photo) {
        if (!noUrl) {
            c.source = CachedImageSource::url;
            c.url = *p.imageUrl;
        }
        return c;
    }
    if (p.photo->body && !p.photo->body->empty()) {
        c.source = CachedImageSource::bytes;
        c.bytes = &*p.photo->body;
        return c;
    }
    if (decoder.loading) {
        c.source = CachedImageSource::loadingBox;
        return c;
    }
    if (decoder.bytes && !decoder.bytes->empty()) {
        c.source = CachedImageSource::bytes;
        c.bytes = &*decoder.bytes;
        return c;
    }
    c.url = p.photo->tieredUrl(p.tier);
    c.source = c.url.empty() ? CachedImageSource::fallback : CachedImageSource::signedPhoto;
    return c;
}

CachedImageFallback chooseCachedImageFallback(const CachedImageParams& p) {
    if (p.brokenImageFallback && !p.fallbackAsset) return CachedImageFallback::brokenImage;
    if (p.avatarSeed && !p.avatarSeed->empty() && !p.fallbackAsset) return CachedImageFallback::initialsDisc;
    return CachedImageFallback::asset;
}

std::optional<int> cachedImageDecodeWidth(const CachedImageParams& p) {
    if (p.radius <= 0) return std::nullopt;
    return fixedDecodeWidth(p.radius);
}

double cachedImageClipRadius(const CachedImageParams& p) {
    if (p.shape == ImageShape::circle) return p.radius;
    return p.cornerRadius.value_or(8);
}

CachedImage::CachedImage(CachedImageParams params)
    : Glib::ObjectBase("QuorvaneCachedImage"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), params_(std::move(params)) {
    ensureCachedImageStyles();
    get_style_context()->add_class("cached-image");
    if (params_.radius > 0) {
        const int side = static_cast<int>(2 * params_.radius);
        set_size_request(side, side);
        set_halign(Gtk::ALIGN_CENTER);
        set_valign(Gtk::ALIGN_CENTER);
        // A box of a fixed side never asks for more room: without this the
        // canvas's wish to fill whatever it gets would reach every container
        // above it, and a rail holding an avatar would take half the window.
        set_hexpand(false);
        set_vexpand(false);
    }
    if (params_.excludeFromSemantics) a11y::exclude(*this);
    signal_hierarchy_changed().connect([this](Gtk::Widget*) {
        platform::ProviderContainer* scope = platform::ProviderScope::of(*this);
        if (urlAwaitsScope_ && (scope || inWindow(*this))) return rebuild();
        if (scope && !decoderWatched_ && params_.photo) rebuild();
    });
    signal_map().connect([this] {
        if (!decoderWatched_ && params_.photo && platform::ProviderScope::of(*this)) rebuild();
    });
    signal_size_allocate().connect([this](Gtk::Allocation& a) {
        if (params_.radius > 0 || a.get_width() <= 1 || a.get_height() <= 1) return;
        const int scale = std::max(1, get_scale_factor());
        auto box = std::make_pair(fillDecodeExtent(a.get_width(), scale).value_or(0),
                                  fillDecodeExtent(a.get_height(), scale).value_or(0));
        if (box_ && *box_ == box) return;
        box_ = box;
        Glib::signal_idle().connect_once(lifetime_.guard([this] { rebuild(); }));
    });
    rebuild();
}

CachedImage::~CachedImage() {
    lifetime_.end();
    decoderWatch_.close();
}

void CachedImage::setParams(CachedImageParams params) {
    if (showsSame(params, params_)) {
        params_ = std::move(params);
        return;
    }
    if (photoIdentity(params) != photoIdentity(params_)) {
        decoderWatch_.close();
        decoderWatched_ = false;
        decoder_ = {};
    }
    // A disc of another box, or shown to assistive tools where it was not
    // (or the other way round), is made anew.
    if (params.radius != params_.radius || params.shape != params_.shape ||
        params.excludeFromSemantics != params_.excludeFromSemantics)
        discLabel_ = nullptr;
    params_ = std::move(params);
    urlAwaitsScope_ = false;
    ++loadSeq_;
    rebuild();
}

std::string CachedImage::accessibleName() const {
    auto* self = const_cast<CachedImage*>(this);
    AtkObject* atk = gtk_widget_get_accessible(GTK_WIDGET(self->gobj()));
    const char* name = atk ? atk_object_get_name(atk) : nullptr;
    return name ? name : "";
}

void CachedImage::setChild(Gtk::Widget* child) {
    if (child_) platform::discardChild(*this, *child_);
    child_ = child;
    discLabel_ = nullptr;
    discFill_.reset();
    canvas_ = dynamic_cast<ImageCanvas*>(child);
    signedImage_ = dynamic_cast<SignedNetworkImage*>(child);
    if (child_) {
        pack_start(*child_, Gtk::PACK_EXPAND_WIDGET);
        child_->show_all();
    }
}

void CachedImage::watchDecoder() {
    if (decoderWatched_ || !params_.photo) return;
    platform::ProviderContainer* container = platform::ProviderScope::of(*this);
    if (!container) {
        decoder_.loading = true;
        return;
    }
    decoderWatched_ = true;
    decoder_.loading = true;
    auto alive = lifetime_.token();
    decoderWatch_ = platform::listen(
        *container, photoDecoderProvider(*params_.photo),
        [this, alive](const auto*, const platform::AsyncValue<std::optional<PhotoBytes>>& state) {
            if (!alive) return;
            decoder_.loading = state.isLoading() && !state.hasValue();
            decoder_.bytes.reset();
            if (state.hasValue() && *state.valueOrNull()) decoder_.bytes = **state.valueOrNull();
            if (child_) rebuild();
        },
        true);
}

void CachedImage::rebuild() {
    const bool needsDecoder = params_.photo && !(params_.bytes && !params_.bytes->empty()) &&
                              !(params_.photo->body && !params_.photo->body->empty());
    if (needsDecoder) watchDecoder();
    const CachedImageChoice choice = chooseCachedImageSource(params_, decoder_);
    const bool decodes = choice.source == CachedImageSource::bytes || choice.source == CachedImageSource::url ||
                         choice.source == CachedImageSource::signedPhoto;
    // A layout-sized view decodes for its box: it waits for its first size.
    if (decodes && params_.radius <= 0 && !box_) {
        shownSource_ = choice.source;
        return;
    }
    showChoice(choice);
}

void CachedImage::showChoice(const CachedImageChoice& choice) {
    shownSource_ = choice.source;
    shownFallback_.reset();
    switch (choice.source) {
    case CachedImageSource::fallback:
        return showFallback();
    case CachedImageSource::loadingBox:
        return showLoadingBox();
    case CachedImageSource::bytes:
        return showDecoded(std::make_shared<HeldBytesImage>(*choice.bytes), "bytes",
                           std::to_string(choice.bytes->size()));
    case CachedImageSource::url: {
        platform::ProviderContainer* container = platform::ProviderScope::of(*this);
        // The bearer and the photo store are the container's: a view not yet
        // in a window waits for one, and a bearer's address for the scope.
        urlAwaitsScope_ = !container && (!inWindow(*this) || credentialsAllowed(apiConfig(), choice.url));
        if (urlAwaitsScope_) return showLoadingBox();
        return showDecoded(viewImageProvider(choice.url, imageRequestHeaders(choice.url, container),
                                             photoDiskCacheOf(container)),
                           "url", choice.url);
    }
    case CachedImageSource::signedPhoto:
        return showSigned(choice.url);
    }
}

std::shared_ptr<platform::image::ImageSource> CachedImage::capped(std::shared_ptr<platform::image::ImageSource> source,
                                                                  int& width) {
    width = 0;
    if (auto w = cachedImageDecodeWidth(params_)) {
        width = *w;
        return source;
    }
    std::optional<int> bw, bh;
    if (box_) {
        if (box_->first > 0) bw = box_->first;
        if (box_->second > 0) bh = box_->second;
    }
    auto out = CoverResizeImage::resizeIfNeeded(std::move(source), bw, bh);
    if (auto* cover = dynamic_cast<CoverResizeImage*>(out.get()))
        lastBox_ = std::make_pair(cover->boxWidth().value_or(0), cover->boxHeight().value_or(0));
    return out;
}

Gtk::Widget* CachedImage::boxed(Gtk::Widget* inner, const char* cssClass) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    box->get_style_context()->add_class(cssClass);
    box->get_style_context()->add_provider(sharedRule("* { " + roundedCss(params_) + " }"),
                                           GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    if (params_.radius > 0) box->set_size_request(static_cast<int>(2 * params_.radius), static_cast<int>(2 * params_.radius));
    box->set_hexpand(true);
    box->set_vexpand(true);
    if (inner) {
        inner->set_halign(Gtk::ALIGN_CENTER);
        inner->set_valign(Gtk::ALIGN_CENTER);
        box->pack_start(*inner, Gtk::PACK_EXPAND_WIDGET);
    }
    return box;
}

void CachedImage::showLoadingBox() {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->start();
    auto* box = boxed(spinner, "cached-image-box");
    if (!params_.excludeFromSemantics && params_.semanticLabel) {
        a11y::setRole(*box, ATK_ROLE_IMAGE);
        a11y::setName(*box, *params_.semanticLabel);
    }
    setChild(box);
}

void CachedImage::showDecoded(std::shared_ptr<platform::image::ImageSource> source, const std::string& kind,
                              const std::string& detail) {
    int width = 0;
    source = capped(std::move(source), width);
    lastDecodeWidth_ = width;
    // Gapless: the picture on show stays until the new one is decoded.
    if (!canvas_) {
        auto* canvas = Gtk::make_managed<ImageCanvas>(params_.shape, cachedImageClipRadius(params_));
        setChild(canvas);
    }
    if (!params_.excludeFromSemantics && params_.semanticLabel) {
        a11y::setRole(*this, ATK_ROLE_IMAGE);
        a11y::setName(*this, *params_.semanticLabel);
    }
    const std::uint64_t seq = ++loadSeq_;
    auto resolved = platform::image::ImageMemoryCache::shared().resolve(source, width);
    auto alive = lifetime_.token();
    resolved.onResult([this, alive, seq, kind, detail](const std::shared_ptr<const platform::image::DecodedImage>* image,
                                                      std::exception_ptr error) {
        if (!alive || seq != loadSeq_) return;
        if (image) {
            if (canvas_) canvas_->setImage(*image);
            return;
        }
        imageFailureReportsOf(platform::ProviderScope::of(*this))->report(error, detail, kind);
        showFallback();
    });
}

void CachedImage::showSigned(const std::string& tierUrl) {
    SignedNetworkImage::Params p;
    p.photo = *params_.photo;
    p.tier = params_.tier;
    if (params_.radius > 0) {
        p.width = p.height = static_cast<int>(2 * params_.radius);
        p.cacheWidth = cachedImageDecodeWidth(params_);
    } else {
        p.providerTransform = [this](ImageSourcePtr source) {
            int width = 0;
            return capped(std::move(source), width);
        };
    }
    p.shape = params_.shape;
    p.cornerRadius = cachedImageClipRadius(params_);
    p.semanticLabel = params_.semanticLabel;
    p.excludeFromSemantics = params_.excludeFromSemantics;
    p.freshSource = params_.freshSource;
    p.loadingBuilder = [](Gtk::Widget* box) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->start();
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        auto* holder = dynamic_cast<Gtk::Box*>(box);
        if (holder) holder->pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
        return box;
    };
    auto alive = lifetime_.token();
    p.errorBuilder = [this, alive, tierUrl](const std::string&, std::exception_ptr cause) -> Gtk::Widget* {
        if (cause) imageFailureReportsOf(platform::ProviderScope::of(*this))->report(cause, tierUrl, "url");
        // The fallback replaces the signed image after this build.
        Glib::signal_idle().connect_once([this, alive] {
            if (alive) showFallback();
        });
        return Gtk::make_managed<Gtk::Box>();
    };
    lastDecodeWidth_ = p.cacheWidth.value_or(0);
    if (signedImage_) {
        signedImage_->setParams(std::move(p));
        return;
    }
    setChild(Gtk::make_managed<SignedNetworkImage>(std::move(p)));
}

void CachedImage::showFallback() {
    ++loadSeq_;
    if (params_.onFallback) params_.onFallback();
    const CachedImageFallback which = chooseCachedImageFallback(params_);
    shownFallback_ = which;
    const double r = params_.radius > 0 ? params_.radius : 0;
    Gtk::Widget* shown = nullptr;
    if (which == CachedImageFallback::brokenImage) {
        const double size = r > 0 ? std::clamp(0.7 * r, 12.0, 48.0) : 32.0;
        auto* icon = Gtk::make_managed<MIcon>("broken_image_outlined", size);
        a11y::exclude(*icon);
        shown = boxed(icon, "cached-image-box");
        if (!params_.excludeFromSemantics) {
            a11y::setRole(*shown, ATK_ROLE_IMAGE);
            a11y::setName(*shown, params_.semanticLabel ? *params_.semanticLabel + ", image unavailable"
                                                        : std::string(kUnavailableLabel));
        } else {
            a11y::exclude(*shown);
        }
    } else if (which == CachedImageFallback::initialsDisc) {
        discText_ = initialsDiscText(params_.avatarInitials, params_.avatarSeed);
        if (refillDisc()) return;
        const double textRadius = r > 0 ? r : 26;
        Gtk::Widget* inner = nullptr;
        Gtk::Label* label = nullptr;
        if (discText_.empty()) {
            inner = Gtk::make_managed<MIcon>("person", 0.9 * textRadius);
        } else {
            label = Gtk::make_managed<Gtk::Label>(discText_);
            auto attrs = Pango::AttrList();
            auto size = Pango::Attribute::create_attr_size_absolute(static_cast<int>(0.8 * textRadius * PANGO_SCALE));
            attrs.insert(size);
            label->set_attributes(attrs);
            inner = label;
        }
        a11y::exclude(*inner);
        shown = boxed(inner, "cached-image-disc");
        auto fill = discFill(*params_.avatarSeed);
        shown->get_style_context()->add_provider(fill, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
        inner->get_style_context()->add_provider(fill, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
        if (params_.excludeFromSemantics) a11y::exclude(*shown);
        setChild(shown);
        discLabel_ = label;
        discFill_ = fill;
        return;
    } else {
        // Assets are not bundled in this build: the asset's own fallback, a
        // person icon on the container colour.
        Gtk::Widget* inner = nullptr;
        inner = Gtk::make_managed<MIcon>("person", r > 0 ? 0.8 * r : 32);
        a11y::exclude(*inner);
        shown = boxed(inner, "cached-image-box");
        if (!params_.excludeFromSemantics && params_.semanticLabel) {
            a11y::setRole(*shown, ATK_ROLE_IMAGE);
            a11y::setName(*shown, *params_.semanticLabel);
        } else {
            a11y::exclude(*shown);
        }
    }
    setChild(shown);
}

bool CachedImage::refillDisc() {
    if (!discLabel_ || !child_ || discText_.empty()) return false;
    discLabel_->set_text(discText_);
    auto fill = discFill(*params_.avatarSeed);
    if (fill != discFill_) {
        for (Gtk::Widget* w : {child_, static_cast<Gtk::Widget*>(discLabel_)}) {
            w->get_style_context()->remove_provider(discFill_);
            w->get_style_context()->add_provider(fill, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
        }
        discFill_ = fill;
    }
    return true;
}

}  // namespace quorvane
