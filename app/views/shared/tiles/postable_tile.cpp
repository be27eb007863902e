#include "app/views/shared/tiles/postable_tile.h"

#include <gtk/gtk.h>
#include <gdkmm/pixbuf.h>
#include <gdkmm/pixbufloader.h>
#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gdkmm/general.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/grid.h>
#include <gtkmm/stylecontext.h>

#include <cstring>
#include <set>

#include "app/api/endpoints.h"
#include "app/config/router/records/articles.h"
#include "app/config/router/records/cases.h"
#include "app/models/cases/case_model.h"
#include "app/models/postable/article_model.h"
#include "app/repositories/cdt/cdt_providers.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/semantic_labels.h"
#include "app/utils/signed_url.h"
#include "app/views/cases/procedure/case_title.h"
#include "app/views/invites/share_link_for.h"
#include "app/views/shared/images/progressive_feed_photo.h"
#include "app/views/shared/images/signed_network_image.h"
#include "app/views/shared/tiles/tile_rules.h"
#include "app/views/shared/tiles/tile_shadow.h"
#include "app/views/shared/user/owner_card.h"
#include "app/views/shared/widgets/quill_editor_basic.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/share_link.h"
#include "platform/base/ascii.h"
#include "platform/image/image_jobs.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/route.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

std::string PostableTile::titleOf(const Postable& post) {
    std::string title;
    if (auto* c = dynamic_cast<const CaseModel*>(&post)) title = c->title();
    if (auto* a = dynamic_cast<const ArticleModel*>(&post)) title = a->title();
    return postableShownTitle(title);
}

std::string PostableTile::locationOf(const Postable& post) {
    if (post.postKind() == PostKind::articles) {
        ArticlePageRoute r;
        r.articleId = post.id();
        return r.location();
    }
    CaseDetailPageRoute r;
    r.caseId = post.id();
    return r.location();
}

namespace {

constexpr int kTilePhotoDecodeWidth = 1080;
constexpr int kTileTitleLeastChars = 10;
constexpr int kTilePhotoMaxFrameWidth = 480;

// The text with every case-insensitive match of `highlight` in bold, as markup.
std::string tileMarkup(const std::string& text, const std::string& highlight) {
    if (highlight.empty()) return Glib::Markup::escape_text(text);
    auto lowered = [](const std::string& t) {
        std::string out = t;
        for (char& c : out) c = static_cast<char>(g_ascii_tolower(c));
        return out;
    };
    const std::string hay = lowered(text);
    const std::string needle = lowered(highlight);
    std::string out;
    std::size_t at = 0;
    for (std::size_t hit = hay.find(needle); hit != std::string::npos; hit = hay.find(needle, at)) {
        out += Glib::Markup::escape_text(text.substr(at, hit - at));
        out += "<b>" + Glib::Markup::escape_text(text.substr(hit, needle.size())) + "</b>";
        at = hit + needle.size();
    }
    return out + Glib::Markup::escape_text(text.substr(at));
}

void ensureTileStyles() {
    static bool done = false;
    if (done) return;
    done = platform::addStylesAboveTheme(
        "button.postable-tile, button.text-post-tile { padding: 0; border-radius: 16px;"
        " border: 1px solid alpha(@theme_fg_color, 0.12); background-image: none; background-color: @card_color;"
        " box-shadow: none; transition: box-shadow 200ms ease-out; color: @theme_text_color; }"
        "button.postable-tile.hovered, button.text-post-tile.hovered { box-shadow: 0 4px 12px alpha(black, 0.16); }"
        ".postable-photo-frame { border-radius: 12px; border: 1px solid alpha(@theme_fg_color, 0.12); }"
        ".postable-photo-count { background-color: alpha(black, 0.55); color: white; border-radius: 999px;"
        " padding: 2px 8px; margin: 8px; font-size: smaller; }"
        ".postable-chip { border-radius: 8px; padding: 2px 8px; background-color: alpha(@theme_fg_color, 0.07);"
        " font-size: smaller; }"
        ".postable-chip.accent { color: @accent_color; background-color: alpha(@accent_color, 0.12); }");
}

// Hover follows the pointer, not the content: a tile that a scroll (or a row
// shown) brings under a resting pointer is entered with no time, and takes
// the hover only when the pointer moves over it. Restyling and lifting each
// tile that passes under the pointer would cost a scroll more than its frame.
bool tileEnteredByPointer(const GdkEventCrossing* event) { return event->time != GDK_CURRENT_TIME; }

void liftTile(platform::TransformBin& lift, bool over) {
    platform::DrawTransform t;
    if (over) {
        t.scale = 1.01;
        t.dy = -1;
    }
    platform::TweenOptions o;
    o.curve = platform::Curve::easeOutCubic;
    lift.animateTo(t, o).ignore();
}

// A photo that cannot be shown.
Gtk::Widget* tileMissingPhoto() { return Gtk::make_managed<MIcon>("broken_image", 24); }

// The photo's frame: 4:3 of its width up to a feed column's width (a wider
// tile crops its photo rather than letting it take the screen); when the
// tile fills a short space, as small as the space leaves.
class TilePhotoFrame final : public Gtk::Grid {
public:
    explicit TilePhotoFrame(bool filling) : filling_(filling) {}

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        if (filling_) {
            minimum = natural = 40;
            return;
        }
        minimum = natural = std::min(width, kTilePhotoMaxFrameWidth) * 3 / 4;
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        minimum = natural = filling_ ? 40 : kTilePhotoMaxFrameWidth * 3 / 4;
    }

private:
    bool filling_;
};

using TilePixbufRef = std::shared_ptr<GdkPixbuf>;
using TileSurfaceRef = std::shared_ptr<cairo_surface_t>;

