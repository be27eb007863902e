// The one list of the server's areas. A new area adds its line here, after
// the areas its seed refers to.
#include "devserver/areas/account/account_api.h"
#include "devserver/areas/admin/admin_api.h"
#include "devserver/areas/admin_spaces/admin_spaces_api.h"
#include "devserver/areas/auth/auth_api.h"
#include "devserver/areas/blocks/blocks_api.h"
#include "devserver/areas/data_export/data_export_api.h"
#include "devserver/areas/calibration/calibration_api.h"
#include "devserver/areas/cbde/cbde_api.h"
#include "devserver/areas/cdt/cdt_api.h"
#include "devserver/areas/chat/chat_api.h"
#include "devserver/areas/comments/comments_api.h"
#include "devserver/areas/dental_schools/dental_schools_api.h"
#include "devserver/areas/email_templates/email_templates_api.h"
#include "devserver/areas/enhance_preview/enhance_api.h"
#include "devserver/areas/faculty/faculty_api.h"
#include "devserver/areas/product_events/events_api.h"
#include "devserver/areas/drop/drop_api.h"
#include "devserver/areas/files/files_api.h"
#include "devserver/areas/flags/flags_api.h"
#include "devserver/areas/follow/follows_api.h"
#include "devserver/areas/credentials/credentials_api.h"
#include "devserver/areas/credential_documents/credential_documents_api.h"
#include "devserver/areas/handles/handles_api.h"
#include "devserver/areas/home/home_api.h"
#include "devserver/server/health_grpc.h"
#include "devserver/areas/image_labels/image_labels_api.h"
#include "devserver/areas/jobs/job_board_api.h"
#include "devserver/areas/notifications/notifications_api.h"
#include "devserver/areas/locations/locations_api.h"
#include "devserver/areas/npi/npi_api.h"
#include "devserver/areas/onboarding/onboarding_api.h"
#include "devserver/areas/practices/practices_api.h"
#include "devserver/areas/places/places_api.h"
#include "devserver/areas/oauth/oauth_connect_api.h"
#include "devserver/areas/organizations/organizations_api.h"
#include "devserver/areas/password_reset/password_reset_api.h"
#include "devserver/areas/network/network_api.h"
#include "devserver/areas/network_map/network_map_api.h"
#include "devserver/areas/people_search/people_search_api.h"
#include "devserver/areas/digest/digest_api.h"
#include "devserver/areas/pledge/pledge_api.h"
#include "devserver/areas/photo/photos_api.h"
#include "devserver/areas/polls/polls_api.h"
#include "devserver/areas/postable/posts_api.h"
#include "devserver/areas/profile_photo/profile_photos_seed.h"
#include "devserver/areas/profile_credentials/profile_credentials_api.h"
#include "devserver/areas/realtime/realtime_api.h"
#include "devserver/areas/referrals/referrals_api.h"
#include "devserver/areas/share_links/share_links_api.h"
#include "devserver/areas/reports/reports_api.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/areas/space_requests/space_requests_api.h"
#include "devserver/areas/space_invites/space_invites_api.h"
#include "devserver/areas/invites/invites_api.h"
#include "devserver/areas/social_sign_in/social_sign_in_api.h"
#include "devserver/areas/ce_entries/ce_entries_api.h"
#include "devserver/areas/ce_offerings/ce_offerings_api.h"
#include "devserver/areas/watermarks/watermarks_api.h"
#include "devserver/areas/treatments/treatments_api.h"
#include "devserver/areas/user/user_service_grpc.h"
#include "devserver/areas/user/users_api.h"
#include "devserver/areas/waitlist/waitlist_api.h"
#include "devserver/areas/support/support_api.h"
#include "devserver/areas/analytics/analytics_api.h"
#include "devserver/areas/assistant/assistant_api.h"
#include "devserver/areas/roadmap/roadmap_api.h"
#include "devserver/areas/avatar_import/avatar_import_api.h"
#include "devserver/areas/tiles/tiles_api.h"
#include "devserver/areas/organization_locations/organization_locations_api.h"
#include "devserver/areas/schedule_patterns/schedule_patterns_api.h"
#include "devserver/areas/schedule_exceptions/schedule_exceptions_api.h"
#include "devserver/areas/schedules/schedules_api.h"
#include "devserver/areas/school_dashboards/school_dashboards_api.h"

