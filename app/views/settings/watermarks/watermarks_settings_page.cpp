#include "app/views/settings/watermarks/watermarks_settings_page.h"

#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <cmath>

#include "app/config/router/records/spaces.h"
#include "app/models/photo/picked_file.h"
#include "app/providers/user/current_user_controller.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/import/pick_single_image.h"
#include "app/utils/unicode_text.h"
#include "app/views/shared/images/cached_image.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_rows.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

constexpr const char* kTooLarge = "That image is larger than 2 MB. Please use a smaller PNG.";
constexpr const char* kNotPng = "Watermarks must be PNG files, so the transparent background is kept.";
constexpr const char* kPngSignature = "\x89PNG\r\n\x1a\n";

constexpr const char* kWatermarksCss =
    ".watermark-tile-choose { padding: 8px 12px; border-radius: 12px; }\n"
    ".watermark-tile-title.selected { font-weight: bold; }\n"
    ".watermark-tile-subtitle { color: @on_surface_variant; font-size: smaller; }\n"
    ".watermark-tile-approval { color: @primary; font-size: smaller; padding: 0; min-height: 0; }\n"
    ".watermark-tile-preview { border-radius: 8px; background: @surface_container_high; }\n"
    ".watermarks-section-label { font-weight: bold; color: @on_surface_variant; margin-top: 12px; }\n"
    ".watermarks-intro { color: @on_surface_variant; }\n";

void ensureWatermarksStyles() {
    static bool done = false;
    if (!done) done = platform::addStylesAboveTheme(kWatermarksCss);
}

// Plain text, never markup: mark names, texts and reasons are members' words.
Gtk::Label* plainLabel(const std::string& text, const char* styleClass = nullptr) {
    auto* l = Gtk::make_managed<Gtk::Label>();
    l->set_use_markup(false);
    l->set_text(text);
    l->set_halign(Gtk::ALIGN_START);
    l->set_xalign(0);
    l->set_line_wrap(true);
    if (styleClass) l->get_style_context()->add_class(styleClass);
    return l;
}

void watermarksSnackbar(Gtk::Widget& near, const std::string& text, const std::string& role) {
    platform::SnackbarHost* host = platform::SnackbarHost::of(near);
    if (!host) host = platform::SnackbarHost::root();
    if (!host) return;
    platform::SnackbarOptions options;
    options.message = text;
    options.colorRole = role;
    options.name = role == "danger" ? "watermarks.snackbar.error" : "watermarks.snackbar.success";
    host->showSnackbar(std::move(options));
}

std::string markTitle(const WatermarkAsset& m) {
    if (m.kind == WatermarkKind::text && m.text && !m.text->empty()) return *m.text;
    return m.name;
}

std::optional<std::string> markSubtitle(const WatermarkAsset& m) {
    std::vector<std::string> parts;
    if (m.spaceName && !m.spaceName->empty()) parts.push_back(*m.spaceName);
    if (!m.usable)
        if (auto reason = m.displayReason()) parts.push_back(*reason);
    if (parts.empty()) return std::nullopt;
    std::string out = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) out += " \xC2\xB7 " + parts[i];
    return out;
}

std::string trimmedHandle(const std::string& s) { return text::trim(s); }