// The photo scaled to cover w by h, centred, as a cairo image (on a worker:
// it touches nothing but its own pixels).
TileSurfaceRef tileCoverScaled(const TilePixbufRef& source, int w, int h) {
    const int sw = gdk_pixbuf_get_width(source.get()), sh = gdk_pixbuf_get_height(source.get());
    const double scale = std::max(double(w) / sw, double(h) / sh);
    GdkPixbuf* dest = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
    if (!dest) return nullptr;
    gdk_pixbuf_scale(source.get(), dest, 0, 0, w, h, (w - sw * scale) / 2, (h - sh * scale) / 2, scale, scale,
                     GDK_INTERP_BILINEAR);
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    const int channels = gdk_pixbuf_get_n_channels(dest), rowstride = gdk_pixbuf_get_rowstride(dest);
    const guchar* from = gdk_pixbuf_read_pixels(dest);
    unsigned char* into = cairo_image_surface_get_data(out);
    const int stride = cairo_image_surface_get_stride(out);
    for (int y = 0; y < h; ++y) {
        const guchar* p = from + y * rowstride;
        auto* q = reinterpret_cast<std::uint32_t*>(into + y * stride);
        for (int x = 0; x < w; ++x, p += channels) q[x] = 0xff000000u | (p[0] << 16) | (p[1] << 8) | p[2];
    }
    cairo_surface_mark_dirty(out);
    g_object_unref(dest);
    return TileSurfaceRef(out, cairo_surface_destroy);
}

// A decoded photo drawn to cover its whole frame, centred. A box, not a
// drawing area: without a window of its own it scrolls and lifts with the
// tile's drawing. The photo is scaled once per size on the imaging pool and
// uploaded once; a scroll only paints the copy.
class TileCoverImage final : public Gtk::Box {
public:
    explicit TileCoverImage(Glib::RefPtr<Gdk::Pixbuf> pixbuf)
        : source_(static_cast<GdkPixbuf*>(g_object_ref(pixbuf->gobj())), g_object_unref) {
        set_name("postable-photo-bytes");
        set_size_request(40, 30);
    }
    ~TileCoverImage() override { lifetime_.end(); }

protected:
    void on_size_allocate(Gtk::Allocation& a) override {
        Gtk::Box::on_size_allocate(a);
        scaleFor(a.get_width(), a.get_height());
    }
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const int w = get_allocated_width();
        const int h = get_allocated_height();
        if (w <= 0 || h <= 0) return true;
        if (!scaled_ || scaledWidth_ != w || scaledHeight_ != h) {
            if (!ready_ || readyWidth_ != w || readyHeight_ != h) {
                scaleFor(w, h);
                if (!shown_) return true;
                // The last size's copy, stretched, until this size's is ready.
                cr->save();
                cr->scale(double(w) / shownWidth_, double(h) / shownHeight_);
                cairo_set_source_surface(cr->cobj(), shown_->cobj(), 0, 0);
                cr->paint();
                cr->restore();
                return true;
            }
            // Once per size, on the display's side (a server pixmap on X11).
            upload(Cairo::Surface::create(cr->get_target(), Cairo::CONTENT_COLOR, w, h));
        }
        cr->set_source(scaled_, 0, 0);
        cr->paint();
        return true;
    }

private:
    void upload(Cairo::RefPtr<Cairo::Surface> into) {
        auto painting = Cairo::Context::create(into);
        cairo_set_source_surface(painting->cobj(), ready_.get(), 0, 0);
        painting->paint();
        scaled_ = std::move(into);
        scaledWidth_ = shownWidth_ = readyWidth_;
        scaledHeight_ = shownHeight_ = readyHeight_;
        shown_ = scaled_;
        ready_.reset();
    }
    void scaleFor(int w, int h) {
        if (w <= 0 || h <= 0 || (askedWidth_ == w && askedHeight_ == h)) return;
        if (scaled_ && scaledWidth_ == w && scaledHeight_ == h) return;
        askedWidth_ = w;
        askedHeight_ = h;
        auto alive = lifetime_.token();
        auto scaling = platform::image::imagingPool().run(
            [source = source_, w, h] { return tileCoverScaled(source, w, h); });
        scaling.onResult([this, alive, w, h](const TileSurfaceRef* surface, std::exception_ptr) {
            if (!alive || !surface || !*surface || askedWidth_ != w || askedHeight_ != h) return;
            ready_ = *surface;
            readyWidth_ = w;
            readyHeight_ = h;
            // Uploaded now, between frames, rather than in the frame that
            // first shows it.
            if (get_realized()) upload(Cairo::RefPtr<Cairo::Surface>(new Cairo::Surface(
                                    gdk_window_create_similar_surface(get_window()->gobj(), CAIRO_CONTENT_COLOR, w, h),
                                    true)));
            queue_draw();
        });
    }

    TilePixbufRef source_;
    TileSurfaceRef ready_;
    int readyWidth_ = 0;
    int readyHeight_ = 0;
    int askedWidth_ = 0;
    int askedHeight_ = 0;
    Cairo::RefPtr<Cairo::Surface> scaled_;
    int scaledWidth_ = 0;
    int scaledHeight_ = 0;
    Cairo::RefPtr<Cairo::Surface> shown_;
    int shownWidth_ = 0;
    int shownHeight_ = 0;
    platform::WidgetLifetime lifetime_;
};

