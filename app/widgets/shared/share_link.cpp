#include "app/widgets/shared/share_link.h"

#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "app/widgets/shared/copy_to_clipboard.h"
#include "app/widgets/shared/share_origin.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_overlays.h"
#include "platform/async/best_effort.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/share_service.h"
#include "platform/ui/widget_watch.h"

namespace quorvane {

namespace {

class ShareServiceLinkSharer final : public LinkSharer {
public:
    explicit ShareServiceLinkSharer(std::shared_ptr<platform::ShareService> service) : service_(std::move(service)) {}
    platform::Future<void> share(Gtk::Widget& context, const std::string& link,
                                 const platform::ShareOrigin& origin) override {
        platform::ShareItem item;
        item.link = link;
        return service_->share(context, std::move(item), origin).then([](platform::ShareResult) {});
    }

private:
    std::shared_ptr<platform::ShareService> service_;
};

}  // namespace

std::shared_ptr<LinkSharer> shareServiceLinkSharer(std::shared_ptr<platform::ShareService> service) {
    return std::make_shared<ShareServiceLinkSharer>(std::move(service));
}

const platform::Provider<std::shared_ptr<LinkSharer>> linkSharerProvider(
    "linkSharerProvider",
    [](platform::Ref) { return shareServiceLinkSharer(std::make_shared<platform::ShareService>()); },
    platform::Lifetime::kept);

namespace {

// _ManualCopyLink: the link as selectable text and a "Done" button.
class ManualCopyLink : public Gtk::Box {
public:
    ManualCopyLink(const std::string& link, std::function<void()> onDone)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16) {
        get_style_context()->add_class("manual-copy-link");
        auto* hint = Gtk::make_managed<Gtk::Label>("Your browser didn't let us copy it. Select the link to copy it.");
        hint->set_line_wrap(true);
        hint->set_xalign(0);
        hint->get_style_context()->add_class("hint");
        pack_start(*hint, Gtk::PACK_SHRINK);

        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        box->get_style_context()->add_class("link-box");
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name("insert-link-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
        icon->set_pixel_size(20);
        box->pack_start(*icon, Gtk::PACK_SHRINK);
        auto* text = Gtk::make_managed<Gtk::Label>(link);
        text->set_name("share-link-text");
        text->set_selectable(true);
        text->set_line_wrap(true);
        text->set_line_wrap_mode(Pango::WRAP_CHAR);
        text->set_xalign(0);
        box->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        pack_start(*box, Gtk::PACK_SHRINK);

        auto* done = Gtk::make_managed<MButton>(MButton::Params{.label = "Done",
                                                                .onPressed = std::move(onDone),
                                                                .variant = MButtonVariant::secondary,
                                                                .expand = true,
                                                                .key = "share-link-done"});
        pack_start(*done, Gtk::PACK_SHRINK);
    }
};

std::shared_ptr<LinkSharer> sharerFor(Gtk::Widget& context) {
    if (platform::ProviderContainer* container = platform::ProviderScope::of(context))
        if (auto sharer = platform::read(*container, linkSharerProvider)) return sharer;
    return shareServiceLinkSharer(std::make_shared<platform::ShareService>());
}

}  // namespace

Gtk::Widget* makeManualCopyLink(const std::string& link, std::function<void()> onDone) {
    return Gtk::make_managed<ManualCopyLink>(link, std::move(onDone));
}

platform::Future<void> shareLinkWithFeedback(Gtk::Widget& context, std::string link, Gtk::Widget* anchor) {
    platform::WidgetWatch watch(context);
    const platform::ShareOrigin origin = shareOriginFor(anchor ? *anchor : context);
    bool shareFailed = false;
    try {
        std::shared_ptr<LinkSharer> sharer = sharerFor(context);
        auto pendingShare = sharer->share(context, link, origin);
        co_await std::move(pendingShare);
    } catch (...) {
        shareFailed = true;
    }
    if (!shareFailed || !watch.mounted()) co_return;

    auto pendingCopy = copyToClipboard(*watch.get(), link, false);
    const bool copied = co_await std::move(pendingCopy);
    if (!watch.mounted()) co_return;
    if (copied) {
        showMToast(*watch.get(), "Link copied", MToastTone::success);
        co_return;
    }
    try {
        auto pendingSheet = showMSheet(
            *watch.get(),
            [link](MSheetHandle& handle) { return makeManualCopyLink(link, [&handle] { handle.dismiss(); }); },
            "Share link");
        co_await std::move(pendingSheet);
    } catch (...) {
        // No overlay host left to show the sheet on; nothing more to offer.
        platform::noteIgnoredFailure("manual copy sheet", std::current_exception());
    }
}

}  // namespace quorvane
