#pragma once
// Puts the areas that have arrived into the root's seams, as overrides of
// the root container: the pages the routers build, what the routers read of
// the session, the root's layers and hooks, the session's steps and
// services, the main page's slots, the launcher's and the me hub's dialogs,
// and what hides the launcher.
// The start-up passes them to the root container before mounting the root.
#include <memory>
#include <vector>

#include "platform/state/provider_container.h"

namespace quorvane {

struct LoginHooks;
struct RootLayerHooks;
struct RouterHooks;
struct SessionServices;
struct SessionSteps;

// The session's steps with those of the areas that have arrived (the
// purges of their caches and pending state).
std::shared_ptr<const SessionSteps> arrivedSessionSteps();
// What those areas put into the root container; the start-up adds them to
// its overrides (tests that wire the areas do the same).
std::vector<platform::ProviderOverride> arrivedAreaOverrides();
// The sign-in screens' hooks those areas fill (the password reset dialogs).
void addArrivedLoginHooks(LoginHooks& hooks);
// The session services those areas fill.
std::shared_ptr<const SessionServices> arrivedSessionServices();
// What the routers read of those areas: the signed-in member and the pages
// that have arrived.
std::shared_ptr<const RouterHooks> arrivedRouterHooks();
// The pages that have arrived, by the route names of the route tables (the
// development pages in a development build only).
void addArrivedPages(RouterHooks& hooks);
// The layers those areas put around the routed pages: the launcher's, the
// activity listener and the pledge gate.
RootLayerHooks arrivedRootLayers();

// Links in rendered text: those on the product's own web base that name a
// member, a case or people go into the app, the rest to the desktop's browser.
platform::ProviderOverride linkOpenerOverride();

}  // namespace quorvane