// The sample card of the text mark sheet: a 4:5 card filled with a
// diagonal gradient, the handle in its bottom-right corner.
class TextMarkSample : public Gtk::DrawingArea {
public:
    explicit TextMarkSample(std::function<std::pair<std::string, bool>()> text) : text_(std::move(text)) {
        set_size_request(160, 200);
        set_halign(Gtk::ALIGN_CENTER);
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double h = std::min(200, get_allocated_height()), w = h * 4 / 5;
        const double x0 = (get_allocated_width() - w) / 2;
        auto gradient = Cairo::LinearGradient::create(x0, 0, x0 + w, h);
        gradient->add_color_stop_rgb(0, 0.22, 0.15, 0.75);
        gradient->add_color_stop_rgb(1, 0.05, 0.45, 0.45);
        cr->rectangle(x0, 0, w, h);
        cr->set_source(gradient);
        cr->fill();
        const auto [text, placeholder] = text_();
        auto layout = create_pango_layout(text);
        Pango::FontDescription font("Geist Bold 13");
        layout->set_font_description(font);
        int tw = 0, th = 0;
        layout->get_pixel_size(tw, th);
        const double tx = x0 + w - tw - 10, ty = h - th - 10;
        // A soft shadow under the white text.
        cr->set_source_rgba(0, 0, 0, 0.35);
        cr->move_to(tx + 1, ty + 1);
        layout->show_in_cairo_context(cr);
        cr->set_source_rgba(1, 1, 1, placeholder ? 0.5 : 0.95);
        cr->move_to(tx, ty);
        layout->show_in_cairo_context(cr);
        return true;
    }

private:
    std::function<std::pair<std::string, bool>()> text_;
};

}  // namespace