// Local bytes decoded at most 1080 wide; none when they do not decode.
Gtk::Widget* tileImageFromBytes(const std::vector<std::uint8_t>& bytes) {
    try {
        auto loader = Gdk::PixbufLoader::create();
        loader->signal_size_prepared().connect([&loader](int w, int h) {
            if (w > kTilePhotoDecodeWidth) loader->set_size(kTilePhotoDecodeWidth, h * kTilePhotoDecodeWidth / w);
        });
        loader->write(bytes.data(), bytes.size());
        loader->close();
        auto pixbuf = loader->get_pixbuf();
        if (!pixbuf) return nullptr;
        return Gtk::make_managed<TileCoverImage>(pixbuf);
    } catch (...) {
        return nullptr;
    }
}

bool tilePhotoIsProgressive(const PhotoModel& photo) {
    return !(photo.body && !photo.body->empty()) && isGcsSignedUrl(photo.url());
}

// A kept tile's feed photo shows another photo in the layers it has.
bool reshowTilePhoto(Gtk::Grid& frame, const PhotoModel& photo) {
    if (!tilePhotoIsProgressive(photo)) return false;
    auto children = frame.get_children();
    auto* shown = children.size() == 1 ? dynamic_cast<ProgressiveFeedPhoto*>(children[0]) : nullptr;
    if (!shown) return false;
    ProgressiveFeedPhoto::Params p;
    p.photo = photo;
    p.excludeFromSemantics = true;
    shown->setParams(std::move(p));
    return true;
}

Gtk::Widget* tilePhotoSource(const PhotoModel& photo) {
    if (photo.body && !photo.body->empty()) {
        if (Gtk::Widget* w = tileImageFromBytes(*photo.body)) return w;
        return tileMissingPhoto();
    }
    const std::string url = photo.url();
    if (tilePhotoIsProgressive(photo)) {
        ProgressiveFeedPhoto::Params p;
        p.photo = photo;
        p.excludeFromSemantics = true;
        return Gtk::make_managed<ProgressiveFeedPhoto>(p);
    }
    if (url.empty()) return tileMissingPhoto();
    SignedNetworkImage::Params p;
    p.photo = photo;
    p.tier = ImageTier::medium;
    p.fit = ImageFit::cover;
    p.cacheWidth = kTilePhotoDecodeWidth;
    p.excludeFromSemantics = true;
    p.errorBuilder = [](const std::string&, std::exception_ptr) { return tileMissingPhoto(); };
    p.loadingBuilder = [](Gtk::Widget* box) { return box; };
    return Gtk::make_managed<SignedNetworkImage>(p);
}

constexpr int kTileActionIconSize = 16;
constexpr int kTileActionIconGap = 4;

// The action row's glyphs in the bundled icon font.
constexpr const char* kTileLikeIcon = "favorite_border";
constexpr const char* kTileLikedIcon = "favorite";
constexpr const char* kTileCommentIcon = "chat_bubble_outline";
constexpr const char* kTileShareIcon = "share";

// The glyph in `fg` at `scale`, drawn once (a page of tiles paints the same
// few icons dozens of times).
cairo_surface_t* tileActionIconSurface(const std::string& icon, const GdkRGBA& fg, int scale) {
    struct Kept {
        std::string icon;
        GdkRGBA fg;
        int scale;
        Cairo::RefPtr<Cairo::ImageSurface> surface;
    };
    static std::vector<Kept> kept;
    for (const Kept& k : kept)
        if (k.icon == icon && k.scale == scale && gdk_rgba_equal(&k.fg, &fg)) return k.surface->cobj();
    // A handful of icons in a few colours; start over should a theme change
    // pile up colours.
    if (kept.size() >= 32) kept.clear();
    kept.push_back({icon, fg, scale, MIcon::surface(icon, kTileActionIconSize, scale, fg)});
    return kept.back().surface->cobj();
}

// A target of the action row. It paints its icon itself, in the colour an
// image inside it would take (the error colour once liked, dimmed as its
// count is when `dimmed`), with its count beside it when it has one: a page
// of tiles holds dozens of these, and a widget less for each is a style, a
// realize and a size query less.
class TileActionButton final : public Gtk::Button {
public:
    TileActionButton(const char* icon, bool dimmed) : icon_(icon), dimmed_(dimmed) {}

    void setIcon(const char* icon) {
        if (icon_ == icon) return;
        icon_ = icon;
        queue_draw();
    }
    const std::string& icon() const { return icon_; }

    void setCount(int count) {
        if (count <= 0) {
            if (count_) delete count_;
            count_ = nullptr;
            return;
        }
        if (!count_) {
            count_ = Gtk::make_managed<Gtk::Label>();
            count_->get_style_context()->add_class("dim-label");
            add(*count_);
            count_->show();
        }
        count_->set_text(std::to_string(count));
    }

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        Gtk::Button::get_preferred_width_vfunc(minimum, natural);
        const int icon = kTileActionIconSize + (count_ ? kTileActionIconGap : 0);
        minimum += icon;
        natural += icon;
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        Gtk::Button::get_preferred_height_vfunc(minimum, natural);
        const int least = kTileActionIconSize + frameHeight();
        minimum = std::max(minimum, least);
        natural = std::max(natural, least);
    }
    void get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const override {
        get_preferred_height_vfunc(minimum, natural);
    }
    void on_size_allocate(Gtk::Allocation& allocation) override {
        Gtk::Button::on_size_allocate(allocation);
        if (!count_ || !count_->get_visible()) return;
        // The count stands after the icon, at its own width, as in a row of
        // the two.
        const GdkRectangle box = contentBox();
        int min = 0, nat = 0;
        count_->get_preferred_width(min, nat);
        const int x = box.x + kTileActionIconSize + kTileActionIconGap;
        Gtk::Allocation label(allocation.get_x() + x, allocation.get_y() + box.y,
                              std::max(0, std::min(nat, box.width - (x - box.x))), box.height);
        count_->size_allocate(label);
    }
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        Gtk::Button::on_draw(cr);
        GtkStyleContext* style = get_style_context()->gobj();
        GdkRGBA fg;
        gtk_style_context_get_color(style, gtk_style_context_get_state(style), &fg);
        GdkRGBA error;
        if (gtk_style_context_has_class(style, "liked") && gtk_style_context_lookup_color(style, "error", &error))
            fg = error;
        else if (dimmed_)
            fg.alpha *= dimOpacity();
        cairo_surface_t* icon = tileActionIconSurface(icon_, fg, std::max(1, get_scale_factor()));
        if (!icon) return false;
        const GdkRectangle box = contentBox();
        const int x = count_ ? box.x : box.x + (box.width - kTileActionIconSize) / 2;
        const int y = box.y + (box.height - kTileActionIconSize) / 2;
        gtk_render_icon_surface(style, cr->cobj(), icon, x, y);
        return false;
    }
    void on_style_updated() override {
        dimOpacity_ = -1;
        Gtk::Button::on_style_updated();
    }

