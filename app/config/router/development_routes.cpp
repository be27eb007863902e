#include "app/config/router/development_routes.h"

#include "app/config/router/records/feature_locations.h"
#include "app/config/router/route_builders.h"
#include "app/flavors.h"

namespace quorvane {

using namespace platform;

std::vector<GoRoute> designSystemRoutes() {
    using Names = DevelopmentRouteNames;
    std::vector<GoRoute> routes{plainRoute(FeatureLocations::designSystem(), Names::designSystem, "DesignSystemGalleryPage")};
    // Widgets that wait for their page, shown in development builds only.
    if (F::appFlavor != Flavor::prod)
        routes.push_back(plainRoute(FeatureLocations::procedureDev(), Names::procedure, "ProcedureDevPage"));
    if (F::appFlavor != Flavor::prod)
        routes.push_back(plainRoute(FeatureLocations::stagingDev(), Names::staging, "StagingDevPage"));
    if (F::appFlavor != Flavor::prod)
        routes.push_back(plainRoute(FeatureLocations::casePhotosDev(), Names::casePhotos, "CasePhotosDevPage"));
    if (F::appFlavor != Flavor::prod)
        routes.push_back(plainRoute(FeatureLocations::profilePhotoDev(), Names::profilePhoto, "ProfilePhotoDevPage"));
    if (F::appFlavor != Flavor::prod) routes.push_back(plainRoute(FeatureLocations::npiDev(), Names::npi, "NpiDevPage"));
    if (F::appFlavor != Flavor::prod)
        routes.push_back(plainRoute(FeatureLocations::educationDev(), Names::education, "EducationDevPage"));
    if (F::appFlavor != Flavor::prod) routes.push_back(plainRoute(FeatureLocations::feedDev(), Names::feed, "FeedDevPage"));
    if (F::appFlavor != Flavor::prod)
        routes.push_back(plainRoute(FeatureLocations::commentsDev(), Names::comments, "CommentsDevPage"));
    if (F::appFlavor != Flavor::prod)
        routes.push_back(plainRoute(FeatureLocations::chatRoomDev(), Names::chatRoom, "ChatRoomDevPage"));
    if (F::appFlavor != Flavor::prod)
        routes.push_back(plainRoute(FeatureLocations::composerSheetsDev(), Names::composerSheets, "ComposerSheetsDevPage"));
    if (F::appFlavor != Flavor::prod)
        routes.push_back(plainRoute(FeatureLocations::spacePickersDev(), Names::spacePickers, "SpacePickersDevPage"));
    if (F::appFlavor != Flavor::prod)
        routes.push_back(plainRoute(FeatureLocations::profileFieldsDev(), Names::profileFields, "ProfileFieldsDevPage"));
    if (F::appFlavor != Flavor::prod) routes.push_back(plainRoute(FeatureLocations::postsDev(), Names::posts, "PostsDevPage"));
    return routes;
}

}  // namespace quorvane