std::string watermarkNameOfFile(const std::string& fileName) {
    if (fileName.size() < 4) return fileName;
    std::string tail = fileName.substr(fileName.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".png" ? fileName.substr(0, fileName.size() - 4) : fileName;
}

std::string watermarkDefaultName(const WatermarkCatalog* catalog) {
    if (!catalog || !catalog->available || !catalog->defaultWatermarkId) return "Quorvane mark";
    for (const WatermarkAsset& m : catalog->marks)
        if (m.id == *catalog->defaultWatermarkId) return m.name;
    return "Quorvane mark";
}

// ---------------------------------------------------------------- tile

WatermarkMarkTile::WatermarkMarkTile(Params params)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4), params_(std::move(params)) {
    ensureWatermarksStyles();
    choose_ = Gtk::make_managed<Gtk::Button>();
    choose_->set_relief(Gtk::RELIEF_NONE);
    choose_->get_style_context()->add_class("watermark-tile-choose");
    a11y::setKey(*choose_, params_.key);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* radio = Gtk::make_managed<MIcon>(params_.selected ? "radio_button_checked" : "radio_button_unchecked", 22);
    a11y::exclude(*radio);
    row->pack_start(*radio, Gtk::PACK_SHRINK);
    // The preview: the image over the row's icon, which shows while it
    // loads and when it fails.
    auto* preview = Gtk::make_managed<Gtk::Overlay>();
    preview->set_size_request(40, 40);
    preview->get_style_context()->add_class("watermark-tile-preview");
    auto* glyph = Gtk::make_managed<MIcon>(params_.icon, 22);
    a11y::exclude(*glyph);
    preview->add(*glyph);
    if (params_.previewUrl && !params_.previewUrl->empty()) {
        CachedImageParams image;
        image.imageUrl = *params_.previewUrl;
        image.shape = ImageShape::rectangle;
        image.cornerRadius = 8;
        image.radius = 20;
        image.excludeFromSemantics = true;
        auto shown = std::make_shared<Gtk::Widget*>(nullptr);
        image.onFallback = [shown] {
            if (*shown) (*shown)->hide();
        };
        auto* picture = Gtk::make_managed<CachedImage>(image);
        *shown = picture;
        preview->add_overlay(*picture);
    }
    row->pack_start(*preview, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* title = plainLabel(params_.title, "watermark-tile-title");
    if (params_.selected) title->get_style_context()->add_class("selected");
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    if (params_.subtitle) texts->pack_start(*plainLabel(*params_.subtitle, "watermark-tile-subtitle"), Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    if (!params_.usable) {
        auto* lock = Gtk::make_managed<MIcon>("lock", 18);
        a11y::exclude(*lock);
        row->pack_start(*lock, Gtk::PACK_SHRINK);
    }
    choose_->add(*row);
    std::string name = params_.title;
    if (params_.subtitle) name += ", " + *params_.subtitle;
    a11y::setName(*choose_, name);
    a11y::setSelection(*choose_, true, params_.selected);
    choose_->set_sensitive(params_.usable);
    choose_->signal_clicked().connect([this] {
        if (params_.usable && !params_.busy && params_.onChoose) params_.onChoose();
    });
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->pack_start(*choose_, Gtk::PACK_SHRINK);
    if (params_.approvalLine) {
        if (params_.onApproval) {
            approval_ = Gtk::make_managed<Gtk::Button>();
            approval_->set_relief(Gtk::RELIEF_NONE);
            approval_->set_halign(Gtk::ALIGN_START);
            approval_->set_margin_start(86);
            approval_->get_style_context()->add_class("watermark-tile-approval");
            auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 2);
            line->pack_start(*plainLabel(*params_.approvalLine), Gtk::PACK_SHRINK);
            auto* chevron = Gtk::make_managed<MIcon>("chevron_right", 14);
            a11y::exclude(*chevron);
            line->pack_start(*chevron, Gtk::PACK_SHRINK);
            approval_->add(*line);
            a11y::setKey(*approval_, params_.key + ".approval");
            a11y::setName(*approval_, *params_.approvalLine);
            auto onApproval = params_.onApproval;
            approval_->signal_clicked().connect([onApproval] { onApproval(); });
            column->pack_start(*approval_, Gtk::PACK_SHRINK);
        } else {
            auto* line = plainLabel(*params_.approvalLine, "watermark-tile-approval");
            line->set_margin_start(86);
            column->pack_start(*line, Gtk::PACK_SHRINK);
        }
    }
    pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    if (params_.onRemove && !params_.busy) {
        remove_ = Gtk::make_managed<MIconButton>(MIconButton::Params{.icon = "delete", .tooltip = "Remove", .onPressed = params_.onRemove});
        remove_->set_valign(Gtk::ALIGN_CENTER);
        a11y::setKey(*remove_, params_.key + ".remove");
        a11y::setName(*remove_, "Remove " + params_.title);
        pack_start(*remove_, Gtk::PACK_SHRINK);
    }
}

// ---------------------------------------------------------------- text mark sheet

TextMarkSheet::TextMarkSheet(Close close) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), close_(std::move(close)) {
    ensureWatermarksStyles();
    set_name("watermarks.textMark");
    set_margin_start(16);
    set_margin_end(16);
    set_margin_bottom(16);
    auto* title = plainLabel("Text mark");
    title->get_style_context()->add_class("title-3");
    pack_start(*title, Gtk::PACK_SHRINK);
    pack_start(*plainLabel("Your handle, stamped on the cards you export.", "watermarks-intro"), Gtk::PACK_SHRINK);
    auto* caption = plainLabel("Handle");
    a11y::exclude(*caption);
    pack_start(*caption, Gtk::PACK_SHRINK);
    a11y::setKey(field_, "watermarks.textMark.field");
    field_.set_placeholder_text("@drsmith");
    field_.set_max_length(20);
    a11y::setName(field_, "Handle");
    pack_start(field_, Gtk::PACK_SHRINK);
    counter_.set_halign(Gtk::ALIGN_END);
    counter_.get_style_context()->add_class("watermark-tile-subtitle");
    pack_start(counter_, Gtk::PACK_SHRINK);
    auto* sample = Gtk::make_managed<TextMarkSample>([this] { return std::make_pair(sampleText(), showsPlaceholder()); });
    sample_ = sample;
    a11y::setKey(*sample, "watermarks.textMark.preview");
    pack_start(*sample, Gtk::PACK_SHRINK);
    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    buttons->set_halign(Gtk::ALIGN_END);
    auto* cancel = Gtk::make_managed<MButton>(MButton::Params{
        .label = "Cancel", .onPressed = [this] { close_(std::nullopt); }, .variant = MButtonVariant::tertiary,
        .key = "watermarks.textMark.cancel"});
    buttons->pack_start(*cancel, Gtk::PACK_SHRINK);
    save_ = Gtk::make_managed<Gtk::Button>("Add mark");
    a11y::setKey(*save_, "watermarks.textMark.save");
    save_->get_style_context()->add_class("suggested-action");
    save_->signal_clicked().connect([this] {
        const std::string text = trimmedHandle(field_.get_text());
        if (!text.empty()) close_(TextMarkDraft{text});
    });
    buttons->pack_start(*save_, Gtk::PACK_SHRINK);
    pack_start(*buttons, Gtk::PACK_SHRINK);
    field_.signal_changed().connect([this] { changed(); });
    field_.signal_activate().connect([this] { save_->clicked(); });
    changed();
    signal_map().connect([this] { field_.grab_focus(); });
}

