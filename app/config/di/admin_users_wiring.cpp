#include "app/config/di/feature_wiring.h"

#include "app/config/router/records/admin.h"
#include "app/config/router/router_hooks.h"
#include "app/utils/unicode_text.h"
#include "app/views/admin/widgets/bulk_member_invite_sheet.h"
#include "app/views/admin/widgets/manual_member_invite_dialog.h"
#include "app/views/deferred/deferred_page.h"
#include "app/views/spaces/widgets/space_invite_entries.h"
#include "platform/router/route.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

BulkInviteSpace bulkInviteSpaceOf(const SpaceInviteTarget& target) {
    BulkInviteSpace space;
    space.spaceId = target.spaceId;
    space.spaceName = target.spaceName;
    space.allowedEmailDomains = target.allowedEmailDomains;
    space.isSchoolSpace = target.school;
    space.isCourseSpace = target.course;
    space.facultyDentalSchoolId = target.schoolExternalId;
    space.facultyDentalSchoolName = target.schoolName;
    for (const std::string& email : target.memberEmails) {
        std::string e = text::toLower(text::trim(email));
        if (!e.empty()) space.memberEmails.insert(std::move(e));
    }
    space.memberUserIds.insert(target.memberUserIds.begin(), target.memberUserIds.end());
    return space;
}

}  // namespace

// The platform administrators' user pages: the directory at "/admin/users"
// and the administrator list at "/admin/users/admins", each loaded on first
// use and shown behind the administrator gate, with the router's container;
// and the sheets that invite one colleague, or many people, into a space.
void wireAdminUsers(FeatureWiring& wiring) {
    using platform::RouteContext;
    using platform::RouterState;
    wiring.router.pages[UserListManagementPageRoute::kName] = [](RouteContext& ctx, const RouterState&) -> Gtk::Widget* {
        return DeferredUserListManagementPage{}.build(codeUnitsOf(ctx.hasContainer() ? &ctx.container() : nullptr));
    };
    wiring.router.pages[AdminManagementPageRoute::kName] = [](RouteContext& ctx, const RouterState&) -> Gtk::Widget* {
        return DeferredAdminManagementPage{}.build(codeUnitsOf(ctx.hasContainer() ? &ctx.container() : nullptr));
    };
    // A space's "Invite by email" and its empty state's invite action open
    // the sheet for one colleague; "Bulk invite" the sheet for many.
    SpaceInviteDialogs dialogs;
    dialogs.manual = [](Gtk::Widget& from, const SpaceInviteTarget& target) {
        platform::ProviderContainer* container = platform::ProviderScope::of(from);
        if (!container) return;
        ManualInviteInputs inputs;
        inputs.spaceId = target.spaceId;
        inputs.spaceName = target.spaceName;
        inputs.allowedEmailDomains = target.allowedEmailDomains;
        inputs.isCourseSpace = target.course;
        inputs.isSchoolSpace = target.school;
        inputs.facultyDentalSchoolId = target.schoolExternalId;
        inputs.facultyDentalSchoolName = target.schoolName;
        ManualMemberInviteDialog::show(from, *container, std::move(inputs)).ignore();
    };
    dialogs.bulk = [](Gtk::Widget& from, const SpaceInviteTarget& target) {
        platform::ProviderContainer* container = platform::ProviderScope::of(from);
        if (!container) return;
        BulkMemberInviteSheet::show(from, *container, bulkInviteSpaceOf(target)).ignore();
    };
    wiring.overrides.push_back(spaceInviteDialogsProvider.overrideWithValue(std::move(dialogs)));
}

}  // namespace quorvane
