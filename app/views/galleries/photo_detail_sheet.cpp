#include "app/views/galleries/photo_detail_sheet.h"

#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "app/services/enhance_preview/enhance_preview_service.h"
#include "app/views/cases/components/photo_card.h"
#include "app/views/photo/uploader_controller.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"

namespace quorvane {

std::string photoDetailSheetTitle(int position, int existingPhotoCount, int stagedCount) {
    return "Photo " + std::to_string(position + existingPhotoCount + 1) + " of " +
           std::to_string(existingPhotoCount + stagedCount);
}

PhotoDetailSheet::PhotoDetailSheet(platform::ProviderContainer& container, std::optional<CdtCode> code, int position,
                                   int existingPhotoCount, int windowHeight, std::function<void()> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      container_(container),
      code_(std::move(code)),
      position_(position),
      existing_(existingPhotoCount),
      windowHeight_(std::max(200, windowHeight)),
      close_(std::move(close)) {
    set_name("photo-detail-sheet");
    set_border_width(12);
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    title_.set_name("photo-detail-sheet-title");
    title_.set_xalign(0);
    title_.get_style_context()->add_class("photo-area-heading");
    header->pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
    auto* done = Gtk::make_managed<Gtk::Button>("Done");
    done->set_name("photo-detail-sheet-done");
    done->set_relief(Gtk::RELIEF_NONE);
    done->signal_clicked().connect([this] {
        if (close_) close_();
    });
    header->pack_end(*done, Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);
    scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll_.set_propagate_natural_height(true);
    // At most 90 % of the window with the header and the frame.
    scroll_.set_max_content_height(std::max(120, windowHeight_ * 9 / 10 - 80));
    scroll_.set_size_request(std::min(560, std::max(320, windowHeight_)), -1);
    scroll_.add(body_);
    pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);
    auto alive = lifetime_.token();
    sub_ = platform::listen(
        container_, uploaderControllerProvider,
        [this, alive](const UploaderState*, const UploaderState& next) {
            if (alive) show(next);
        },
        true);
    show_all();
}

PhotoDetailSheet::~PhotoDetailSheet() {
    lifetime_.end();
    sub_.close();
}

void PhotoDetailSheet::show(const UploaderState& state) {
    const int count = static_cast<int>(state.files.size());
    if (position_ < 0 || position_ >= count) {
        for (Gtk::Widget* c : body_.get_children()) body_.remove(*c);
        shownPath_.clear();
        title_.set_text("");
        if (closing_) return;
        closing_ = true;
        // After the current frame: the state change that removed the photo
        // is still being delivered.
        auto alive = lifetime_.token();
        auto close = close_;
        platform::EventLoop::current().addPostFrameCallback([alive, close] {
            if (alive && close) close();
        });
        return;
    }
    title_.set_text(photoDetailSheetTitle(position_, existing_, count));
    const StagedFile& file = state.files[static_cast<std::size_t>(position_)];
    const bool cover = position_ == state.primaryFileIndex;
    if (file->path == shownPath_) {
        for (Gtk::Widget* c : body_.get_children())
            if (auto* holder = dynamic_cast<Gtk::Box*>(c))
                for (Gtk::Widget* inner : holder->get_children())
                    if (auto* card = dynamic_cast<PhotoCard*>(inner)) card->update(position_, cover, existing_);
        return;
    }
    for (Gtk::Widget* c : body_.get_children()) body_.remove(*c);
    shownPath_ = file->path;
    auto* holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    holder->set_name("sheet-" + file->path);
    PhotoCard::Params p;
    p.file = file;
    p.index = position_;
    p.existingPhotoCount = existing_;
    p.isCover = cover;
    p.procedureCode = code_;
    p.maxImageHeight = windowHeight_ * 0.38;
    holder->pack_start(*Gtk::make_managed<PhotoCard>(container_, std::move(p)), Gtk::PACK_SHRINK);
    body_.pack_start(*holder, Gtk::PACK_SHRINK);
    body_.show_all();
}

platform::Future<void> showPhotoDetailSheet(Gtk::Widget& context, platform::ProviderContainer& container,
                                            std::optional<CdtCode> code, int position, int existingPhotoCount) {
    int height = 900;
    if (auto* window = dynamic_cast<Gtk::Window*>(context.get_toplevel()); window && window->get_realized())
        height = window->get_allocated_height();
    platform::ProviderContainer* c = &container;
    auto shown = platform::showBottomSheet<bool>(
        context, [c, code, position, existingPhotoCount, height](std::shared_ptr<platform::DialogHandle<bool>> handle) {
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            return Gtk::make_managed<PhotoDetailSheet>(*c, code, position, existingPhotoCount, height, [weak] {
                if (auto h = weak.lock()) h->close(true);
            });
        });
    co_await std::move(shown);
}

ImagingHint::ImagingHint(platform::ProviderContainer& container) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6) {
    set_margin_bottom(8);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_pixel_size(14);
    pack_start(*icon, Gtk::PACK_SHRINK);
    text_.set_xalign(0);
    text_.set_line_wrap(true);
    text_.get_style_context()->add_class("dim-label");
    pack_start(text_, Gtk::PACK_EXPAND_WIDGET);
    auto alive = lifetime_.token();
    sub_ = platform::listen(
        container, enhancePreviewAvailableProvider,
        [this, alive, icon](const bool*, const bool& available) {
            if (!alive) return;
            set_name(available ? "enhance-upload-hint" : "manual-phi-check-hint");
            icon->set_from_icon_name(available ? "starred-symbolic" : "security-high-symbolic", Gtk::ICON_SIZE_MENU);
            text_.set_text(available ? "Photos of monitors are cleaned and screened for burned-in names. Check them anyway."
                                     : "Check each photo for names, dates or faces. Crop to lips and teeth.");
        },
        true);
    show_all();
}

ImagingHint::~ImagingHint() {
    lifetime_.end();
    sub_.close();
}

}  // namespace quorvane
