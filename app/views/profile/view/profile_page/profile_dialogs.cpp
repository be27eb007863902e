#include "app/views/profile/view/profile_page/profile_dialogs.h"

#include <glibmm/markup.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include "app/config/router/records/users.h"
#include "app/views/shared/images/cached_image.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/dialogs.h"

namespace quorvane {

namespace {

void showPeopleDialog(Gtk::Widget& context, std::string title, std::string emptyText, std::vector<UserModel> people) {
    platform::Router* router = platform::routerOf(context);
    platform::showDialog<bool>(
        context,
        [title, emptyText, people, router](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            return Gtk::make_managed<ProfilePeopleListDialog>(
                title, emptyText, people,
                [weak] {
                    if (auto h = weak.lock()) h->close(false);
                },
                [weak, router](const UserModel& person) {
                    if (auto h = weak.lock()) h->close(true);
                    if (!person.id || person.id->empty() || !router) return;
                    PublicProfilePageRoute route;
                    route.uid = *person.id;
                    route.push(*router).ignore();
                });
        })
        .ignore();
}

}  // namespace

ProfilePeopleListDialog::ProfilePeopleListDialog(std::string title, std::string emptyText, std::vector<UserModel> people,
                                                 std::function<void()> onClose,
                                                 std::function<void(const UserModel&)> onOpen)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("profile-people-dialog");
    set_size_request(360, -1);
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    head->set_border_width(12);
    auto* heading = Gtk::make_managed<Gtk::Label>();
    heading->set_markup("<span size='large' weight='600'>" + Glib::Markup::escape_text(title) + "</span>");
    heading->set_xalign(0);
    a11y::setRole(*heading, ATK_ROLE_HEADING);
    head->pack_start(*heading, Gtk::PACK_EXPAND_WIDGET);
    auto* close = Gtk::make_managed<MIconButton>(MIconButton::Params{.icon = "close", .tooltip = "Close", .onPressed = onClose});
    a11y::setName(*close, "Close");
    head->pack_end(*close, Gtk::PACK_SHRINK);
    pack_start(*head, Gtk::PACK_SHRINK);
    pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL), Gtk::PACK_SHRINK);
    if (people.empty()) {
        auto* empty = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
        empty->set_border_width(32);
        auto* icon = Gtk::make_managed<MIcon>("people_outline", 64);
        icon->set_opacity(0.5);
        empty->pack_start(*icon, Gtk::PACK_SHRINK);
        empty->pack_start(*Gtk::make_managed<Gtk::Label>(emptyText), Gtk::PACK_SHRINK);
        pack_start(*empty, Gtk::PACK_EXPAND_WIDGET);
        return;
    }
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(540);
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    list->set_margin_top(8);
    list->set_margin_bottom(8);
    for (const UserModel& person : people) {
        auto* row = Gtk::make_managed<Gtk::Button>();
        row->set_relief(Gtk::RELIEF_NONE);
        auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        inner->pack_start(*Gtk::make_managed<CachedImage>(memberAvatarParams(person, 24)), Gtk::PACK_SHRINK);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        texts->set_valign(Gtk::ALIGN_CENTER);
        auto* name = Gtk::make_managed<Gtk::Label>();
        name->set_markup("<span weight='500'>" + Glib::Markup::escape_text(person.displayName()) + "</span>");
        name->set_xalign(0);
        texts->pack_start(*name, Gtk::PACK_SHRINK);
        std::string accessible = person.displayName();
        if (auto position = person.shownPositionLabel()) {
            auto* sub = Gtk::make_managed<Gtk::Label>(*position);
            sub->set_xalign(0);
            sub->get_style_context()->add_class("dim-label");
            texts->pack_start(*sub, Gtk::PACK_SHRINK);
            accessible += ", " + *position;
        }
        inner->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        row->add(*inner);
        a11y::setName(*row, accessible);
        row->signal_clicked().connect([onOpen, person] { onOpen(person); });
        rows_.push_back(row);
        list->pack_start(*row, Gtk::PACK_SHRINK);
    }
    scroller->add(*list);
    pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
}

void showProfileFollowersDialog(Gtk::Widget& context, std::vector<UserModel> followers) {
    showPeopleDialog(context, "Followers", "No followers yet", std::move(followers));
}

void showProfileFollowingDialog(Gtk::Widget& context, std::vector<UserModel> following) {
    showPeopleDialog(context, "Following", "Not following anyone yet", std::move(following));
}

Gtk::Widget* profileCasesInfoContent(std::size_t published) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    column->set_name("profile-cases-info");
    auto line = [column](const std::string& markup, bool muted) {
        auto* l = Gtk::make_managed<Gtk::Label>();
        l->set_markup(markup);
        l->set_xalign(0);
        l->set_line_wrap(true);
        l->set_max_width_chars(44);
        if (muted) l->get_style_context()->add_class("dim-label");
        column->pack_start(*l, Gtk::PACK_SHRINK);
    };
    line("<span weight='600'>Published (" + std::to_string(published) + ")</span>", false);
    line("The total number of cases this user has published on Quorvane.", false);
    column->pack_start(*Gtk::make_managed<Gtk::Box>(), Gtk::PACK_SHRINK);
    column->get_children().back()->set_size_request(-1, 16);
    line("<span weight='600'>Cases Tab</span>", false);
    line("Shows only featured cases the user has chosen to showcase on their profile.", true);
    return column;
}

void showProfileCasesInfoDialog(Gtk::Widget& context, std::size_t published) {
    platform::showDialog<bool>(
        context,
        [published](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
            box->set_border_width(16);
            auto* title = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            title->pack_start(*Gtk::make_managed<MIcon>("info_outline", 22), Gtk::PACK_SHRINK);
            auto* heading = Gtk::make_managed<Gtk::Label>();
            heading->set_markup("<span size='large' weight='600'>Published vs Featured</span>");
            a11y::setRole(*heading, ATK_ROLE_HEADING);
            title->pack_start(*heading, Gtk::PACK_SHRINK);
            box->pack_start(*title, Gtk::PACK_SHRINK);
            box->pack_start(*profileCasesInfoContent(published), Gtk::PACK_SHRINK);
            auto* ok = Gtk::make_managed<MButton>(MButton::Params{.label = "Got it",
                                                                  .onPressed =
                                                                      [weak] {
                                                                          if (auto h = weak.lock()) h->close(true);
                                                                      },
                                                                  .variant = MButtonVariant::tertiary,
                                                                  .key = "profile-cases-info-ok"});
            ok->set_halign(Gtk::ALIGN_END);
            box->pack_start(*ok, Gtk::PACK_SHRINK);
            return box;
        })
        .ignore();
}

ProfilePreviewActionsMock::ProfilePreviewActionsMock() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {
    set_name("profile-preview-actions");
    auto* connect = Gtk::make_managed<MButton>(
        MButton::Params{.label = "Connect", .icon = std::string("person_add"), .key = "profile-preview-connect"});
    auto* message = Gtk::make_managed<MButton>(MButton::Params{.label = "Message",
                                                               .variant = MButtonVariant::tertiary,
                                                               .icon = std::string("chat_bubble_outline"),
                                                               .key = "profile-preview-message"});
    for (MButton* b : {connect, message}) {
        b->set_size_request(-1, 48);
        b->set_sensitive(false);
        pack_start(*b, Gtk::PACK_SHRINK);
    }
}

}  // namespace quorvane