void TextMarkSheet::changed() {
    if (cleaning_) return;
    std::string text = field_.get_text();
    // Pasted lines join without their breaks.
    if (text.find_first_of("\r\n") != std::string::npos) {
        text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }), text.end());
        cleaning_ = true;
        field_.set_text(text);
        field_.set_position(-1);
        cleaning_ = false;
    }
    counter_.set_text(std::to_string(g_utf8_strlen(field_.get_text().c_str(), -1)) + "/20");
    save_->set_sensitive(!trimmedHandle(field_.get_text()).empty());
    if (sample_) sample_->queue_draw();
}

std::string TextMarkSheet::sampleText() const {
    const std::string text = trimmedHandle(field_.get_text());
    return text.empty() ? kPlaceholder : text;
}

bool TextMarkSheet::showsPlaceholder() const { return trimmedHandle(field_.get_text()).empty(); }

// ---------------------------------------------------------------- page

WatermarksSettingsPage::WatermarksSettingsPage(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container) {
    ensureWatermarksStyles();
    set_name("watermarks.settings");
    Gtk::Widget* self = this;
    auto* bar = Gtk::make_managed<PageBar>(
        "Watermarks", PageBar::Leading{.icon = [] { return std::string("arrow_back"); },
                                       .tooltip = [] { return std::string("Back"); },
                                       .visible = [] { return true; },
                                       .onPressed = [self] {
                                           if (routerGoBack(*self)) return;
                                           if (auto* r = platform::routerOf(*self)) r->go("/settings");
                                       }});
    pack_start(*bar, Gtk::PACK_SHRINK);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    a11y::setKey(*body_, "watermarks.settings.list");
    body_->set_margin_start(16);
    body_->set_margin_end(16);
    body_->set_margin_top(8);
    body_->set_margin_bottom(24);
    scroller->add(*body_);
    pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, watermarkCatalogProvider,
                                     [this, alive](const platform::AsyncValue<WatermarkCatalog>& v) {
                                         if (!alive) return;
                                         loading_ = v.isLoading() && !v.valueOrNull();
                                         // A failed load is the empty catalogue.
                                         if (v.hasError())
                                             catalog_ = WatermarkCatalog{};
                                         else if (const WatermarkCatalog* c = v.valueOrNull())
                                             catalog_ = *c;
                                         render();
                                     });
}

WatermarksSettingsPage::~WatermarksSettingsPage() { lifetime_.end(); }

WatermarkMarkTile* WatermarksSettingsPage::tile(const std::string& key) const {
    for (Gtk::Widget* w : body_->get_children())
        if (auto* t = dynamic_cast<WatermarkMarkTile*>(w); t && t->params().key == key) return t;
    return nullptr;
}

