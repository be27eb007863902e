#include "app/views/admin/spaces/admin_spaces_pages.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include "app/config/router/records/admin.h"
#include "app/core/errors/user_message.h"
#include "app/views/admin/admin_scope.h"
#include "app/views/spaces/controller/spaces_mutations.h"
#include "app/views/spaces/details_form/space_details_form.h"
#include "app/views/spaces/details_form/space_handle_field.h"
#include "app/views/spaces/providers/space_providers.h"
#include "app/views/spaces/share/space_feedback.h"
#include "app/views/spaces/subspaces/space_subspaces.h"
#include "app/views/spaces/widgets/space_member_sections.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/shared_screens.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

namespace {

std::string adminTabLabel(const std::string& key) {
    if (key == "details") return "Details";
    if (key == "members") return "Members";
    if (key == "subspaces") return "Subspaces";
    if (key == "about") return "About";
    if (key == "cases") return "Cases";
    if (key == "assignments") return "Assignments";
    if (key == "pending_signoffs") return "Pending sign-offs";
    if (key == "rubrics") return "Rubrics";
    if (key == "calibration") return "Calibration";
    return key;
}

PageBar* adminBar(Gtk::Widget& page, const std::string& title) {
    Gtk::Widget* self = &page;
    return Gtk::make_managed<PageBar>(title, PageBar::Leading{.icon = [] { return std::string("arrow_back"); },
                                                              .tooltip = [] { return std::string("Back"); },
                                                              .visible = [self] { return routerCanGoBack(*self); },
                                                              .onPressed = [self] { routerGoBack(*self); }});
}

}  // namespace

AdminSpaceTabSlot& adminSpaceTabSlot(const std::string& key) {
    static std::map<std::string, AdminSpaceTabSlot> slots;
    return slots[key];
}

// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------

const std::vector<std::string>& AdminSpaceDetailPage::tabKeys(const SpaceModel& space) {
    static const std::vector<std::string> plain{"details", "members", "subspaces", "about"};
    static const std::vector<std::string> course{"details", "members", "subspaces", "about", "cases", "assignments"};
    static const std::vector<std::string> school{"details",          "members", "subspaces", "about",
                                                 "pending_signoffs", "rubrics"};
    static const std::vector<std::string> schoolRoot{"details",          "members", "subspaces",  "about",
                                                     "pending_signoffs", "rubrics", "calibration"};
    if (space.subspaceKind == SubspaceKind::course) return course;
    const bool dentalSchool = space.templateId == "dental_school" || space.type == SpaceType::dentalSchool;
    if (dentalSchool) return space.parentSpaceId ? school : schoolRoot;
    return plain;
}

AdminSpaceDetailPage::AdminSpaceDetailPage(std::string spaceId, std::optional<std::string> tab,
                                           platform::ProviderContainer* container)
    : spaceId_(std::move(spaceId)), tab_(tab.value_or("details")), container_(container) {
    set_name("admin-space-detail-page");
    column_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column_->pack_start(*adminBar(*this, "Space"), Gtk::PACK_SHRINK);
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_name("admin-space-loading");
    spinner->set_size_request(32, 32);
    spinner->start();
    column_->pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
    add(*column_);
    show_all();
    adminBuildWhenScoped(*this, container_, lifetime_, [this](platform::ProviderContainer& c) { build(c); });
}

AdminSpaceDetailPage::~AdminSpaceDetailPage() { lifetime_.end(); }

void AdminSpaceDetailPage::build(platform::ProviderContainer& container) {
    container_ = &container;
    platform::ProviderBinding::watch(*this, container, spaceDetailProvider(spaceId_), [this](const auto& value) {
        if (const SpaceModel* space = value.valueOrNull()) {
            showSpace(*space);
            return;
        }
        if (value.hasError() && !space_) {
            for (Gtk::Widget* child : column_->get_children()) platform::discardChild(*column_, *child);
            column_->pack_start(*adminBar(*this, "Space"), Gtk::PACK_SHRINK);
            const std::string id = spaceId_;
            auto* error = Gtk::make_managed<ErrorScreen>(ErrorScreen::Params{
                .onRetry = [this, id] { platform::invalidate(*container_, spaceDetailProvider(id)); },
                .error = value.error()});
            column_->pack_start(*error, Gtk::PACK_EXPAND_WIDGET);
            column_->show_all();
        }
    });
    // The edit results of the details tab are this page's to report.
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container, spacesMutationsProvider, [this, alive](const auto& state) {
        if (!alive || form_ == nullptr) return;
        if (state.isLoading()) return;
        if (!wasSaving_) return;
        wasSaving_ = false;
        if (state.hasError()) {
            showSpaceSnackbar(*this, userMessageFor(state.error(), kUpdateSpaceFailedMessage), "danger");
            return;
        }
        const bool logoFailed = platform::notifier(*container_, spacesMutationsProvider)->logoUploadFailed();
        showSpaceSnackbar(*this, logoFailed ? "Space saved, but the logo could not be uploaded." : "Space updated");
    });
}

