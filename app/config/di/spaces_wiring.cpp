#include "app/config/di/feature_wiring.h"

#include "app/config/router/records/development.h"
#include "app/config/router/records/spaces.h"
#include "app/config/router/route_builders.h"
#include "app/config/router/router_hooks.h"
#include "app/flavors.h"
#include "app/views/main/main_page.h"
#include "app/views/cases/detail/case_sharing.h"
#include "app/views/jobs/widgets/jobs_entry_points.h"
#include "app/views/organization/widgets/org_address_public_tile.h"
#include "app/views/spaces/ce_offerings/ce_offering_detail_page.h"
#include "app/views/spaces/ce_offerings/ce_offering_form_page.h"
#include "app/views/spaces/ce_offerings/ce_offerings_entry_card.h"
#include "app/views/spaces/ce_offerings/ce_offerings_page.h"
#include "app/views/spaces/detail/space_detail_slots.h"
#include "app/views/spaces/detail/space_detail_view.h"
#include "app/views/spaces/details_form/space_details_form.h"
#include "app/views/spaces/portfolio/student_portfolio.h"
#include "app/views/spaces/views/spaces_dev_page.h"
#include "app/views/spaces/views/spaces_page.h"
#include "app/views/spaces/widgets/simple_member_list.h"
#include "app/views/spaces/widgets/space_invite_entries.h"
#include "app/views/spaces/widgets/space_member_sections.h"
#include "app/views/spaces/widgets/space_pickers.h"
#include "app/views/spaces/widgets/space_watermark_approval_tile.h"
#include "platform/router/route.h"

namespace quorvane {

// The spaces tab of the main page, the create-space page and a space's page
// and feed page on their routes (the console's space pages come with the
// deferred pages), and the flat space
// picker in a case's sharing sheet; until the create-case page hosts them,
// a development page shows the share field and the grouped picker.
void wireSpaces(FeatureWiring& wiring) {
    using platform::RouteContext;
    using platform::RouterState;
    wiring.mainPageSlots.spacesTabPage = [](platform::ProviderContainer*) -> Gtk::Widget* {
        return Gtk::make_managed<SpacesPage>();
    };
    wiring.overrides.push_back(sharingSpacePickerProvider.overrideWithValue(
        SharingSpacePicker([](platform::ProviderContainer&, SharingSpacePickerRequest request) -> Gtk::Widget* {
            SpacePicker::Params params;
            params.initialSelection = std::move(request.initial);
            params.canSelect = [](const SpaceModel& s) { return s.currentUserRole.has_value(); };
            params.onChanged = [changed = std::move(request.onChanged)](std::vector<std::string> ids) {
                if (changed) changed(std::set<std::string>(ids.begin(), ids.end()));
            };
            return Gtk::make_managed<SpacePicker>(std::move(params));
        })));
    // The space page's members tab.
    SpaceDetailSlots& slots = wiring.spaceDetail;
    slots.jobsEntry = [](platform::ProviderContainer& c, const SpaceModel& space) -> Gtk::Widget* {
        return Gtk::make_managed<JobsSpaceEntryCard>(c, space);
    };
    slots.bulkInviteEntry = [](platform::ProviderContainer& c, const SpaceModel& space) -> Gtk::Widget* {
        return Gtk::make_managed<SpaceBulkInviteEntry>(c, space);
    };
    slots.welcome = [](platform::ProviderContainer& c, const SpaceWelcomeRequest& r) -> Gtk::Widget* {
        SpaceWelcomeParams p;
        p.spaceId = r.spaceId;
        p.spaceName = r.spaceName;
        p.isDentalSchool = r.school;
        p.isCourse = r.course;
        p.allowedEmailDomains = r.allowedEmailDomains;
        p.schoolExternalId = r.schoolExternalId;
        p.schoolName = r.organizationName;
        p.onSayHello = r.compose;
        return Gtk::make_managed<SpaceWelcomeEmptyState>(c, std::move(p));
    };
    slots.ceOfferingsEntry = [](platform::ProviderContainer& c, const SpaceModel& space) -> Gtk::Widget* {
        return Gtk::make_managed<CeOfferingsEntryCard>(c, space);
    };
    slots.joinRequests = [](platform::ProviderContainer& c, const SpaceModel& space) -> Gtk::Widget* {
        return Gtk::make_managed<JoinRequestsSection>(c, space.id);
    };
    slots.adminManagement = [](platform::ProviderContainer& c, const SpaceModel& space) -> Gtk::Widget* {
        return Gtk::make_managed<AdminManagementSection>(c, space.id, space.members);
    };
    slots.watermarkApproval = [](platform::ProviderContainer& c, const SpaceModel& space) -> Gtk::Widget* {
        return Gtk::make_managed<SpaceWatermarkApprovalTile>(c, space.id);
    };
    // An organization's space: its owners and admins show or hide its address.
    slots.orgAddressPublic = [](platform::ProviderContainer& c, const SpaceModel& space) -> Gtk::Widget* {
        if (!space.ownerOrganizationId || space.ownerOrganizationId->empty()) return nullptr;
        return Gtk::make_managed<OrgAddressPublicTile>(c, *space.ownerOrganizationId);
    };
    slots.memberList = [](platform::ProviderContainer& c, const SpaceMemberListRequest& r) -> Gtk::Widget* {
        return Gtk::make_managed<SpaceMembersSection>(c, r.space, r.manage, r.viewerId, r.organizationOwned);
    };
    slots.studentList = [](platform::ProviderContainer& c, const SpaceStudentListRequest& r) -> Gtk::Widget* {
        return Gtk::make_managed<StudentListTab>(c, r.space.id, r.space.members, r.invite);
    };
    // A student's portfolio in a course, from the students tab.
    wiring.router.pages[StudentPortfolioPageRoute::kName] = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        const StudentPortfolioPageRoute route = StudentPortfolioPageRoute::fromState(s);
        return Gtk::make_managed<StudentPortfolioPage>(ctx.container(), route.spaceId, route.studentId);
    };
    wiring.router.pages[CreateSpacePageRoute::kName] = [](RouteContext& ctx, const RouterState&) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<CreateSpacePage>(ctx.container());
    };
    // A space's page and its feed page, by the space's id.
    wiring.router.pages[SpaceDetailPageRoute::kName] = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<SpaceDetailView>(ctx.container(), SpaceDetailPageRoute::fromState(s).spaceId);
    };
    wiring.router.pages[SpacePostFeedPageRoute::kName] = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<SpacePostFeed>(ctx.container(), SpacePostFeedPageRoute::fromState(s).spaceId);
    };
    // A space's CE offerings: the list, the new-offering form and one offering.
    wiring.router.pages["space-ce-offerings"] = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<CeOfferingsPage>(ctx.container(), routeParam(s, "spaceId"));
    };
    wiring.router.pages["space-ce-offering-new"] = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<CeOfferingFormPage>(ctx.container(), routeParam(s, "spaceId"));
    };
    wiring.router.pages["space-ce-offering"] = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<CeOfferingDetailPage>(ctx.container(), routeParam(s, "spaceId"),
                                                       routeParam(s, "offeringId"));
    };
    if (F::appFlavor == Flavor::prod) return;
    wiring.router.pages[DevelopmentRouteNames::spacePickers] = [](RouteContext&, const RouterState&) -> Gtk::Widget* {
        return Gtk::make_managed<SpacePickersDevPage>();
    };
}

}  // namespace quorvane