void WatermarksSettingsPage::render() {
    for (Gtk::Widget* child : body_->get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
    add_ = nullptr;
    if (loading_ || !catalog_) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_margin_top(48);
        spinner->start();
        a11y::setName(*spinner, "Loading");
        body_->pack_start(*spinner, Gtk::PACK_SHRINK);
        body_->show_all();
        return;
    }
    const WatermarkCatalog& catalog = *catalog_;
    body_->pack_start(*plainLabel("The mark your exported case cards carry.", "watermarks-intro"), Gtk::PACK_SHRINK);
    const std::optional<std::string>& def = catalog.defaultWatermarkId;
    bool builtInSelected = !def || *def == kQuorvaneMarkId;
    for (const WatermarkAsset& m : catalog.marks)
        if (def && m.id == *def && m.isSystem) builtInSelected = true;
    body_->pack_start(*Gtk::make_managed<WatermarkMarkTile>(WatermarkMarkTile::Params{
                          .key = "watermarks.settings.mark.quorvane",
                          .title = "Quorvane mark",
                          .icon = "verified",
                          .selected = builtInSelected,
                          .usable = true,
                          .busy = busy_,
                          .onChoose = [this] { setDefault(std::nullopt).ignore(); }}),
                      Gtk::PACK_SHRINK);
    const auto own = catalog.ownMarks();
    if (!own.empty()) {
        body_->pack_start(*plainLabel("Your marks", "watermarks-section-label"), Gtk::PACK_SHRINK);
        for (const WatermarkAsset& m : own) {
            const bool text = m.kind == WatermarkKind::text;
            body_->pack_start(*Gtk::make_managed<WatermarkMarkTile>(WatermarkMarkTile::Params{
                                  .key = "watermarks.settings.mark." + m.id,
                                  .title = markTitle(m),
                                  .subtitle = markSubtitle(m),
                                  .icon = text ? "alternate_email" : "image",
                                  .previewUrl = text ? std::nullopt : std::optional<std::string>(m.url),
                                  .selected = def && *def == m.id,
                                  .usable = m.usable,
                                  .busy = busy_,
                                  .onChoose = [this, id = m.id] { setDefault(id).ignore(); },
                                  .onRemove = [this, m] { remove(m).ignore(); }}),
                              Gtk::PACK_SHRINK);
        }
    }
    const auto team = catalog.teamMarks();
    if (!team.empty()) {
        body_->pack_start(*plainLabel("Space and practice logos", "watermarks-section-label"), Gtk::PACK_SHRINK);
        for (const WatermarkAsset& m : team) {
            std::optional<std::string> approval;
            std::function<void()> onApproval;
            if (m.canApprove) {
                approval = m.approvedForMembers.value_or(false) ? "Members can use this" : "Not yet approved for members";
                onApproval = [this, m] { openSpace(m); };
            }
            body_->pack_start(*Gtk::make_managed<WatermarkMarkTile>(WatermarkMarkTile::Params{
                                  .key = "watermarks.settings.mark." + m.id,
                                  .title = m.name,
                                  .subtitle = markSubtitle(m),
                                  .icon = "business",
                                  .previewUrl = m.url,
                                  .selected = def && *def == m.id,
                                  .usable = m.usable,
                                  .busy = busy_,
                                  .onChoose = [this, id = m.id] { setDefault(id).ignore(); },
                                  .approvalLine = approval,
                                  .onApproval = onApproval}),
                              Gtk::PACK_SHRINK);
        }
    }
    if (!catalog.available) {
        auto* off = plainLabel(
            "Custom watermarks are not switched on for this account yet. Your exports carry the Quorvane mark.",
            "watermarks-intro");
        a11y::setKey(*off, "watermarks.settings.unavailable");
        off->set_margin_top(12);
        body_->pack_start(*off, Gtk::PACK_SHRINK);
    } else {
        add_ = Gtk::make_managed<MButton>(MButton::Params{.label = "Add a mark",
                                                          .onPressed = [this] { chooseAddition().ignore(); },
                                                          .variant = MButtonVariant::secondary,
                                                          .icon = std::string("add"),
                                                          .key = "watermarks.settings.add"});
        add_->set_sensitive(!busy_);
        add_->set_halign(Gtk::ALIGN_START);
        add_->set_margin_top(12);
        body_->pack_start(*add_, Gtk::PACK_SHRINK);
    }
    body_->show_all();
}

void WatermarksSettingsPage::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    render();
}

void WatermarksSettingsPage::invalidateAfterWrite() {
    platform::invalidate(container_, watermarkCatalogProvider);
    platform::invalidate(container_, exportWatermarkOptionsProvider);
    platform::invalidate(container_, currentUserControllerProvider);
}

void WatermarksSettingsPage::finishWrite(const WatermarkWriteResult& result, const char* fallback, const char* success) {
    setBusy(false);
    if (!result.ok) {
        showError(result.message, fallback);
        return;
    }
    invalidateAfterWrite();
    if (success) watermarksSnackbar(*this, success, "success");
}

