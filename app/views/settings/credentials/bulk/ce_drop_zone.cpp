#include "app/views/settings/credentials/bulk/ce_drop_zone.h"

#include <gtkmm/label.h>

#include <cmath>

#include "app/providers/credentials/vault_providers.h"
#include "app/views/photo/photo_drop_scope.h"
#include "app/views/settings/credentials/bulk/ce_bulk_pickers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/async/best_effort.h"
#include "platform/ui/file_drop.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {
namespace {

Gdk::RGBA mix(const Gdk::RGBA& a, const Gdk::RGBA& b, double t) {
    Gdk::RGBA out;
    out.set_rgba(platform::lerp(a.get_red(), b.get_red(), t), platform::lerp(a.get_green(), b.get_green(), t),
                 platform::lerp(a.get_blue(), b.get_blue(), t), platform::lerp(a.get_alpha(), b.get_alpha(), t));
    return out;
}

Gdk::RGBA themeColour(Gtk::Widget& widget, const char* name, double fallback) {
    Gdk::RGBA colour;
    if (!widget.get_style_context()->lookup_color(name, colour)) colour.set_rgba(fallback, fallback, fallback, 1);
    return colour;
}

void roundedRectangle(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
    r = std::max(0.0, std::min({r, w / 2, h / 2}));
    // From the top edge's left end, so the dashes start there.
    cr->begin_new_sub_path();
    cr->move_to(x + r, y);
    cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
    cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
    cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
    cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
}

}  // namespace

platform::Future<CeDropCollected> collectCeDrop(std::vector<DroppedItem> items) {
    auto walking = collectDroppedImagesFromDisk(
        std::move(items), [](const PickedFile& file) { return isCeFile(file.name()); }, kMaxCeDropFiles);
    DroppedImages walked = co_await std::move(walking);
    CeDropCollected out;
    out.found = walked.found;
    out.accepted = std::move(walked.staged);
    co_return out;
}

// ---- CeDashedBorder

CeDashedBorder::CeDashedBorder() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_app_paintable(true);
    get_style_context()->add_class("ce-drop-border");
}

void CeDashedBorder::setLook(const Gdk::RGBA& stroke, double width, const Gdk::RGBA& fill, bool animate) {
    const Look target{stroke, width, fill};
    if (!animate) {
        tween_.cancel();
        from_ = to_ = now_ = target;
        queue_draw();
        return;
    }
    // Already there, or on its way.
    if (target.stroke == to_.stroke && target.width == to_.width && target.fill == to_.fill) return;
    from_ = now_;
    to_ = target;
    platform::TweenOptions options;
    options.duration = std::chrono::milliseconds(200);
    options.reducedMotion = platform::reducedMotionFor(*this);
    tween_
        .start(options,
               [this](double t) {
                   now_.stroke = mix(from_.stroke, to_.stroke, t);
                   now_.width = platform::lerp(from_.width, to_.width, t);
                   now_.fill = mix(from_.fill, to_.fill, t);
                   queue_draw();
               })
        .ignore();
}

bool CeDashedBorder::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const double inset = now_.width / 2;
    cr->save();
    roundedRectangle(cr, inset, inset, w - 2 * inset, h - 2 * inset, kRadius);
    cr->set_source_rgba(now_.fill.get_red(), now_.fill.get_green(), now_.fill.get_blue(), now_.fill.get_alpha());
    cr->fill_preserve();
    cr->set_source_rgba(now_.stroke.get_red(), now_.stroke.get_green(), now_.stroke.get_blue(),
                        now_.stroke.get_alpha());
    cr->set_line_width(now_.width);
    // A dash from every multiple of 12 along the outline, 7 long.
    cr->set_dash(std::vector<double>{kDash, kEvery - kDash}, 0);
    cr->stroke();
    cr->restore();
    return Gtk::Box::on_draw(cr);
}

// ---- CeDropZone