private:
    // The button's box inside its border and padding, from its own origin.
    GdkRectangle contentBox() const {
        auto style = get_style_context();
        const Gtk::StateFlags state = get_state_flags();
        const Gtk::Border border = style->get_border(state), padding = style->get_padding(state);
        GdkRectangle r;
        r.x = border.get_left() + padding.get_left();
        r.y = border.get_top() + padding.get_top();
        r.width = std::max(0, get_allocated_width() - r.x - border.get_right() - padding.get_right());
        r.height = std::max(0, get_allocated_height() - r.y - border.get_bottom() - padding.get_bottom());
        return r;
    }
    // The opacity the theme gives a dimmed label (the count beside the icon),
    // read once per style.
    double dimOpacity() {
        if (dimOpacity_ < 0) {
            GtkStyleContext* style = get_style_context()->gobj();
            gtk_style_context_save(style);
            gtk_style_context_add_class(style, "dim-label");
            double opacity = 1;
            gtk_style_context_get(style, gtk_style_context_get_state(style), "opacity", &opacity, nullptr);
            gtk_style_context_restore(style);
            dimOpacity_ = opacity;
        }
        return dimOpacity_;
    }
    int frameHeight() const {
        auto style = get_style_context();
        const Gtk::StateFlags state = get_state_flags();
        const Gtk::Border border = style->get_border(state), padding = style->get_padding(state);
        return border.get_top() + border.get_bottom() + padding.get_top() + padding.get_bottom();
    }

    std::string icon_;
    bool dimmed_;
    double dimOpacity_ = -1;
    Gtk::Label* count_ = nullptr;
};

// A target of the action row: at least 48 by 48, named, inactive without
// an action.
Gtk::Button* tileAction(const char* name, const char* icon, bool dimmed, int count, const std::string& label,
                        std::function<void()> action) {
    auto* b = Gtk::make_managed<TileActionButton>(icon, dimmed);
    b->set_name(name);
    b->set_relief(Gtk::RELIEF_NONE);
    b->set_size_request(48, 48);
    b->setCount(count);
    a11y::setName(*b, label);
    b->set_tooltip_text(label);
    if (action) b->signal_clicked().connect(std::move(action));
    else b->set_sensitive(false);
    return b;
}

// Tab reaches the card first, then the controls inside it (the author,
// like, comment, share); Shift+Tab the other way round.
bool tileFocus(Gtk::Button& tile, Gtk::Widget& inner, Gtk::DirectionType direction) {
    const bool forward = direction == Gtk::DIR_TAB_FORWARD || direction == Gtk::DIR_DOWN || direction == Gtk::DIR_RIGHT;
    const bool inside = tile.get_focus_child() != nullptr;
    if (forward) {
        if (!tile.has_focus() && !inside) {
            tile.grab_focus();
            return true;
        }
        return inner.child_focus(direction);
    }
    if (inside) {
        if (inner.child_focus(direction)) return true;
        tile.grab_focus();
        return true;
    }
    if (tile.has_focus()) return false;
    if (inner.child_focus(direction)) return true;
    tile.grab_focus();
    return true;
}

// The card's own input window is raised over everything inside it when it
// maps; put it below, so a press on the like, comment or share target (or
// the author) reaches that target and the rest of the card opens the post.
void letTileTargetsTakeClicks(Gtk::Button& tile) {
    tile.signal_map().connect([&tile] {
        if (GdkWindow* input = gtk_button_get_event_window(tile.gobj())) gdk_window_lower(input);
    });
}

int tileDistinctCodes(const CaseModel& c) {
    std::set<std::string> codes;
    if (c.primaryCdtCode() && !c.primaryCdtCode()->empty()) codes.insert(*c.primaryCdtCode());
    for (const auto& p : c.photos())
        if (p.cdtCode && !p.cdtCode->empty()) codes.insert(*p.cdtCode);
    for (const auto& t : c.caseTreatments())
        if (t.code && !t.code->empty()) codes.insert(*t.code);
    return static_cast<int>(codes.size());
}

}  // namespace

TileButton::TileButton() { add_events(Gdk::POINTER_MOTION_MASK); }

TileButton::~TileButton() { dropDeferred(); }

bool TileButton::on_enter_notify_event(GdkEventCrossing* event) {
    if (tileEnteredByPointer(event)) {
        dropDeferred();
        showHover(true);
        return Gtk::Button::on_enter_notify_event(event);
    }
    dropDeferred();
    deferredEnter_ = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
    return false;
}

bool TileButton::on_motion_notify_event(GdkEventMotion* event) {
    takePointer();
    return Gtk::Button::on_motion_notify_event(event);
}