void WatermarksSettingsPage::showError(const std::optional<std::string>& message, const std::string& fallback) {
    watermarksSnackbar(*this, watermarkMemberText(message).value_or(fallback), "danger");
}

void WatermarksSettingsPage::openSpace(const WatermarkAsset& mark) {
    const std::string id = mark.spaceId ? *mark.spaceId : mark.ownerId.value_or("");
    if (id.empty()) return;
    SpaceDetailPageRoute route;
    route.spaceId = id;
    if (auto* r = platform::routerOf(*this)) r->push(route.location()).ignore();
}

platform::Future<void> WatermarksSettingsPage::setDefault(std::optional<std::string> markId) {
    if (busy_) co_return;
    auto alive = lifetime_.token();
    setBusy(true);
    std::shared_ptr<WatermarkRepository> repository = platform::read(container_, watermarkRepositoryProvider);
    auto writing = repository->setDefault(std::move(markId));
    const WatermarkWriteResult result = co_await std::move(writing);
    if (!alive) co_return;
    finishWrite(result, "Could not save that.");
}

platform::Future<void> WatermarksSettingsPage::remove(WatermarkAsset mark) {
    if (busy_) co_return;
    auto alive = lifetime_.token();
    auto asking = platform::showConfirmationDialog(
        *this, platform::ConfirmationOptions{
                   .title = "Remove this mark?",
                   .message = "Cards you have already exported keep it. New exports will fall back to the Quorvane mark.",
                   .confirmLabel = "Remove",
                   .cancelLabel = "Cancel",
                   .destructive = true});
    const bool confirmed = co_await std::move(asking);
    if (!alive || !confirmed || busy_) co_return;
    setBusy(true);
    std::shared_ptr<WatermarkRepository> repository = platform::read(container_, watermarkRepositoryProvider);
    auto writing = repository->deleteMark(mark.id);
    const WatermarkWriteResult result = co_await std::move(writing);
    if (!alive) co_return;
    finishWrite(result, "Could not remove that.");
}

platform::Future<void> WatermarksSettingsPage::chooseAddition() {
    if (busy_) co_return;
    auto alive = lifetime_.token();
    SentryService::instance().captureUIEvent("WatermarkAddPressed");
    auto choosing = platform::showBottomSheet<_AddChoice>(
        *this,
        [](std::shared_ptr<platform::DialogHandle<_AddChoice>> handle) -> Gtk::Widget* {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
            box->set_name("watermarks.settings.add.sheet");
            std::weak_ptr<platform::DialogHandle<_AddChoice>> weak = handle;
            auto row = [&](const char* key, const char* icon, const char* label, const char* subtitle, _AddChoice choice) {
                auto* r = Gtk::make_managed<MGroupedRow>(MGroupedRow::Params{
                    .icon = icon, .label = label, .subtitle = std::string(subtitle), .onTap = [weak, choice] {
                        if (auto h = weak.lock()) h->close(choice);
                    }});
                r->set_name(key);
                box->pack_start(*r, Gtk::PACK_SHRINK);
            };
            row("watermarks.settings.add.upload", "image", "Upload a PNG", "A logo with a transparent background, up to 2 MB",
                _AddChoice::upload);
            row("watermarks.settings.add.text", "alternate_email", "Text mark", "Your handle, up to 20 characters",
                _AddChoice::text);
            return box;
        },
        platform::DialogOptions{.title = "Add a mark"});
    const std::optional<_AddChoice> choice = co_await std::move(choosing);
    if (!alive || !choice) co_return;
    if (*choice == _AddChoice::upload) {
        auto uploading = uploadPng();
        co_await std::move(uploading);
    } else {
        auto adding = addTextMark();
        co_await std::move(adding);
    }
}