void AdminSpaceDetailPage::showSpace(const SpaceModel& space) {
    if (space_) {
        // A reload after a save: the form keeps what is typed; the handle
        // field takes a handle changed elsewhere.
        space_ = space;
        if (form_ && form_->handleField()) form_->handleField()->setSpace(space);
        return;
    }
    space_ = space;
    for (Gtk::Widget* child : column_->get_children()) platform::discardChild(*column_, *child);
    column_->pack_start(*adminBar(*this, space.name), Gtk::PACK_SHRINK);
    tabBar_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    tabBar_->set_name("admin-space-tabs");
    tabBar_->set_margin_start(16);
    tabBar_->set_margin_end(16);
    stack_ = Gtk::make_managed<Gtk::Stack>();
    const auto& keys = tabKeys(space);
    if (std::find(keys.begin(), keys.end(), tab_) == keys.end()) tab_ = "details";
    for (const std::string& key : keys) {
        auto* button = Gtk::make_managed<Gtk::Button>(adminTabLabel(key));
        button->set_name("admin-space-tab-" + key);
        button->set_relief(Gtk::RELIEF_NONE);
        if (key == "subspaces") {
            button->set_image_from_icon_name("view-list-symbolic");
            button->set_always_show_image(true);
        }
        button->signal_clicked().connect([this, key] { selectTab(key); });
        tabButtons_[key] = button;
        tabBar_->pack_start(*button, Gtk::PACK_SHRINK);
        Gtk::Widget* content = nullptr;
        if (key == "details") {
            form_ = Gtk::make_managed<SpaceDetailsFormBody>(*container_, space, true);
            auto alive = lifetime_.token();
            form_->onSubmitStarted = [this, alive] {
                if (alive) wasSaving_ = true;
            };
            content = form_;
        } else if (key == "subspaces") {
            subspaces_ = Gtk::make_managed<SpaceSubspacesBody>(*container_, space);
            content = subspaces_;
        } else if (key == "members") {
            auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
            scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
            scroll->add(*Gtk::make_managed<AdminSpaceMembersTab>(*container_, space));
            content = scroll;
        } else {
            // Filled by the features that own these tabs.
            auto* holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
            if (const AdminSpaceTabSlot& slot = adminSpaceTabSlot(key)) {
                auto alive = lifetime_.token();
                if (Gtk::Widget* tab = slot(*container_, AdminSpaceTabRequest{space, [this, alive](const std::string& k) {
                                                                                  if (alive) selectTab(k);
                                                                              }}))
                    holder->pack_start(*tab, Gtk::PACK_EXPAND_WIDGET);
            }
            content = holder;
        }
        content->set_name("admin-space-tab-body-" + key);
        stack_->add(*content, key);
    }
    column_->pack_start(*tabBar_, Gtk::PACK_SHRINK);
    column_->pack_start(*stack_, Gtk::PACK_EXPAND_WIDGET);
    fab_ = Gtk::make_managed<SpaceSubspacesFab>(*container_, space);
    add_overlay(*fab_);
    show_all();
    selectTab(tab_);
}

void AdminSpaceDetailPage::selectTab(const std::string& key) {
    tab_ = key;
    if (stack_ && stack_->get_child_by_name(key)) stack_->set_visible_child(key);
    for (auto& [k, button] : tabButtons_) {
        if (k == key) {
            styleSpaceButton(*button, "filled");
        } else {
            button->get_style_context()->remove_class("filled");
            button->get_style_context()->add_class("text-button");
        }
    }
    refreshFab();
}

void AdminSpaceDetailPage::refreshFab() {
    if (!fab_) return;
    const bool shown = tab_ == "subspaces" && space_ && !space_->allowedSubspaceKinds.empty();
    if (shown) fab_->show_all();
    else fab_->hide();
}

}  // namespace quorvane