CeDropZone::CeDropZone(Params params) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), params_(std::move(params)) {
    set_name("ceDrop");
    set_no_show_all(true);
    if (!params_.start)
        params_.start = [](Gtk::Widget& context, CeCaptureOptions options) {
            startCeCapture(context, std::move(options)).ignore();
        };
    if (!params_.read) params_.read = readCeFiles;

    auto alive = lifetime_.token();
    if (params_.builder) {
        content_ = params_.builder([this, alive] {
            if (alive) open();
        });
    } else {
        area_ = Gtk::make_managed<Gtk::Button>();
        area_->set_name("ceDrop.zone");
        a11y::setKey(*area_, "ceDrop.zone");
        area_->get_style_context()->add_class("ce-drop-area");
        area_->set_relief(Gtk::RELIEF_NONE);
        a11y::setName(*area_, "Drop your CE certificates");
        border_ = Gtk::make_managed<CeDashedBorder>();
        auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
        inner->set_halign(Gtk::ALIGN_CENTER);
        inner->set_valign(Gtk::ALIGN_CENTER);
        inner->set_margin_top(24);
        inner->set_margin_bottom(24);
        inner->set_margin_start(16);
        inner->set_margin_end(16);
        auto* icon = Gtk::make_managed<MIcon>("upload_file", 32);
        icon->get_style_context()->add_class("ce-drop-icon");
        a11y::exclude(*icon);
        auto* title = Gtk::make_managed<Gtk::Label>("Drop your CE certificates");
        title->get_style_context()->add_class("ce-drop-title");
        title->set_justify(Gtk::JUSTIFY_CENTER);
        title->set_line_wrap(true);
        auto* note = Gtk::make_managed<Gtk::Label>("Any number, any year. PDFs or photos. We'll sort them.");
        note->get_style_context()->add_class("ce-drop-note");
        note->set_justify(Gtk::JUSTIFY_CENTER);
        note->set_line_wrap(true);
        inner->pack_start(*icon, Gtk::PACK_SHRINK);
        inner->pack_start(*title, Gtk::PACK_SHRINK);
        inner->pack_start(*note, Gtk::PACK_SHRINK);
        border_->pack_start(*inner, Gtk::PACK_EXPAND_WIDGET);
        area_->add(*border_);
        area_->signal_clicked().connect(lifetime_.guard([this] { open(); }));
        content_ = area_;

        auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        actions->set_halign(Gtk::ALIGN_END);
        browse_ = Gtk::make_managed<Gtk::Button>("Browse");
        browse_->set_name("ceDrop.browse");
        a11y::setKey(*browse_, "ceDrop.browse");
        browse_->set_relief(Gtk::RELIEF_NONE);
        browse_->signal_clicked().connect(lifetime_.guard([this] { open(); }));
        actions->pack_start(*browse_, Gtk::PACK_SHRINK);
        drive_ = Gtk::make_managed<Gtk::Button>("From Google Drive");
        drive_->set_name("ceDrop.drive");
        a11y::setKey(*drive_, "ceDrop.drive");
        drive_->set_relief(Gtk::RELIEF_NONE);
        drive_->set_no_show_all(true);
        drive_->signal_clicked().connect(lifetime_.guard([this] { openDrive(); }));
        actions->pack_start(*drive_, Gtk::PACK_SHRINK);
        pack_start(*area_, Gtk::PACK_SHRINK);
        pack_start(*actions, Gtk::PACK_SHRINK);
    }
    if (content_ && params_.builder) pack_start(*content_, Gtk::PACK_SHRINK);
    for (Gtk::Widget* child : get_children()) child->show_all();

    if (content_) {
        platform::FileDropCallbacks callbacks;
        callbacks.onEnter = [this, alive] {
            if (alive) setDragging(true);
        };
        callbacks.onLeave = [this, alive] {
            if (alive) setDragging(false);
        };
        callbacks.onDrop = [this, alive](const std::vector<std::string>& paths) {
            if (alive) drop(droppedItemsFromPaths(paths));
        };
        target_ = std::make_unique<platform::FileDropTarget>(*content_, std::move(callbacks));
    }
    restyle(false);
    if (params_.container) attach(*params_.container);
}

CeDropZone::~CeDropZone() {
    target_.reset();
    lifetime_.end();
}

// Hidden until it knows the front door is on, so it looks for its scope
// once it is in a window rather than when it is shown.
void CeDropZone::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
    Gtk::Box::on_hierarchy_changed(previousToplevel);
    if (container_) return;
    if (auto* c = platform::ProviderScope::of(*this)) attach(*c);
}

void CeDropZone::on_style_updated() {
    Gtk::Box::on_style_updated();
    restyle(false);
}

void CeDropZone::attach(platform::ProviderContainer& container) {
    container_ = &container;
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container, ceFrontDoorEnabledProvider, [this, alive](const auto&) {
        if (alive) render();
    });
    if (drive_)
        platform::ProviderBinding::watch(*this, container, ceDriveAvailableProvider, [this, alive](const auto&) {
            if (alive) render();
        });
}

void CeDropZone::render() {
    shown_ = container_ && platform::read(*container_, ceFrontDoorEnabledProvider);
    if (!shown_ && dragging_) setDragging(false);
    set_visible(shown_);
    if (drive_) drive_->set_visible(container_ && platform::read(*container_, ceDriveAvailableProvider));
}