bool TileButton::on_button_press_event(GdkEventButton* event) {
    // A press without a move still lands on the tile under the pointer.
    takePointer();
    return Gtk::Button::on_button_press_event(event);
}

bool TileButton::on_leave_notify_event(GdkEventCrossing* event) {
    dropDeferred();
    if (hoverShown_) showHover(false);
    return Gtk::Button::on_leave_notify_event(event);
}

void TileButton::takePointer() {
    if (!deferredEnter_) return;
    GdkEvent* enter = deferredEnter_;
    deferredEnter_ = nullptr;
    showHover(true);
    Gtk::Button::on_enter_notify_event(&enter->crossing);
    gdk_event_free(enter);
}

void TileButton::dropDeferred() {
    if (!deferredEnter_) return;
    gdk_event_free(deferredEnter_);
    deferredEnter_ = nullptr;
}

void TileButton::showHover(bool on) {
    hoverShown_ = on;
    hoverChanged(on);
}

void LiftingTile::hoverChanged(bool on) {
    hoverChangedAt_ = g_get_monotonic_time();
    if (on) get_style_context()->add_class("hovered");
    else get_style_context()->remove_class("hovered");
    liftTile(lift_, on);
}

bool LiftingTile::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    auto style = get_style_context();
    const Gtk::Border m = style->get_margin(get_state_flags());
    const int x = m.get_left(), y = m.get_top();
    const int w = get_allocated_width() - m.get_left() - m.get_right();
    const int h = get_allocated_height() - m.get_top() - m.get_bottom();
    paintTileShadow(cr->cobj(), x, y, w, h);
    // At rest the card is painted from its pieces; under the pointer, and
    // while the raised shadow fades (200 ms), the theme draws it.
    constexpr gint64 kHoverFade = 300 * 1000;
    const bool atRest = !style->has_class("hovered") && g_get_monotonic_time() - hoverChangedAt_ > kHoverFade;
    if (!atRest || !paintTileCard(style->gobj(), cr->cobj(), x, y, w, h)) return TileButton::on_draw(cr);
    if (Gtk::Widget* child = get_child()) propagate_draw(*child, cr);
    return false;
}

void LiftingTile::on_size_allocate(Gtk::Allocation& allocation) {
    TileButton::on_size_allocate(allocation);
    // The shadow is drawn past the card.
    const int reach = tileShadowReach();
    Gtk::Allocation clip = get_clip();
    clip.join(Gtk::Allocation(allocation.get_x() - reach, allocation.get_y() - reach,
                              allocation.get_width() + 2 * reach, allocation.get_height() + 2 * reach));
    set_clip(clip);
}

PostableTile::PostableTile(PostablePtr post, std::string currentUserId)
    : PostableTile(std::move(post), std::move(currentUserId), Options{}) {}

PostableTile::PostableTile(PostablePtr post, std::string currentUserId, Options options)
    : post_(std::move(post)), currentUserId_(std::move(currentUserId)), options_(std::move(options)) {
    ensureTileStyles();
    set_relief(Gtk::RELIEF_NONE);
    get_style_context()->add_class("postable-tile");
    column_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    column_->set_margin_top(12);
    column_->set_margin_bottom(4);
    build();
    lift_.add(*column_);
    add(lift_);
    letTileTargetsTakeClicks(*this);
    show_all();
    signal_map().connect([this] {
        if (showsDerivedCodeTitle()) watchCodes();
    });
}

PostableTile::~PostableTile() { lifetime_.end(); }

void PostableTile::rebind(PostablePtr post, std::string currentUserId, Options options) {
    if (post == post_ && currentUserId == currentUserId_) {
        // The same post version: only the actions may be new.
        options_.onLike = std::move(options.onLike);
        options_.onComment = std::move(options.onComment);
        options_.onTap = std::move(options.onTap);
        if (like_) like_->set_sensitive(bool(options_.onLike));
        if (comment_) comment_->set_sensitive(bool(options_.onComment));
        return;
    }
    post_ = std::move(post);
    currentUserId_ = std::move(currentUserId);
    options_ = std::move(options);
    build();
    if (get_mapped() && showsDerivedCodeTitle()) watchCodes();
}

bool PostableTile::showsDerivedCodeTitle() const {
    auto* c = dynamic_cast<const CaseModel*>(post_.get());
    return c && c->title().empty() && c->primaryCdtCode();
}

std::string PostableTile::caseTitle() const {
    auto* c = dynamic_cast<const CaseModel*>(post_.get());
    if (!c) return titleOf(*post_);
    CdtCodeList codes;
    if (c->title().empty() && c->primaryCdtCode()) {
        if (auto* container = platform::ProviderScope::of(const_cast<PostableTile&>(*this))) {
            auto list = platform::read(*container, cdtCodesProvider(std::nullopt));
            if (auto* v = list.valueOrNull()) codes = *v;
        }
    }
    return postableShownTitle(
        postableCaseTitle(c->title(), c->fields().titleIsDerived.value_or(false), c->primaryCdtCode(), codes));
}

namespace {

// A part of a kept tile: made when a post needs it, dropped when the next
// post does not.
template <class W>
void dropTilePart(W*& part) {
    if (!part) return;
    delete part;
    part = nullptr;
}

Gtk::Label* tileTextPart(Gtk::Label*& part, const char* name) {
    if (!part) {
        part = Gtk::make_managed<Gtk::Label>();
        part->set_name(name);
        part->set_xalign(0);
        part->set_line_wrap(true);
        part->set_ellipsize(Pango::ELLIPSIZE_END);
        part->set_max_width_chars(40);
    }
    return part;
}

// The icon, count and name of an action target made by tileAction.
void setTileAction(Gtk::Button& b, const char* icon, int count, const std::string& label, bool active) {
    auto& target = static_cast<TileActionButton&>(b);
    target.setIcon(icon);
    target.setCount(count);
    a11y::setName(b, label);
    b.set_tooltip_text(label);
    b.set_sensitive(active);
}

}  // namespace

