// The one list of the server's areas. A new area adds its line here, after
// the areas its seed refers to.
#include "devserver/account_api.h"
#include "devserver/admin_api.h"
#include "devserver/auth_api.h"
#include "devserver/cdt_api.h"
#include "devserver/comments_api.h"
#include "devserver/dental_schools_api.h"
#include "devserver/enhance_api.h"
#include "devserver/events_api.h"
#include "devserver/flags_api.h"
#include "devserver/follows_api.h"
#include "devserver/health_grpc.h"
#include "devserver/image_labels_api.h"
#include "devserver/notifications_api.h"
#include "devserver/npi_api.h"
#include "devserver/oauth_connect_api.h"
#include "devserver/password_reset_api.h"
#include "devserver/people_search_api.h"
#include "devserver/pledge_api.h"
#include "devserver/photos_api.h"
#include "devserver/posts_api.h"
#include "devserver/profile_photos_seed.h"
#include "devserver/spaces_api.h"
#include "devserver/treatments_api.h"
#include "devserver/user_service_grpc.h"
#include "devserver/users_api.h"
#include "devserver/waitlist_api.h"
#include "devserver/support_api.h"
#include "devserver/analytics_api.h"
#include "devserver/roadmap_api.h"
#include "devserver/avatar_import_api.h"

namespace quorvane::devserver {

std::vector<AreaMaker> builtInAreas() {
    return {
        areaMaker<UsersApi>(),
        areaMaker<AuthApi>(),
        areaMaker<AccountApi>(),
        areaMaker<FollowsApi>(),
        areaMaker<PhotosApi>(),
        areaMaker<ProfilePhotosSeed>(),
        areaMaker<FlagsApi>(),
        areaMaker<EventsApi>(),
        areaMaker<WaitlistApi>(),
        areaMaker<NotificationsApi>(),
        areaMaker<PeopleSearchApi>(),
        areaMaker<DentalSchoolsApi>(),
        areaMaker<AdminApi>(),
        areaMaker<HealthGrpc>(),
        areaMaker<UserServiceGrpc>(),
        areaMaker<CdtApi>(),
        areaMaker<SpacesApi>(),
        areaMaker<PostsApi>(),
        areaMaker<CommentsApi>(),
        areaMaker<TreatmentsApi>(),
        areaMaker<PasswordResetApi>(),
        areaMaker<PledgeApi>(),
        areaMaker<OAuthConnectApi>(),
        areaMaker<ImageLabelsApi>(),
        areaMaker<SupportApi>(),
        areaMaker<AnalyticsApi>(),
        areaMaker<EnhanceApi>(),
        areaMaker<RoadmapApi>(),
        areaMaker<AvatarImportApi>(),
        areaMaker<NpiApi>(),
    };
}

}  // namespace quorvane::devserver