namespace quorvane::devserver {

std::vector<AreaMaker> builtInAreas() {
    return {
        areaMaker<UsersApi>(),
        areaMaker<AuthApi>(),
        areaMaker<AccountApi>(),
        areaMaker<FollowsApi>(),
        areaMaker<BlocksApi>(),
        areaMaker<DataExportApi>(),
        areaMaker<PhotosApi>(),
        areaMaker<ProfilePhotosSeed>(),
        areaMaker<FlagsApi>(),
        areaMaker<EventsApi>(),
        areaMaker<WaitlistApi>(),
        areaMaker<EmailTemplatesApi>(),
        areaMaker<NotificationsApi>(),
        areaMaker<PeopleSearchApi>(),
        areaMaker<ReferralsApi>(),
        areaMaker<NetworkApi>(),
        areaMaker<DentalSchoolsApi>(),
        areaMaker<AdminApi>(),
        areaMaker<HealthGrpc>(),
        areaMaker<UserServiceGrpc>(),
        areaMaker<CdtApi>(),
        areaMaker<SpacesApi>(),
        areaMaker<SpaceRequestsApi>(),
        areaMaker<SpaceInvitesApi>(),
        areaMaker<CeOfferingsApi>(),
        areaMaker<WatermarksApi>(),
        areaMaker<JobBoardApi>(),
        areaMaker<NetworkMapApi>(),
        areaMaker<HandlesApi>(),
        areaMaker<OrganizationsApi>(),
        areaMaker<InvitesApi>(),
        areaMaker<SocialSignInApi>(),
        areaMaker<PostsApi>(),
        areaMaker<ShareLinksApi>(),
        areaMaker<CredentialsApi>(),
        areaMaker<CredentialDocumentsApi>(),
        areaMaker<CeEntriesApi>(),
        areaMaker<ProfileCredentialsApi>(),
        areaMaker<HomeApi>(),
        areaMaker<CommentsApi>(),
        areaMaker<PollsApi>(),
        areaMaker<ChatApi>(),
        areaMaker<ReportsApi>(),
        areaMaker<TreatmentsApi>(),
        areaMaker<PasswordResetApi>(),
        areaMaker<PledgeApi>(),
        areaMaker<DigestApi>(),
        areaMaker<OAuthConnectApi>(),
        areaMaker<ImageLabelsApi>(),
        areaMaker<SupportApi>(),
        areaMaker<AnalyticsApi>(),
        areaMaker<EnhanceApi>(),
        areaMaker<RoadmapApi>(),
        areaMaker<AvatarImportApi>(),
        areaMaker<PracticesApi>(),
        areaMaker<NpiApi>(),
        areaMaker<OnboardingApi>(),
        areaMaker<LocationsApi>(),
        areaMaker<PlacesApi>(),
        areaMaker<AssistantApi>(),
        areaMaker<CbdeCoursesApi>(),
        areaMaker<CalibrationApi>(),
        areaMaker<SchoolDashboardsApi>(),
        areaMaker<TilesApi>(),
        areaMaker<FacultyApi>(),
        areaMaker<OrganizationLocationsApi>(),
        areaMaker<SchedulePatternsApi>(),
        areaMaker<ScheduleExceptionsApi>(),
        areaMaker<SchedulesApi>(),
        areaMaker<RealtimeApi>(),
        areaMaker<DocumentsApi>(),
        areaMaker<DropInboxApi>(),
        areaMaker<AdminSpacesApi>(),
    };
}

}  // namespace quorvane::devserver
