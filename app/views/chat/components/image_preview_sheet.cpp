#include "app/views/chat/components/image_preview_sheet.h"

#include <gdkmm/pixbufloader.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include "app/widgets/quorvane/accessibility.h"
#include "platform/async/best_effort.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/frame_callbacks.h"

namespace quorvane {

namespace {

Glib::RefPtr<Gdk::Pixbuf> previewPixbuf(const PickedFile& file, int maxWidth, int maxHeight) {
    try {
        const std::vector<std::uint8_t> bytes = file.readBytes();
        auto loader = Gdk::PixbufLoader::create();
        loader->write(bytes.data(), bytes.size());
        loader->close();
        auto pixbuf = loader->get_pixbuf();
        if (!pixbuf) return {};
        pixbuf = pixbuf->apply_embedded_orientation();
        const double scale = std::min({1.0, static_cast<double>(maxWidth) / pixbuf->get_width(),
                                       static_cast<double>(maxHeight) / pixbuf->get_height()});
        if (scale >= 1.0) return pixbuf;
        return pixbuf->scale_simple(std::max(1, static_cast<int>(pixbuf->get_width() * scale)),
                                    std::max(1, static_cast<int>(pixbuf->get_height() * scale)), Gdk::INTERP_BILINEAR);
    } catch (const std::exception&) {
        return {};
    } catch (const Glib::Error&) {
        return {};
    }
}

Gtk::Button* previewRoundButton(const char* icon, const char* name, const char* label) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_name(name);
    b->get_style_context()->add_class("circular");
    b->get_style_context()->add_class("image-preview-button");
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    b->add(*image);
    a11y::setName(*b, label);
    b->set_tooltip_text(label);
    return b;
}

}  // namespace

ImagePreviewSheet::ImagePreviewSheet(Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), params_(std::move(params)) {
    set_name("image-preview-sheet");
    get_style_context()->add_class("image-preview-panel");
    const int maxHeight = static_cast<int>(params_.screenHeight * 0.9);
    set_size_request(560, std::min(maxHeight, 520));
    chipText_ = params_.chatName.empty() ? "Chat" : params_.chatName;
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_name("image-preview-image");
    auto pixbuf = previewPixbuf(params_.image, 540, std::max(120, std::min(maxHeight, 520) - 90));
    decoded_ = static_cast<bool>(pixbuf);
    if (pixbuf) {
        image->set(pixbuf);
        a11y::setName(*image, "Picked image");
    } else {
        image->set_from_icon_name("image-missing-symbolic", Gtk::ICON_SIZE_DIALOG);
        a11y::setName(*image, "The image could not be shown");
    }
    image->set_halign(Gtk::ALIGN_CENTER);
    image->set_valign(Gtk::ALIGN_CENTER);
    overlay->add(*image);
    auto* chip = Gtk::make_managed<Gtk::Label>(chipText_);
    chip->set_name("image-preview-chip");
    chip->get_style_context()->add_class("image-preview-chip");
    chip->set_halign(Gtk::ALIGN_START);
    chip->set_valign(Gtk::ALIGN_START);
    chip->set_margin_start(12);
    chip->set_margin_top(12);
    overlay->add_overlay(*chip);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    row->set_homogeneous(true);
    row->set_valign(Gtk::ALIGN_END);
    row->set_margin_bottom(16);
    auto* close = previewRoundButton("window-close-symbolic", "image-preview-close", "Close");
    close->set_halign(Gtk::ALIGN_CENTER);
    close->signal_clicked().connect([this] {
        if (params_.onClose) params_.onClose(false);
    });
    row->pack_start(*close, Gtk::PACK_EXPAND_WIDGET);
    const bool sending = static_cast<bool>(params_.onSend);
    auto* confirm = previewRoundButton(sending ? "mail-send-symbolic" : "object-select-symbolic",
                                       "image-preview-confirm", sending ? "Send" : "Use this image");
    confirm->set_halign(Gtk::ALIGN_CENTER);
    confirm->signal_clicked().connect([this, sending] {
        auto image = params_.image;
        auto edited = params_.onImageEdited;
        auto send = params_.onSend;
        auto close = params_.onClose;
        if (close) close(true);
        if (!sending) {
            if (edited) edited(image);
            return;
        }
        platform::addPostFrameCallback([send] { platform::bestEffort("image preview send", send); });
    });
    row->pack_start(*confirm, Gtk::PACK_EXPAND_WIDGET);
    overlay->add_overlay(*row);
    pack_start(*overlay, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

platform::Future<bool> showImagePreview(Gtk::Widget& context, PickedFile image, std::string chatName,
                                        std::function<void(PickedFile)> onImageEdited, std::function<void()> onSend) {
    int screenHeight = 900;
    if (auto* top = context.get_toplevel(); top && top->get_is_toplevel()) screenHeight = top->get_allocated_height();
    auto shown = platform::showBottomSheet<bool>(
        context, [image, chatName, onImageEdited, onSend, screenHeight](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            ImagePreviewSheet::Params p;
            p.image = image;
            p.chatName = chatName;
            p.screenHeight = screenHeight;
            p.onSend = onSend;
            p.onImageEdited = [onImageEdited](PickedFile f) {
                if (onImageEdited) onImageEdited(std::move(f));
            };
            p.onClose = [weak](bool confirmed) {
                if (auto h = weak.lock()) h->close(confirmed);
            };
            try {
                auto* sheet = Gtk::make_managed<ImagePreviewSheet>(p);
                return sheet;
            } catch (...) {
                auto* panel = Gtk::make_managed<Gtk::Box>();
                panel->get_style_context()->add_class("image-preview-panel");
                auto* text = Gtk::make_managed<Gtk::Label>("Error loading image editor");
                text->set_name("image-preview-error");
                panel->set_center_widget(*text);
                panel->set_size_request(560, 320);
                panel->show_all();
                return panel;
            }
        });
    return shown.then([](std::optional<bool> v) { return v.value_or(false); });
}

}  // namespace quorvane