void PostableTile::build() {
    set_name("postable-tile-" + post_->id());
    auto* c = dynamic_cast<const CaseModel*>(post_.get());
    auto* a = dynamic_cast<const ArticleModel*>(post_.get());
    const bool isCase = post_->postKind() == PostKind::cases;
    // Parts in the order they stand in the column.
    std::vector<Gtk::Widget*> parts;
    auto place = [this, &parts](Gtk::Widget* part, bool expand) {
        if (!part->get_parent()) column_->pack_start(*part, expand ? Gtk::PACK_EXPAND_WIDGET : Gtk::PACK_SHRINK);
        else gtk_box_set_child_packing(column_->gobj(), part->gobj(), expand, expand, 0, GTK_PACK_START);
        parts.push_back(part);
    };

    if (!options_.hideAuthor) {
        PostableAuthorHeader::Params header;
        header.ownerId = post_->ownerId();
        header.kind = post_->postKind();
        header.createdAt = post_->createdAt();
        header.highlightText = options_.highlightText;
        header.horizontalPadding = 0;
        header.stacked = narrow_;
        if (header_) header_->setParams(header);
        else header_ = Gtk::make_managed<PostableAuthorHeader>(header);
        place(header_, false);
    } else {
        dropTilePart(header_);
    }

    const std::string title = caseTitle();
    if (!title_) {
        title_ = Gtk::make_managed<Gtk::Label>();
        title_->set_name("postable-tile-title");
        title_->set_xalign(0);
        title_->set_line_wrap(true);
        title_->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        title_->set_max_width_chars(40);
        // The narrowest the title asks to be. Without it GTK measures, for the
        // title's minimum, the title wrapped at every character: the most
        // costly part of measuring a tile, for a minimum the author and
        // action rows are wider than anyway.
        title_->set_width_chars(kTileTitleLeastChars);
        title_->get_style_context()->add_class("postable-tile-title");
    }
    if (isCase) title_->set_markup("<b>" + tileMarkup(title, options_.highlightText) + "</b>");
    else title_->set_markup(tileMarkup(title, options_.highlightText));
    title_->set_lines(isCase || narrow_ ? 4 : -1);
    title_->set_ellipsize(isCase || narrow_ ? Pango::ELLIPSIZE_END : Pango::ELLIPSIZE_NONE);
    place(title_, false);

    std::vector<PostableChip> chips;
    if (c) {
        std::optional<std::string> tooth;
        if (c->fields().titleIsDerived.value_or(false)) tooth = toothLabelFromDerivedTitle(c->title());
        chips = postableDetailChips(c->primaryCdtCode(), std::max(0, tileDistinctCodes(*c) - 1), tooth, c->postStatus());
    }
    if (!chips.empty()) {
        if (meta_) {
            for (Gtk::Widget* old : meta_->get_children()) delete old;
        } else {
            meta_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
            meta_->set_name("postable-case-meta");
        }
        for (const auto& chip : chips) {
            auto* l = Gtk::make_managed<Gtk::Label>(chip.text);
            l->set_ellipsize(Pango::ELLIPSIZE_END);
            l->set_single_line_mode(true);
            l->get_style_context()->add_class("postable-chip");
            if (chip.accent) l->get_style_context()->add_class("accent");
            if (!chip.key.empty()) l->set_name(chip.key);
            meta_->pack_start(*l, Gtk::PACK_SHRINK);
        }
        place(meta_, false);
    } else {
        dropTilePart(meta_);
    }

    const std::optional<PhotoModel> cover = post_->postImage();
    const int photoCount = c ? static_cast<int>(c->photos().size()) : a ? static_cast<int>(a->images().size()) : 0;
    filling_ = cover && options_.availableHeight && *options_.availableHeight < 320;
    if (cover) {
        dropTilePart(pending_);
        // The badge shares the photo's cell: no window of its own, so the
        // tile scrolls and lifts as one drawing.
        if (!cover_ || coverFilling_ != filling_) {
            pill_ = nullptr;
            dropTilePart(cover_);
            cover_ = Gtk::make_managed<TilePhotoFrame>(filling_);
            cover_->get_style_context()->add_class("postable-photo-frame");
            coverFilling_ = filling_;
            coverKey_.clear();
            coverId_.clear();
            pill_ = nullptr;
        }
        // The same photo in a new version of the post keeps its decoded source.
        const std::string coverKey = cover->shownKey() + "|" + std::to_string(cover->body ? cover->body->size() : 0);
        if (coverKey_ != coverKey) {
            dropTilePart(pill_);
            cover_->set_name("postable_image_" + cover->id);
            // Another photo in the feed's layers; a renewed address of the
            // same one, or another kind of source, is built anew.
            if (coverId_ == cover->id || !reshowTilePhoto(*cover_, *cover)) {
                for (Gtk::Widget* old : cover_->get_children()) delete old;
                Gtk::Widget* source = tilePhotoSource(*cover);
                source->set_hexpand(true);
                source->set_vexpand(true);
                cover_->attach(*source, 0, 0);
            }
            coverKey_ = coverKey;
            coverId_ = cover->id;
        }
        if (auto badge = photoCountBadge(photoCount)) {
            if (!pill_) {
                pill_ = Gtk::make_managed<Gtk::Label>();
                pill_->set_name("postable-photo-count");
                pill_->get_style_context()->add_class("postable-photo-count");
                pill_->set_halign(Gtk::ALIGN_END);
                pill_->set_valign(Gtk::ALIGN_START);
                cover_->attach(*pill_, 0, 0);
            }
            pill_->set_text(badge->text);
            a11y::setName(*pill_, badge->accessibleLabel);
        } else {
            dropTilePart(pill_);
        }
        if (isCase) {
            a11y::setRole(*cover_, ATK_ROLE_IMAGE);
            a11y::setName(*cover_, casePhotoSemanticLabel(cover->caption));
        }
        photo_ = cover_;
        place(cover_, filling_);
    } else {
        pill_ = nullptr;
        dropTilePart(cover_);
        coverKey_.clear();
        coverId_.clear();
        photo_ = nullptr;
        const bool pending = options_.imagePending.value_or(isCase && !post_->isDetailsFetched());
        if (pending) {
            if (!pending_) {
                auto* frame = Gtk::make_managed<TilePhotoFrame>(false);
                frame->set_name("postable-image-pending");
                frame->get_style_context()->add_class("postable-photo-frame");
                auto* shimmer = Gtk::make_managed<FeedImagePlaceholder>();
                shimmer->set_hexpand(true);
                shimmer->set_vexpand(true);
                frame->attach(*shimmer, 0, 0);
                pending_ = frame;
            }
            photo_ = pending_;
            place(pending_, false);
        } else {
            dropTilePart(pending_);
        }
    }

    const std::string story = c ? std::string(platform::asciiTrim(c->description())) : std::string();
    if (!story.empty()) {
        Gtk::Label* l = tileTextPart(story_, "postable-case-story");
        l->set_text(story);
        l->set_lines(2);
        l->get_style_context()->add_class("dim-label");
        place(l, false);
    } else {
        dropTilePart(story_);
    }

    std::optional<std::string> plain;
    bool delta = false;
    if (!cover && !isCase) {
        if (a && a->fields().preview) {
            plain = *a->fields().preview;
        } else if (a && a->fields().deltaContent) {
            delta = true;
            if (delta_ && deltaPost_ != post_) dropTilePart(delta_);
            if (!delta_) {
                auto* viewer = Gtk::make_managed<QuillEditorBasic>(*a->fields().deltaContent);
                viewer->set_name("postable-tile-delta");
                viewer->set_editable(false);
                viewer->set_cursor_visible(false);
                viewer->set_size_request(-1, -1);
                delta_ = Gtk::make_managed<Gtk::Box>();
                delta_->set_size_request(-1, 100);
                delta_->pack_start(*viewer, Gtk::PACK_EXPAND_WIDGET);
                deltaPost_ = post_;
            }
            place(delta_, false);
        } else if (auto description = post_->postDescription()) {
            plain = postableMarkdownText(post_->id(), *description);
        }
    }
    if (!delta) {
        dropTilePart(delta_);
        deltaPost_.reset();
    }
    if (plain) {
        Gtk::Label* text = tileTextPart(description_, "postable-tile-description");
        text->set_lines(3);
        text->set_markup(tileMarkup(*plain, options_.highlightText));
        place(text, false);
    } else {
        dropTilePart(description_);
    }

    if (!options_.hideActionRow) {
        const auto likers = post_->favoriteUserIds();
        const bool liked = !currentUserId_.empty() &&
                           std::find(likers.begin(), likers.end(), currentUserId_) != likers.end();
        const int likes = static_cast<int>(likers.size());
        const int comments = options_.commentCount ? *options_.commentCount : post_->commentCount().value_or(0);
        const char* likeIcon = liked ? kTileLikedIcon : kTileLikeIcon;
        const std::string likeLabel = postableCountLabel(liked ? "Liked" : "Like", likes, "like");
        const std::string commentLabel = postableCountLabel("Comment", comments, "comment");
        if (!actions_) {
            actions_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
            actions_->set_name("postable-actions");
            auto alive = lifetime_.token();
            like_ = tileAction("postable-like", likeIcon, true, likes, likeLabel, [this, alive] {
                if (alive && options_.onLike) options_.onLike();
            });
            like_->set_sensitive(bool(options_.onLike));
            actions_->pack_start(*like_, Gtk::PACK_SHRINK);
            comment_ = tileAction("postable-comment", kTileCommentIcon, true, comments, commentLabel, [this, alive] {
                if (alive && options_.onComment) options_.onComment();
            });
            comment_->set_sensitive(bool(options_.onComment));
            actions_->pack_start(*comment_, Gtk::PACK_SHRINK);
            auto* share = tileAction("postable-share", kTileShareIcon, false, 0, "Share", [this, alive] {
                if (alive) this->share().ignore();
            });
            shareTarget_ = share;
            actions_->pack_end(*share, Gtk::PACK_SHRINK);
            // Kept for the feeds' own checks: the counts in words.
            counts_ = Gtk::make_managed<Gtk::Label>();
            counts_->set_name("postable-tile-counts");
            counts_->set_no_show_all(true);
            actions_->pack_start(*counts_, Gtk::PACK_SHRINK);
        } else {
            setTileAction(*like_, likeIcon, likes, likeLabel, bool(options_.onLike));
            setTileAction(*comment_, kTileCommentIcon, comments, commentLabel, bool(options_.onComment));
        }
        if (liked) like_->get_style_context()->add_class("liked");
        else like_->get_style_context()->remove_class("liked");
        a11y::setSelection(*like_, true, liked);
        counts_->set_text(std::to_string(likes) + (likes == 1 ? " like" : " likes"));
        place(actions_, false);
    } else if (actions_) {
        delete actions_;
        actions_ = nullptr;
        like_ = comment_ = nullptr;
        counts_ = nullptr;
        shareTarget_ = nullptr;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) column_->reorder_child(*parts[i], static_cast<int>(i));
    applyLayout(narrow_);
    // Read as its title, with its targets inside it as controls of their own.
    a11y::merge(*this, title);
    column_->show_all();
}

