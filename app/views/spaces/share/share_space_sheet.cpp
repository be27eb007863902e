#include "app/views/spaces/share/share_space_sheet.h"

#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "app/api/endpoints.h"
#include "app/views/spaces/share/qr_code_view.h"
#include "app/views/spaces/share/space_feedback.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/shared/copy_to_clipboard.h"
#include "app/widgets/shared/share_link.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

void ensureShareSheetStyles() {
    static bool added = false;
    if (added) return;
    added = platform::addStylesAboveTheme(
        ".share-space-qr { background-color: #ffffff; }"
        ".share-space-link { padding: 12px; border-radius: 8px; background-color: alpha(@theme_selected_bg_color, 0.12); }");
}

Gtk::Button* shareSheetButton(const std::string& label, const char* icon, const char* key, bool filled) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_halign(Gtk::ALIGN_CENTER);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    row->pack_start(*image, Gtk::PACK_SHRINK);
    row->pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
    button->add(*row);
    button->set_name(key);
    button->set_size_request(-1, 48);
    button->get_style_context()->add_class(filled ? "filled" : "outlined");
    a11y::merge(*button, label);
    return button;
}

}  // namespace

std::string shareSpaceExplainer(const SpaceModel& space) {
    if (space.isPrivate) return "Only members can open this link. Share it with people you have invited.";
    const std::string handle = trimSpaceText(space.handle.value_or(""));
    const std::string subject = handle.empty() ? "this space" : "@" + handle;
    if (space.visibility == "public") return "Anyone on Quorvane with the link can find " + subject + " and join it.";
    return "Anyone on Quorvane with the link can find " + subject + ". Only members can see what is inside.";
}

ShareSpaceSheet::ShareSpaceSheet(SpaceModel space, std::function<void()> onClose)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16),
      space_(std::move(space)),
      onClose_(std::move(onClose)),
      link_(Endpoints::publicSpaceLink(space_.handle, space_.id)) {
    ensureShareSheetStyles();
    set_name("shareSpace");
    set_margin_start(20);
    set_margin_end(20);
    set_margin_top(16);
    set_margin_bottom(24);

    auto* titleRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_markup("<span size='x-large' weight='bold'>" + Glib::Markup::escape_text("Share " + space_.name) + "</span>");
    title->set_xalign(0);
    title->set_line_wrap(true);
    a11y::setRole(*title, ATK_ROLE_HEADING);
    titleRow->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    auto* close = Gtk::make_managed<Gtk::Button>();
    close->set_image_from_icon_name("window-close-symbolic");
    close->set_tooltip_text("Close");
    close->set_name("shareSpace.close");
    close->set_relief(Gtk::RELIEF_NONE);
    a11y::setName(*close, "Close");
    close->signal_clicked().connect([this] {
        if (onClose_) onClose_();
    });
    titleRow->pack_end(*close, Gtk::PACK_SHRINK);
    pack_start(*titleRow, Gtk::PACK_SHRINK);

    explainer_ = Gtk::make_managed<Gtk::Label>(shareSpaceExplainer(space_));
    explainer_->set_name("shareSpace.explainer");
    explainer_->set_xalign(0);
    explainer_->set_line_wrap(true);
    explainer_->get_style_context()->add_class("dim-label");
    pack_start(*explainer_, Gtk::PACK_SHRINK);

    linkLabel_ = Gtk::make_managed<Gtk::Label>(link_);
    linkLabel_->set_name("shareSpace.link");
    linkLabel_->set_selectable(true);
    linkLabel_->set_xalign(0);
    linkLabel_->set_line_wrap(true);
    linkLabel_->set_line_wrap_mode(Pango::WRAP_CHAR);
    linkLabel_->get_style_context()->add_class("share-space-link");
    pack_start(*linkLabel_, Gtk::PACK_SHRINK);

    auto* qrBox = Gtk::make_managed<Gtk::EventBox>();
    qrBox->set_name("shareSpace.qr");
    qrBox->set_halign(Gtk::ALIGN_CENTER);
    qrBox->get_style_context()->add_class("share-space-qr");
    qr_ = Gtk::make_managed<QrCodeView>(link_);
    qr_->set_margin_start(8);
    qr_->set_margin_end(8);
    qr_->set_margin_top(8);
    qr_->set_margin_bottom(8);
    qrBox->add(*qr_);
    a11y::merge(*qrBox, "QR code for the space link " + link_);
    a11y::setRole(*qrBox, ATK_ROLE_IMAGE);
    a11y::exclude(*qr_);
    qrBox_ = qrBox;
    pack_start(*qrBox, Gtk::PACK_SHRINK);

    auto* scan = Gtk::make_managed<Gtk::Label>("Scan with a phone camera to open the space.");
    scan->set_justify(Gtk::JUSTIFY_CENTER);
    scan->get_style_context()->add_class("dim-label");
    pack_start(*scan, Gtk::PACK_SHRINK);

    share_ = shareSheetButton("Share link", "emblem-shared-symbolic", "shareSpace.share", true);
    share_->signal_clicked().connect([this] { shareLink(); });
    pack_start(*share_, Gtk::PACK_SHRINK);
    copy_ = shareSheetButton("Copy link", "insert-link-symbolic", "shareSpace.copy", false);
    copy_->signal_clicked().connect([this] { (void)copyLink(); });
    pack_start(*copy_, Gtk::PACK_SHRINK);
    show_all();
}

ShareSpaceSheet::~ShareSpaceSheet() { lifetime_.end(); }

void ShareSpaceSheet::shareLink() {
    // The sheet's own outcome is not ours to report.
    (void)shareLinkWithFeedback(*this, link_, share_);
}

platform::Future<void> ShareSpaceSheet::copyLink() {
    auto alive = lifetime_.token();
    auto copying = copyToClipboard(*this, link_);
    const auto copied = co_await std::move(copying);
    if (!copied || !alive || get_toplevel() == nullptr || !get_toplevel()->get_visible()) co_return;
    showSpaceSnackbar(*this, kSpaceLinkCopied);
}

platform::Future<void> ShareSpaceSheet::show(Gtk::Widget& context, SpaceModel space) {
    auto shown = platform::showBottomSheet<bool>(context, [space](std::shared_ptr<platform::DialogHandle<bool>> handle) {
        std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
        auto* sheet = Gtk::make_managed<ShareSpaceSheet>(space, [weak] {
            if (auto h = weak.lock()) h->dismiss();
        });
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller->set_propagate_natural_height(true);
        scroller->add(*sheet);
        scroller->show_all();
        return static_cast<Gtk::Widget*>(scroller);
    });
    return shown.then([](std::optional<bool>) {});
}

}  // namespace quorvane
