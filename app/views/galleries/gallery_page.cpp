#include "app/views/galleries/gallery_page.h"

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/utils/semantic_labels.h"
#include "app/views/cases/components/photo_card.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/shared/images/cached_image.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/shared/image_view.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/router/gtk/navigator.h"
#include "platform/state/providers.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

void ensureGalleryStyles() {
    static bool done = false;
    if (done) return;
    done = platform::addStylesAboveTheme(
        ".gallery-cell { padding: 0; border: none; background: none; box-shadow: none; border-radius: 0; }"
        ".gallery-cell.highlighted { border: 2px solid @theme_selected_bg_color; }"
        ".gallery-subtitle { font-size: 9pt; }"
        ".gallery-title { font-weight: bold; }");
}

std::string joinedIds(const std::vector<PhotoModel>& photos) {
    std::string out;
    for (std::size_t i = 0; i < photos.size(); ++i) out += (i ? "," : "") + photos[i].id;
    return out;
}

// The photo filling its cell, a square as wide as the column: the image is
// sized by the layout, so it is decoded for the cell it fills.
class GalleryCellImage : public Gtk::Bin {
public:
    explicit GalleryCellImage(const PhotoModel& photo) {
        set_has_window(false);
        set_hexpand(true);
        CachedImageParams image;
        image.photo = photo;
        image.tier = ImageTier::thumb;
        image.shape = ImageShape::rectangle;
        image.cornerRadius = 0;
        image.brokenImageFallback = true;
        image.excludeFromSemantics = true;
        auto* picture = Gtk::make_managed<CachedImage>(image);
        picture->set_hexpand(true);
        picture->set_vexpand(true);
        add(*picture);
        picture->show();
    }

protected:
    // A square: as tall as the column is wide.
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = 32;
        natural = 96;
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        minimum = 32;
        natural = 96;
    }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        minimum = natural = std::max(32, width);
    }
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override {
        minimum = 32;
        natural = std::max(32, height);
    }
    void on_size_allocate(Gtk::Allocation& allocation) override {
        set_allocation(allocation);
        if (Gtk::Widget* child = get_child()) child->size_allocate(allocation);
    }
};

}  // namespace

int galleryColumnsForWidth(int width) {
    if (width < 700) return 3;
    if (width < 1000) return 5;
    if (width < 1300) return 8;
    return 12;
}

int highlightAfterMove(int h, int from, int to) {
    if (h < 0) return h;
    if (from == h) return to;
    if (from < h && to >= h) return h - 1;
    if (h < from && h >= to) return h + 1;
    return h;
}