void CeDropZone::setDragging(bool dragging) {
    if (dragging_ == dragging) return;
    dragging_ = dragging;
    if (content_) {
        auto style = content_->get_style_context();
        if (dragging)
            style->add_class("ce-drop-dragging");
        else
            style->remove_class("ce-drop-dragging");
    }
    restyle(true);
}

void CeDropZone::restyle(bool animate) {
    if (!border_) return;
    Gdk::RGBA primary = themeColour(*this, "primary", 0.3);
    if (dragging_) {
        Gdk::RGBA wash = primary;
        wash.set_alpha(primary.get_alpha() * 0.08);
        border_->setLook(primary, 2, wash, animate);
    } else {
        border_->setLook(themeColour(*this, "outline_variant", 0.75), 1.5,
                         themeColour(*this, "surface_container_low", 0.96), animate);
    }
}

void CeDropZone::say(const std::string& message) {
    platform::SnackbarHost* host = platform::SnackbarHost::of(*this);
    if (!host) return;
    platform::SnackbarOptions o;
    o.message = message;
    o.duration = std::chrono::seconds(4);
    host->showSnackbar(std::move(o));
}

void CeDropZone::startWith(std::vector<CeCaptureFile> files) {
    CeCaptureOptions options;
    options.source = params_.source;
    options.files = std::move(files);
    options.method = "file";
    params_.start(*this, std::move(options));
}

void CeDropZone::open() {
    if (params_.onOpen) params_.onOpen();
    CeCaptureOptions options;
    options.source = params_.source;
    params_.start(*this, std::move(options));
}

void CeDropZone::drop(std::vector<DroppedItem> items) {
    setDragging(false);
    if (!platform::widgetRouteIsCurrent(*this)) return;
    if (items.empty()) return;
    runDrop(this, lifetime_.token(), std::move(items)).ignore();
}

platform::Future<void> CeDropZone::runDrop(CeDropZone* self, platform::WidgetLifetime::Token alive,
                                           std::vector<DroppedItem> items) {
    CeDropCollected collected;
    try {
        auto collecting = collectCeDrop(std::move(items));
        collected = co_await std::move(collecting);
    } catch (...) {
        platform::noteIgnoredFailure("ce drop walk", std::current_exception());
        co_return;
    }
    if (!alive) co_return;
    if (collected.accepted.empty()) {
        self->say("No PDFs or photos in that drop.");
        co_return;
    }
    if (static_cast<int>(collected.accepted.size()) < collected.found)
        self->say(ceDropCapMessage(collected.accepted.size(), static_cast<std::size_t>(collected.found)));
    std::vector<CeFileHandle> handles;
    handles.reserve(collected.accepted.size());
    for (PickedFile& file : collected.accepted) {
        CeFileHandle handle;
        handle.path = file.path;
        handle.mimeType = file.mimeType.value_or("");
        if (file.bytes) handle.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(*file.bytes));
        handles.push_back(std::move(handle));
    }
    const int asked = static_cast<int>(handles.size());
    CeReadFiles read;
    try {
        auto reading = self->params_.read(std::move(handles));
        read = co_await std::move(reading);
    } catch (...) {
        platform::noteIgnoredFailure("ce drop read", std::current_exception());
        read = CeReadFiles{};
        read.unreadable = asked;
    }
    if (!alive) co_return;
    // One unreadable file leaves the rest to capture.
    if (read.unreadable > 0) self->say(ceUnreadableMessage(read.unreadable));
    if (read.files.empty()) co_return;
    self->startWith(std::move(read.files));
}

void CeDropZone::openDrive() {
    if (params_.onOpen) params_.onOpen();
    runDrive(this, lifetime_.token()).ignore();
}

platform::Future<void> CeDropZone::runDrive(CeDropZone* self, platform::WidgetLifetime::Token alive) {
    if (!self->container_) co_return;
    const CeDrivePicker picker = platform::read(*self->container_, ceDrivePickerProvider);
    if (!picker) co_return;
    CeDriveResult result;
    try {
        CeDriveOptions options;
        options.max = kMaxCeDropFiles;
        auto picking = picker(*self, options);
        result = co_await std::move(picking);
    } catch (...) {
        if (alive) self->say("Could not open Google Drive.");
        co_return;
    }
    if (!alive || result.files.empty()) co_return;
    if (result.capped)
        self->say("Added the first " + std::to_string(result.files.size()) + ". Pick the rest in another batch.");
    if (result.skipped > 0)
        self->say("Skipped " + std::to_string(result.skipped) + " that were too big or would not download.");
    self->startWith(std::move(result.files));
}

}  // namespace quorvane