void PostableTile::watchCodes() {
    if (laidOut_) return;
    laidOut_ = true;
    platform::ProviderContainer* container = platform::ProviderScope::of(*this);
    if (!container) return;
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, *container, cdtCodesProvider(std::nullopt),
                                     [this, alive](const platform::AsyncValue<CdtCodeList>&) {
                                         if (!alive || !showsDerivedCodeTitle()) return;
                                         const std::string title = caseTitle();
                                         title_->set_markup("<b>" + tileMarkup(title, options_.highlightText) + "</b>");
                                         a11y::merge(*this, title);
                                     });
}

void PostableTile::applyLayout(bool narrow) {
    narrow_ = narrow;
    const int pad = sidePadding();
    for (Gtk::Widget* child : column_->get_children()) {
        child->set_margin_start(pad);
        child->set_margin_end(child->get_name() == "postable-actions" ? pad - 10 : pad);
    }
    if (post_->postKind() != PostKind::cases) {
        title_->set_lines(narrow ? 4 : -1);
        title_->set_ellipsize(narrow ? Pango::ELLIPSIZE_END : Pango::ELLIPSIZE_NONE);
    }
}

void PostableTile::on_size_allocate(Gtk::Allocation& allocation) {
    LiftingTile::on_size_allocate(allocation);
    const bool narrow = allocation.get_width() < 360;
    if (narrow == narrow_) return;
    auto alive = lifetime_.token();
    // Applied after this pass: the layout changes what it measures.
    Glib::signal_idle().connect_once([this, alive, narrow] {
        if (!alive) return;
        if (narrow != narrow_) {
            applyLayout(narrow);
            if (header_) {
                PostableAuthorHeader::Params header;
                header.ownerId = post_->ownerId();
                header.kind = post_->postKind();
                header.createdAt = post_->createdAt();
                header.highlightText = options_.highlightText;
                header.stacked = narrow;
                header_->setParams(header);
            }
        }
    });
}