GalleryPage::GalleryPage(platform::ProviderContainer& container, Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      params_(std::move(params)),
      working_(params_.photos),
      highlighted_(params_.highlightedIndex) {
    ensureGalleryStyles();
    set_name("gallery-page");
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    bar->set_border_width(8);
    back_.set_name("gallery-back");
    back_.set_relief(Gtk::RELIEF_NONE);
    back_.set_valign(Gtk::ALIGN_CENTER);
    back_.set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
    back_.set_tooltip_text("Back");
    a11y::setName(back_, "Back");
    back_.set_no_show_all(true);
    back_.signal_clicked().connect([this] { routerGoBack(*this); });
    bar->pack_start(back_, Gtk::PACK_SHRINK);
    auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    titles->set_valign(Gtk::ALIGN_CENTER);
    auto* title = Gtk::make_managed<Gtk::Label>(params_.title);
    title->set_name("gallery-title");
    title->set_xalign(0);
    title->get_style_context()->add_class("gallery-title");
    a11y::setRole(*title, ATK_ROLE_HEADING);
    titles->pack_start(*title, Gtk::PACK_SHRINK);
    if (params_.reorderable) {
        subtitle_.set_text(kGallerySubtitle);
        subtitle_.set_name("gallery-subtitle");
        subtitle_.set_xalign(0);
        subtitle_.get_style_context()->add_class("gallery-subtitle");
        subtitle_.get_style_context()->add_class("dim-label");
        titles->pack_start(subtitle_, Gtk::PACK_SHRINK);
    }
    bar->pack_start(*titles, Gtk::PACK_EXPAND_WIDGET);
    update_.set_name("gallery-update-changes");
    update_.set_no_show_all(true);
    update_.signal_clicked().connect([this] { saveOrder().ignore(); });
    bar->pack_end(update_, Gtk::PACK_SHRINK);
    pack_start(*bar, Gtk::PACK_SHRINK);

    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->set_vexpand(true);
    platform::ReorderableItems::Options options;
    options.layout = platform::ReorderLayout::wrapGrid;
    options.spacing = 4;
    options.reorderable = params_.reorderable;
    grid_ = Gtk::make_managed<platform::ReorderableItems>(options);
    grid_->set_margin_start(8);
    grid_->set_margin_end(8);
    grid_->set_valign(Gtk::ALIGN_START);
    grid_->setColumnsForWidth([this](int width) {
        // The window's width decides, not the grid's own.
        if (Gtk::Widget* top = get_toplevel(); top && top->get_is_toplevel()) width = top->get_allocated_width();
        return galleryColumnsForWidth(width);
    });
    grid_->setMoveHandler([this](int from, int to) { move(from, to); });
    scroll->add(*grid_);
    pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    rebuild();
    refreshBar();
}

GalleryPage::~GalleryPage() {
    lifetime_.end();
    windowResized_.disconnect();
}

void GalleryPage::on_map() {
    Gtk::Box::on_map();
    back_.set_visible(routerCanGoBack(*this));
    if (Gtk::Widget* icon = back_.get_image()) icon->show();
    windowResized_.disconnect();
    Gtk::Widget* top = get_toplevel();
    if (!top || !top->get_is_toplevel()) return;
    // The columns follow the window, which may be resized without this page
    // getting another allocation.
    windowResized_ = top->signal_size_allocate().connect(
        [this](Gtk::Allocation& allocation) { followWindowWidth(allocation.get_width()); });
    followWindowWidth(top->get_allocated_width());
}

void GalleryPage::on_unmap() {
    windowResized_.disconnect();
    Gtk::Box::on_unmap();
}

void GalleryPage::followWindowWidth(int width) {
    if (width > 1) grid_->setColumns(galleryColumnsForWidth(width));
}

bool GalleryPage::isOrderChanged() const { return joinedIds(working_) != joinedIds(params_.photos); }

std::string GalleryPage::cellLabel(int position) const {
    const int count = static_cast<int>(working_.size());
    if (params_.postKind == PostKind::articles)
        return "Photo " + std::to_string(position + 1) + " of " + std::to_string(count);
    return casePhotoSemanticLabel(working_[static_cast<std::size_t>(position)].caption, position, count);
}

void GalleryPage::rebuild() {
    std::vector<std::string> keys;
    for (const auto& p : working_) keys.push_back(p.id);
    grid_->setItems(keys, [this](const std::string& id, int) -> Gtk::Widget* {
        auto it = std::find_if(working_.begin(), working_.end(), [&](const PhotoModel& p) { return p.id == id; });
        auto* cell = Gtk::make_managed<Gtk::Button>();
        cell->get_style_context()->add_class("gallery-cell");
        cell->set_relief(Gtk::RELIEF_NONE);
        cell->add(*Gtk::make_managed<GalleryCellImage>(*it));
        cell->signal_clicked().connect([this, id] { openPhoto(id); });
        cell->show_all();
        return cell;
    });
    for (std::size_t i = 0; i < working_.size(); ++i) {
        Gtk::Widget* cell = grid_->itemWidget(working_[i].id);
        if (!cell) continue;
        const int at = static_cast<int>(i);
        cell->set_name("gallery-cell-" + std::to_string(at));
        a11y::setName(*cell, cellLabel(at));
        if (at == highlighted_)
            cell->get_style_context()->add_class("highlighted");
        else
            cell->get_style_context()->remove_class("highlighted");
    }
}

void GalleryPage::refreshBar() {
    update_.remove();
    if (saving_) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_size_request(16, 16);
        spinner->start();
        update_.add(*spinner);
        a11y::setName(update_, "Update Changes");
    } else {
        update_.add(*Gtk::make_managed<Gtk::Label>("Update Changes"));
    }
    // The button does not show its content with show_all (it is shown only when offered).
    if (Gtk::Widget* child = update_.get_child()) child->show();
    update_.set_sensitive(!saving_);
    update_.show_all();
    update_.set_visible(params_.reorderable && isOrderChanged());
}

void GalleryPage::move(int from, int to) {
    const int n = static_cast<int>(working_.size());
    if (!params_.reorderable || from < 0 || from >= n || to < 0 || to >= n || from == to) return;
    PhotoModel moved = working_[static_cast<std::size_t>(from)];
    working_.erase(working_.begin() + from);
    working_.insert(working_.begin() + to, std::move(moved));
    highlighted_ = highlightAfterMove(highlighted_, from, to);
    rebuild();
    refreshBar();
}

platform::Future<void> GalleryPage::saveOrder() {
    if (saving_) co_return;
    auto alive = lifetime_.token();
    saving_ = true;
    refreshBar();
    std::vector<PhotoOrder> orders;
    for (std::size_t i = 0; i < working_.size(); ++i)
        orders.push_back(PhotoOrder{working_[i].id, static_cast<std::int64_t>(i)});
    std::vector<PhotoModel> answer;
    try {
        auto repository = platform::read(container_, galleryRepositoryProvider);
        auto saving = repository->reorderPhotos(params_.parentId, std::move(orders));
        answer = co_await std::move(saving);
    } catch (...) {
        // Any failure counts as an empty answer.
        answer.clear();
    }
    if (!alive) co_return;
    saving_ = false;
    refreshBar();
    if (answer.empty()) {
        if (auto* host = photoSnackbarHost(*this)) {
            platform::SnackbarOptions o;
            o.message = kGalleryReorderFailedText;
            o.duration = std::chrono::seconds(4);
            host->showSnackbar(std::move(o));
        }
        co_return;
    }
    platform::notifier(container_, postableControllerProvider)->applyReorderedPhotos(params_.parentId, answer);
    if (routerCanGoBack(*this)) routerGoBack(*this);
}

void GalleryPage::openPhoto(const std::string& id) {
    platform::Router* router = platform::routerOf(*this);
    if (!router) return;
    auto it = std::find_if(working_.begin(), working_.end(), [&](const PhotoModel& p) { return p.id == id; });
    if (it == working_.end()) return;
    ImageView::Params p;
    p.photo = *it;
    if (params_.postKind != PostKind::articles) p.accessibilityLabel = cellLabel(static_cast<int>(it - working_.begin()));
    platform::PageRoute page;
    page.name = "gallery-photo";
    page.builder = [p](platform::RouteContext&) -> Gtk::Widget* { return Gtk::make_managed<ImageView>(p); };
    router->pushPage(std::move(page)).ignore();
}

}  // namespace quorvane
