#pragma once
// The signed-in member "u-1" against a loopback API, and the window the
// profile's views are shown in: an overlay host over a snackbar host.
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/providers/organization/membership_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/views/shared/providers/membership_providers.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/visible_labels.h"

namespace quorvane::profiletest {

// Memberships read from `apiUrl`; `more` added last.
inline std::unique_ptr<platform::ProviderContainer> loopbackMemberContainer(const std::string& apiUrl,
                                                                            testing_api::FakeSession& session,
                                                                            std::vector<platform::ProviderOverride> more = {}) {
    ApiConfig config;
    config.apiBaseUrl = apiUrl;
    config.oauthClientId = "11111111-2222-3333-4444-555555555555";
    session.bearer = "member-token";
    PollEtagInterceptor::instance()->clear();
    platform::ProviderContainer::Options o;
    o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
    o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session.hooks()));
    o.overrides.push_back(currentUserIdProvider.overrideWithValue(std::optional<std::string>("u-1")));
    o.overrides.push_back(userMembershipsProvider.overrideWith(loadUserMemberships));
    o.overrides.push_back(userPracticeMembershipsProvider.overrideWith(loadUserPracticeMemberships));
    for (auto& extra : more) o.overrides.push_back(std::move(extra));
    return std::make_unique<platform::ProviderContainer>(std::move(o));
}

// `content` in `window` below its snackbar host; the host is answered.
inline platform::SnackbarHost* showInWindow(Gtk::Window& window, Gtk::Widget& content, platform::ProviderContainer& container) {
    auto* host = Gtk::make_managed<platform::OverlayHost>();
    auto* snackbars = Gtk::make_managed<platform::SnackbarHost>();
    snackbars->add(content);
    host->add(*snackbars);
    window.add(*host);
    platform::ProviderScope::attach(*host, container);
    window.show_all();
    return snackbars;
}

// The texts of the visible labels under `root`, in order.
inline std::vector<std::string> visibleLabels(Gtk::Widget* root) { return viewtest::visibleLabels(root); }

}  // namespace quorvane::profiletest
