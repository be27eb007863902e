#pragma once
// Where a link in rendered text goes: refused (its scheme is not one we
// open), into the app (a member, case or people link on our own web base),
// or out to the browser. No GTK here, so logic and tests stay headless.
#include <functional>
#include <string>

#include "platform/router/route_requests.h"
#include "platform/state/provider_types.h"

namespace platform {

enum class LinkDestination { refused, inApp, browser };

// True for an absolute http or https address with a host, and for a mailto:
// address with a recipient. Everything else (javascript:, file:, relative
// links, custom handlers) stays plain text.
bool isOpenableLink(const std::string& url);

// `webBase` is the product's own web origin ("https://host[:port]"); empty
// means no link is taken into the app.
LinkDestination linkDestination(const std::string& url, const std::string& webBase);

// The location handed to the router for an in-app link: path, query and
// fragment of the address, encoding kept.
RouteRequest inAppRequest(const std::string& url);

struct LinkOpener {
    std::string webBase;
    // Hands the address to the desktop; must not block.
    std::function<void(const std::string& url)> openInBrowser;
    // Answers true when the app took the location.
    std::function<bool(const RouteRequest& request)> openInApp;

    // Refused links do nothing; an in-app link no observer takes opens in the
    // browser, so a link never goes dead. Answers what was done.
    LinkDestination open(const std::string& url) const;
};

// The desktop's default handler, no web base, the platform's route requests.
// The app overrides it with its web base and its launcher.
LinkOpener defaultLinkOpener();

extern const Provider<LinkOpener> linkOpenerProvider;

}  // namespace platform
