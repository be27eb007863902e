#pragma once
// The locations of the plain named pages the navigation links to, and the
// seam through which the page shell wraps the pages outside the main page
// (pageShellWrapperProvider).
#include <functional>
#include <string>

#include "platform/state/provider_types.h"

namespace Gtk {
class Widget;
}

namespace platform {
class RouteContext;
}

namespace quorvane {

struct FeatureLocations {
    static std::string credentials() { return "/settings/credentials"; }
    static std::string grading() { return "/grading"; }
    static std::string calibration() { return "/calibration"; }
    static std::string jobs() { return "/jobs"; }
    static std::string files() { return "/files"; }
    static std::string designSystem() { return "/design-system"; }
    // The procedure widgets' development page (development builds only).
    static std::string procedureDev() { return "/dev/procedure"; }
    // The photo staging development page (development builds only).
    static std::string stagingDev() { return "/dev/staging"; }
    // A seeded case's stored photos (development builds only).
    static std::string casePhotosDev() { return "/dev/case-photos"; }
    // The profile photo pickers' development page (development builds only).
    static std::string profilePhotoDev() { return "/dev/profile-photo"; }
    // The NPI views' and member pills' development page (development builds only).
    static std::string npiDev() { return "/dev/npi"; }
    static std::string educationDev() { return "/dev/education"; }
    // The feeds' development page (development builds only).
    static std::string feedDev() { return "/dev/feed"; }
    // The comments section's development page (development builds only).
    static std::string commentsDev() { return "/dev/comments"; }
    // One chat room's development page (development builds only).
    static std::string chatRoomDev() { return "/dev/chat-room"; }
    static std::string composerSheetsDev() { return "/dev/composer-sheets"; }
    // The post tiles and the composer's three modes (development builds only).
    static std::string postsDev() { return "/dev/posts"; }
    // The space share field and pickers until the case screens host them.
    static std::string spacePickersDev() { return "/dev/space-pickers"; }
    // The shared profile pickers and fields until the profile screens host them.
    static std::string profileFieldsDev() { return "/dev/profile-fields"; }
    static std::string help() { return "/help"; }
    static std::string roadmap() { return "/roadmap"; }
    // Where a pending authorize request of another application is consented to.
    static std::string oauthConsent() { return "/connect-app"; }
};

// How a page outside the main page keeps the member's navigation at hand:
// the page, where it sits on the phone bar ("" for nowhere), whether it
// shows its navigation only on wide windows, and the location its rail
// entry has ("" for none). The production wiring puts the page shell in;
// without one the page goes bare.
struct PageShellOptions {
    bool wideOnly = false;
    std::string phoneDestination;
    std::string location;
};
using PageShellWrapper = std::function<Gtk::Widget*(Gtk::Widget* page, const PageShellOptions& options)>;
// Kept; none unless overridden at the root.
extern const platform::Provider<PageShellWrapper> pageShellWrapperProvider;
// `page` in the shell of the route's container, or bare.
Gtk::Widget* inPageShell(platform::RouteContext& ctx, Gtk::Widget* page, const PageShellOptions& options);

}  // namespace quorvane
