#include "app/views/launcher/launcher_model.h"

#include <glib.h>

#include <algorithm>
#include <utility>

#include "app/config/router/records/route_locations.h"
#include "app/providers/user/current_user_controller.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/unicode_text.h"
#include "platform/async/event_loop.h"
#include "platform/base/ascii.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/time/date_time.h"

namespace quorvane {

struct ChangeListeners::State {
    int next = 1;
    std::vector<std::pair<int, std::function<void()>>> entries;
};

ChangeListeners::ChangeListeners() : state_(std::make_shared<State>()) {}

std::function<void()> ChangeListeners::add(std::function<void()> onChange) {
    const int id = state_->next++;
    state_->entries.emplace_back(id, std::move(onChange));
    return [weak = std::weak_ptr<State>(state_), id] {
        auto s = weak.lock();
        if (!s) return;
        auto& e = s->entries;
        e.erase(std::remove_if(e.begin(), e.end(), [id](const auto& x) { return x.first == id; }), e.end());
    };
}

void ChangeListeners::notify() const {
    // A callback may add or remove others.
    auto copy = state_->entries;
    for (auto& entry : copy) entry.second();
}


const std::vector<LauncherActionInfo>& launcherActions() {
    static const std::vector<LauncherActionInfo> all{
        {LauncherAction::askVeska, 0, "veska", "Ask Veska", "Draft, summarize and share", "psychology"},
        {LauncherAction::requestFeature, 1, "request_feature", "Request a feature", "Shape what ships",
         "lightbulb_outline"},
        {LauncherAction::reportBug, 2, "report_bug", "Report a bug", "Sends a screenshot", "bug_report_outlined"},
    };
    return all;
}

const LauncherActionInfo& launcherActionInfo(LauncherAction action) {
    return launcherActions()[static_cast<std::size_t>(action)];
}

std::string launcherItemKey(LauncherAction action) {
    return "floating_launcher_action_" + launcherActionInfo(action).id;
}

namespace {

std::vector<LauncherChip> generalChips() {
    return {
        {"Root canal guidelines", "What are the latest guidelines for root canal procedures?", "menu_book_outlined"},
        {"Dental anxiety", "How should I handle a patient with dental anxiety?", "favorite_border"},
        {"Infection control", "What are the best practices for infection control?", "clean_hands_outlined"},
        {"Composite vs amalgam", "Explain the differences between composite and amalgam fillings", "compare_arrows"},
    };
}

std::vector<LauncherChip> caseChips() {
    return {
        {"Draft a referral", "Draft a referral", "mail_outline"},
        {"Summarize the findings", "Summarize the findings", "summarize_outlined"},
        {"Suggest a differential", "Suggest a differential", "account_tree_outlined"},
        {"Share to a space", "Share to a space", "ios_share"},
    };
}

}  // namespace

namespace {

bool launcherSameHandle(const std::string& a, const std::string& b) {
    gchar* la = g_utf8_strdown(a.c_str(), -1);
    gchar* lb = g_utf8_strdown(b.c_str(), -1);
    const bool same = g_strcmp0(la, lb) == 0;
    g_free(la);
    g_free(lb);
    return same;
}

}  // namespace

std::pair<std::optional<std::string>, std::optional<std::string>> launcherSelf(platform::ProviderContainer* container) {
    if (!container) return {};
    auto state = platform::read(*container, currentUserControllerProvider);
    const auto* value = state.hasError() ? nullptr : state.valueOrNull();
    if (!value || !*value) return {};
    return {(*value)->id, (*value)->handle};
}

LauncherContext launcherContextFor(const std::string& location, const std::optional<std::string>& selfId,
                                   const std::optional<std::string>& selfHandle) {
    const std::string cont = "Continue with Veska";
    if (LauncherLocations::launcherCaseId(location))
        return {"Ask Veska", cont, "Attached so Veska can summarize, draft and share it.", "Ask about this case",
                caseChips(), "This case", "folder_outlined"};
    if (LauncherLocations::launcherSpaceId(location))
        return {"Ask Veska about this space", cont,
                "Veska can catch you up on this space, share one of your cases into it, or draft a post for you.",
                "Ask about this space", generalChips(), "This space", "groups_outlined"};
    const auto uid = LauncherLocations::launcherProfileUid(location);
    const auto handle = LauncherLocations::launcherHandle(location);
    const bool own = (uid && selfId && *uid == *selfId) ||
                     (handle && selfHandle && launcherSameHandle(*handle, platform::asciiTrim(*selfHandle)));
    if ((uid || handle) && !own)
        return {"Ask Veska about this colleague", cont,
                "Veska can draft an introduction, refer one of your cases, or find the spaces you both belong to.",
                "Ask about this colleague", generalChips(), "This colleague", "person_outline"};
    return {"Ask Veska anything", cont,
            "Veska can draft, summarize and share across your cases and spaces. You approve before anything is saved.",
            "Ask Veska anything", generalChips(), std::nullopt, std::nullopt};
}

struct LauncherAssistant::Following {
    int listeners = 0;
    std::function<void()> stop;
};

LauncherAssistant::LauncherAssistant() : sessions_(veskaNoSessions()), following_(std::make_shared<Following>()) {}

void LauncherAssistant::setSessions(VeskaSessions sessions) {
    sessions_ = sessions ? std::move(sessions) : veskaNoSessions();
    listeners_.notify();
}

std::function<void()> LauncherAssistant::listen(std::function<void()> onChange) {
    auto remove = listeners_.add(std::move(onChange));
    auto following = following_;
    if (following->listeners++ == 0 && follow) following->stop = follow();
    return [remove = std::move(remove), following, done = false]() mutable {
        if (done) return;
        done = true;
        remove();
        if (--following->listeners == 0 && following->stop) std::exchange(following->stop, {})();
    };
}

void LauncherAssistant::refreshSessions() {
    if (refresh) refresh();
}

LauncherSupport LauncherSupport::defaults() {
    LauncherSupport s;
    s.captureUIEvent = [](const std::string& name) { SentryService::instance().captureUIEvent(name); };
    return s;
}

const platform::Provider<std::shared_ptr<LauncherAssistant>> launcherAssistantProvider(
    "launcherAssistantProvider", [](platform::Ref) { return std::make_shared<LauncherAssistant>(); },
    platform::Lifetime::kept);

const platform::Provider<LauncherSupport> launcherSupportProvider(
    "launcherSupportProvider", [](platform::Ref) { return LauncherSupport::defaults(); }, platform::Lifetime::kept);

platform::ProviderContainer* launcherContainerOf(Gtk::Widget& context) {
    if (platform::Router* router = platform::routerOf(context))
        if (platform::ProviderContainer* container = router->container()) return container;
    return platform::ProviderScope::of(context);
}

std::shared_ptr<LauncherAssistant> launcherAssistantOf(platform::ProviderContainer* container) {
    if (!container) return std::make_shared<LauncherAssistant>();
    return platform::read(*container, launcherAssistantProvider);
}

LauncherSupport launcherSupportOf(platform::ProviderContainer* container) {
    if (!container) return LauncherSupport::defaults();
    return platform::read(*container, launcherSupportProvider);
}

}  // namespace quorvane
