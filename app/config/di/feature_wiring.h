#pragma once
// The seams a feature fills when it arrives, gathered so each feature wires
// itself in one file of its own (<feature>_wiring.cpp, `wire<Feature>`): its
// pages beside their routes, the root's layers, the session's steps and
// services, the main page's slots, the launcher's and the me hub's hooks,
// the sign-in screens' hooks, the space page's slots and any further overrides of the root container.
// The production wiring makes one, hands it to every feature in turn and
// puts what they filled into the root container.
#include <vector>

#include "platform/state/provider_container.h"

namespace quorvane {

struct LauncherSupport;
struct LoginHooks;
struct MainPageSlots;
struct MeHubHooks;
struct QuorvaneAppHooks;
struct RootLayerHooks;
struct RouterHooks;
struct SessionServices;
struct SessionSteps;
struct SpaceDetailSlots;

struct FeatureWiring {
    RouterHooks& router;  // the routed pages, by route name, and what the routers read
    RootLayerHooks& layers;
    SessionSteps& sessionSteps;
    SessionServices& sessionServices;
    MainPageSlots& mainPageSlots;
    LauncherSupport& launcher;
    MeHubHooks& meHub;
    LoginHooks& login;
    QuorvaneAppHooks& app;
    SpaceDetailSlots& spaceDetail;  // what a space's page shows of other features
    // Overrides of providers no seam above holds.
    std::vector<platform::ProviderOverride>& overrides;
};

// One per feature; each fills only its own seams.
void wireAuth(FeatureWiring& wiring);
void wireUsers(FeatureWiring& wiring);
void wireActivity(FeatureWiring& wiring);
void wireTransport(FeatureWiring& wiring);
void wireSupport(FeatureWiring& wiring);
void wireCases(FeatureWiring& wiring);
void wireAssistant(FeatureWiring& wiring);
void wirePhotos(FeatureWiring& wiring);
void wireLauncher(FeatureWiring& wiring);
void wireMain(FeatureWiring& wiring);
void wireDeferredPages(FeatureWiring& wiring);
void wireOnboarding(FeatureWiring& wiring);
void wireHelp(FeatureWiring& wiring);
void wireRoadmap(FeatureWiring& wiring);
void wireChat(FeatureWiring& wiring);
void wireLocations(FeatureWiring& wiring);
void wireOrganizations(FeatureWiring& wiring);
void wireDevelopmentPages(FeatureWiring& wiring);
void wireComments(FeatureWiring& wiring);
void wirePolls(FeatureWiring& wiring);
void wirePosts(FeatureWiring& wiring);
void wireFeed(FeatureWiring& wiring);
void wireArticles(FeatureWiring& wiring);
void wireSpaces(FeatureWiring& wiring);
void wireEducation(FeatureWiring& wiring);
void wireRubrics(FeatureWiring& wiring);
void wireCalibration(FeatureWiring& wiring);
void wireSchoolDashboards(FeatureWiring& wiring);
void wireProfilePickers(FeatureWiring& wiring);
void wireProfile(FeatureWiring& wiring);
void wireNotifications(FeatureWiring& wiring);
void wirePeople(FeatureWiring& wiring);
void wireImports(FeatureWiring& wiring);
void wireExport(FeatureWiring& wiring);
void wireWaitlist(FeatureWiring& wiring);
void wireEmailTemplates(FeatureWiring& wiring);
void wireSettings(FeatureWiring& wiring);
void wireAdminConsole(FeatureWiring& wiring);
void wireAdminUsers(FeatureWiring& wiring);
void wireApplicationWizard(FeatureWiring& wiring);
void wireJobs(FeatureWiring& wiring);
void wireMap(FeatureWiring& wiring);
void wireCredentials(FeatureWiring& wiring);
void wireSchedules(FeatureWiring& wiring);
void wireInvites(FeatureWiring& wiring);
void wireInviteRegistration(FeatureWiring& wiring);

}  // namespace quorvane
