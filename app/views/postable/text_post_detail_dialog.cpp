#include "app/views/postable/text_post_detail_dialog.h"

#include <gtkmm/eventbox.h>
#include <gtkmm/scrolledwindow.h>

#include "app/views/shared/user/owner_card.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/async/event_loop.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

const char* kTextPostDialogCss =
    ".text-post-dialog-title .m-icon { color: @primary; }\n"
    ".text-post-dialog-text { border: 1px solid @outline_variant; border-radius: 8px; }\n"
    ".text-post-dialog-info { background-color: @surface_container; border-radius: 8px; }\n"
    ".text-post-dialog-info label, .text-post-dialog-info .m-icon { color: @on_surface_variant; }\n"
    ".text-post-dialog-footer { background-color: @surface; border-radius: 0 0 12px 12px; }\n";

void ensureTextPostDialogStyles() {
    static const bool added = platform::addStylesAboveTheme(kTextPostDialogCss);
    (void)added;
}

Gtk::Widget* textPostInfoLine(const char* icon, const std::string& text, const char* name) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_name(name);
    row->pack_start(*Gtk::make_managed<MIcon>(icon, 16), Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    return row;
}

}  // namespace

std::string TextPostDetailDialog::formatTimeAgo(const platform::DateTime& then, const platform::DateTime& now) {
    using namespace std::chrono;
    const auto gap = now.difference(then);
    const std::int64_t days = duration_cast<hours>(gap).count() / 24;
    const std::int64_t hrs = duration_cast<hours>(gap).count();
    const std::int64_t mins = duration_cast<minutes>(gap).count();
    if (days > 365) return std::to_string(days / 365) + "y ago";
    if (days > 30) return std::to_string(days / 30) + "mo ago";
    if (days >= 1) return std::to_string(days) + "d ago";
    if (hrs >= 1) return std::to_string(hrs) + "h ago";
    if (mins < 1) return "Just now";
    return std::to_string(mins) + "m ago";
}

std::string TextPostDetailDialog::formatTimeAgo(const platform::DateTime& then) {
    const auto wall = platform::EventLoop::current().wallNow();
    return formatTimeAgo(then, platform::DateTime::fromWallTime(
                                   std::chrono::time_point_cast<std::chrono::microseconds>(wall), true));
}

std::string TextPostDetailDialog::lengthText(const std::string& text) {
    const glong n = text.empty() ? 0 : g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size()));
    return std::to_string(n) + " characters";
}

Gtk::Widget* TextPostDetailDialog::build(const TextPostModel& post, std::function<void()> close) {
    ensureTextPostDialogStyles();
    auto* root = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    root->set_name(kName);
    root->set_size_request(std::min(500, 500), -1);

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    header->get_style_context()->add_class("text-post-dialog-title");
    header->set_border_width(16);
    header->pack_start(*Gtk::make_managed<MIcon>("message_outlined", 22), Gtk::PACK_SHRINK);
    auto* title = Gtk::make_managed<Gtk::Label>("Text Post");
    title->set_xalign(0);
    title->get_style_context()->add_class("title");
    header->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    auto* closeIcon = Gtk::make_managed<Gtk::Button>();
    closeIcon->set_name("text-post-dialog-close-icon");
    closeIcon->set_relief(Gtk::RELIEF_NONE);
    closeIcon->add(*Gtk::make_managed<MIcon>("close", 20));
    closeIcon->set_tooltip_text("Close");
    a11y::setName(*closeIcon, "Close");
    closeIcon->signal_clicked().connect(close);
    header->pack_start(*closeIcon, Gtk::PACK_SHRINK);
    root->pack_start(*header, Gtk::PACK_SHRINK);

    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->set_propagate_natural_height(true);
    // The dialog is at most 600 high with its header and footer.
    scroll->set_max_content_height(600 - 140);
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    body->set_margin_start(16);
    body->set_margin_end(16);
    body->set_margin_bottom(16);
    OwnerCard::Params owner;
    owner.uid = post.ownerId();
    owner.allowNavigation = true;
    body->pack_start(*Gtk::make_managed<OwnerCard>(std::move(owner)), Gtk::PACK_SHRINK);

    const std::string& text = post.content();
    auto* textBox = Gtk::make_managed<Gtk::EventBox>();
    textBox->get_style_context()->add_class("text-post-dialog-text");
    // An event box takes no CSS padding: the border width is its padding.
    textBox->set_border_width(12);
    auto* textLabel = Gtk::make_managed<Gtk::Label>(text.empty() ? std::string("No content") : text);
    textLabel->set_name("text-post-dialog-content");
    textLabel->set_xalign(0);
    textLabel->set_line_wrap(true);
    textLabel->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    textLabel->set_max_width_chars(60);
    textLabel->set_selectable(true);
    textBox->add(*textLabel);
    body->pack_start(*textBox, Gtk::PACK_SHRINK);

    auto* infoBox = Gtk::make_managed<Gtk::EventBox>();
    infoBox->get_style_context()->add_class("text-post-dialog-info");
    infoBox->set_border_width(12);
    auto* info = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    info->pack_start(*textPostInfoLine("schedule", "Posted " + formatTimeAgo(post.createdAt()), "text-post-dialog-posted"),
                     Gtk::PACK_SHRINK);
    if (const auto& edited = post.fields().editedAt)
        info->pack_start(*textPostInfoLine("edit", "Edited " + formatTimeAgo(*edited), "text-post-dialog-edited"),
                         Gtk::PACK_SHRINK);
    info->pack_start(*textPostInfoLine("text_fields", lengthText(text), "text-post-dialog-length"), Gtk::PACK_SHRINK);
    infoBox->add(*info);
    body->pack_start(*infoBox, Gtk::PACK_SHRINK);
    scroll->add(*body);
    root->pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);

    auto* footer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    footer->get_style_context()->add_class("text-post-dialog-footer");
    footer->set_border_width(16);
    auto* closeButton = Gtk::make_managed<Gtk::Button>("Close");
    closeButton->set_name("text-post-dialog-close");
    closeButton->set_relief(Gtk::RELIEF_NONE);
    closeButton->signal_clicked().connect(close);
    footer->pack_end(*closeButton, Gtk::PACK_SHRINK);
    root->pack_start(*footer, Gtk::PACK_SHRINK);
    root->show_all();
    return root;
}

platform::Future<void> TextPostDetailDialog::show(Gtk::Widget& context, const TextPostModel& post) {
    platform::DialogBuilder<bool> build = [post](std::shared_ptr<platform::DialogHandle<bool>> handle) {
        std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
        return TextPostDetailDialog::build(post, [weak] {
            if (auto h = weak.lock()) h->close(true);
        });
    };
    auto showing = platform::showDialog<bool>(context, std::move(build));
    return showing.then([](const std::optional<bool>&) {});
}

}  // namespace quorvane