platform::Future<void> PostableTile::share() {
    SentryService::instance().captureUIEvent("ShareCasePressed");
    auto alive = lifetime_.token();
    std::string link = postShareLink(Endpoints::appBaseUrl(), post_->postKind(), post_->id());
    if (post_->postKind() == PostKind::cases) {
        if (platform::ProviderContainer* container = platform::ProviderScope::of(*this)) {
            auto asking = shareLinkFor(*container, link, post_->id());
            link = co_await std::move(asking);
            if (!alive) co_return;
        }
    }
    auto sharing = shareLinkWithFeedback(*this, link, shareTarget_);
    co_await std::move(sharing);
}

bool PostableTile::on_focus(Gtk::DirectionType direction) { return tileFocus(*this, lift_, direction); }

void PostableTile::on_clicked() {
    if (options_.onTap) {
        if (*options_.onTap) (*options_.onTap)();
        return;
    }
    if (platform::Router* r = platform::routerOf(*this)) r->push(locationOf(*post_)).ignore();
}

TextPostTile::TextPostTile(const TextPostModel& post, std::string currentUserId, Options options)
    : postId_(post.id()), options_(std::move(options)) {
    ensureTileStyles();
    set_relief(Gtk::RELIEF_NONE);
    get_style_context()->add_class("text-post-tile");
    set_name("text-post-tile-" + post.id());
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    column->set_margin_top(12);
    column->set_margin_bottom(4);
    column->set_margin_start(20);
    column->set_margin_end(10);
    TextPostAuthorHeader::Params header;
    header.ownerId = post.ownerId();
    header.createdAt = post.createdAt();
    if (post.fields().editedAt) header.editedAt = *post.fields().editedAt;
    column->pack_start(*Gtk::make_managed<TextPostAuthorHeader>(header), Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>(post.content());
    text->set_name("text-post-content");
    text->set_xalign(0);
    text->set_line_wrap(true);
    text->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    text->set_lines(4);
    text->set_ellipsize(Pango::ELLIPSIZE_END);
    text->set_max_width_chars(40);
    column->pack_start(*text, Gtk::PACK_SHRINK);
    const auto likers = post.favoriteUserIds();
    const bool liked =
        !currentUserId.empty() && std::find(likers.begin(), likers.end(), currentUserId) != likers.end();
    const int likes = static_cast<int>(likers.size());
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    auto* like = tileAction("text-post-like", liked ? kTileLikedIcon : kTileLikeIcon, true, likes,
                            postableCountLabel(liked ? "Liked" : "Like", likes, "like"), options_.onLike);
    if (liked) like->get_style_context()->add_class("liked");
    a11y::setSelection(*like, true, liked);
    row->pack_start(*like, Gtk::PACK_SHRINK);
    row->pack_start(*tileAction("text-post-open", kTileCommentIcon, true, 0, "Open post", options_.onTap),
                    Gtk::PACK_SHRINK);
    column->pack_start(*row, Gtk::PACK_SHRINK);
    lift_.add(*column);
    add(lift_);
    a11y::merge(*this, post.content());
    letTileTargetsTakeClicks(*this);
    show_all();
}

bool TextPostTile::on_focus(Gtk::DirectionType direction) { return tileFocus(*this, lift_, direction); }

void TextPostTile::on_clicked() {
    if (options_.onTap) options_.onTap();
}

}  // namespace quorvane