platform::Future<void> WatermarksSettingsPage::uploadPng() {
    auto alive = lifetime_.token();
    std::shared_ptr<SystemImagePicker> picker = platform::read(container_, systemImagePickerProvider);
    auto picking = picker->pickImage(*this, ImagePickSourceKind::gallery, kPickedImageQuality);
    const std::optional<PickedFile> file = co_await std::move(picking);
    if (!alive || !file) co_return;
    if (file->length > kMaxWatermarkPngBytes || (file->bytes && file->bytes->size() > kMaxWatermarkPngBytes)) {
        showError(std::nullopt, kTooLarge);
        co_return;
    }
    std::vector<std::uint8_t> bytes;
    try {
        auto reading = readPickedFile(*file);
        bytes = co_await std::move(reading);
    } catch (const std::exception&) {
        bytes.clear();
    }
    if (!alive) co_return;
    if (bytes.size() > kMaxWatermarkPngBytes) {
        showError(std::nullopt, kTooLarge);
        co_return;
    }
    if (bytes.size() < 8 || !std::equal(bytes.begin(), bytes.begin() + 8, reinterpret_cast<const std::uint8_t*>(kPngSignature))) {
        showError(std::nullopt, kNotPng);
        co_return;
    }
    if (busy_) co_return;
    setBusy(true);
    std::shared_ptr<WatermarkRepository> repository = platform::read(container_, watermarkRepositoryProvider);
    // The original bytes, as they were picked: never re-encoded.
    auto writing = repository->createImageMark(watermarkNameOfFile(file->name()), std::move(bytes));
    const WatermarkWriteResult result = co_await std::move(writing);
    if (!alive) co_return;
    finishWrite(result, "Could not add that mark.", "Mark added.");
}

platform::Future<void> WatermarksSettingsPage::addTextMark() {
    auto alive = lifetime_.token();
    auto typing = platform::showBottomSheet<TextMarkDraft>(
        *this,
        [](std::shared_ptr<platform::DialogHandle<TextMarkDraft>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::DialogHandle<TextMarkDraft>> weak = handle;
            return Gtk::make_managed<TextMarkSheet>([weak](std::optional<TextMarkDraft> draft) {
                auto h = weak.lock();
                if (!h) return;
                if (draft)
                    h->close(*draft);
                else
                    h->dismiss();
            });
        });
    const std::optional<TextMarkDraft> draft = co_await std::move(typing);
    if (!alive || !draft || busy_) co_return;
    setBusy(true);
    std::shared_ptr<WatermarkRepository> repository = platform::read(container_, watermarkRepositoryProvider);
    auto writing = repository->createTextMark(draft->text);
    const WatermarkWriteResult result = co_await std::move(writing);
    if (!alive) co_return;
    finishWrite(result, "Could not add that mark.", "Mark added.");
}

// ---------------------------------------------------------------- settings row

WatermarksSettingsTile::WatermarksSettingsTile(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container) {
    set_name("settings.watermarks.slot");
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, watermarkCatalogProvider,
                                     [this, alive](const platform::AsyncValue<WatermarkCatalog>& v) {
                                         if (!alive) return;
                                         const WatermarkCatalog* c =
                                             v.hasError() || v.isLoading() ? nullptr : v.valueOrNull();
                                         subtitle_ = "On your exports: " + watermarkDefaultName(c);
                                         render();
                                     });
}

WatermarksSettingsTile::~WatermarksSettingsTile() { lifetime_.end(); }

void WatermarksSettingsTile::render() {
    for (Gtk::Widget* c : get_children()) gtk_widget_destroy(GTK_WIDGET(c->gobj()));
    auto* row = Gtk::make_managed<MGroupedRow>(MGroupedRow::Params{
        .icon = "branding_watermark", .label = "Watermarks", .subtitle = subtitle_, .onTap = [this] {
            SentryService::instance().captureUIEvent("WatermarksSettingsPressed");
            if (auto* r = platform::routerOf(*this)) r->push("/settings/watermarks").ignore();
        },
        .tone = MIconTileTone::accent, .showChevron = true});
    row->set_name("settings.watermarks");
    pack_start(*row, Gtk::PACK_SHRINK);
    show_all();
}

Gtk::Widget* buildWatermarksSettingsPage(platform::RouteContext& ctx, const platform::RouterState&) {
    return Gtk::make_managed<WatermarksSettingsPage>(ctx.container());
}

}  // namespace quorvane
