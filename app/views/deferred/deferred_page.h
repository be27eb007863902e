#pragma once
// Pages loaded on demand: each wrapper names the code unit that holds its
// page, starts loading it when first shown, shows a loading page meanwhile,
// an error page with "Try again" when loading fails, and the real page, built
// with the arguments it carries, once the unit is there.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/async/future.h"
#include "platform/router/route.h"
#include "platform/state/provider_types.h"

namespace Gtk {
class Widget;
}

namespace quorvane {

using CodeUnitLoader = std::function<platform::Future<void>()>;
using DeferredPageBuilder = std::function<Gtk::Widget*()>;

// The loading page (a managed widget). The load starts at its first build
// and again on "Try again"; the builder runs only after a load succeeded.
Gtk::Widget* deferredPage(CodeUnitLoader load, DeferredPageBuilder builder);

// The code units loaded so far and how a unit loads. Every unit is part of
// this build, so by default a load completes at once; once loaded a unit
// stays loaded.
class CodeUnits : public std::enable_shared_from_this<CodeUnits> {
public:
    using Loader = std::function<platform::Future<void>(const std::string&)>;
    CodeUnits() = default;
    explicit CodeUnits(Loader loader) : loader_(std::move(loader)) {}
    platform::Future<void> load(const std::string& unit);
    bool loaded(const std::string& unit) const { return loaded_.count(unit) > 0; }

private:
    Loader loader_;
    std::set<std::string> loaded_;
};

// The container's code units (kept); tests override it with their loader.
extern const platform::Provider<std::shared_ptr<CodeUnits>> codeUnitsProvider;
// Those of `container`; fresh ones without a container.
std::shared_ptr<CodeUnits> codeUnitsOf(platform::ProviderContainer* container);

struct DeferredAdminDashboardPage {
    Gtk::Widget* build(std::shared_ptr<CodeUnits> units) const;
};
struct DeferredSpaceListManagementPage {
    Gtk::Widget* build(std::shared_ptr<CodeUnits> units) const;
};
struct DeferredAdminSpaceDetailPage {
    std::string spaceId;
    std::optional<std::string> tab;
    Gtk::Widget* build(std::shared_ptr<CodeUnits> units) const;
};
struct DeferredSpaceAnalyticsPage {
    Gtk::Widget* build(std::shared_ptr<CodeUnits> units) const;
};
struct DeferredUserListManagementPage {
    Gtk::Widget* build(std::shared_ptr<CodeUnits> units) const;
};
struct DeferredUserAnalyticsPage {
    Gtk::Widget* build(std::shared_ptr<CodeUnits> units) const;
};
struct DeferredAdminManagementPage {
    Gtk::Widget* build(std::shared_ptr<CodeUnits> units) const;
};
struct DeferredUserInvitationPage {
    Gtk::Widget* build(std::shared_ptr<CodeUnits> units) const;
};
struct DeferredWaitlistManagementPage {
    // The router's container; without one the page names what it would show.
    platform::ProviderContainer* container = nullptr;
    Gtk::Widget* build(std::shared_ptr<CodeUnits> units) const;
};
struct DeferredWaitlistApplicationDetailsPage {
    std::string applicationId;
    // The router's container; without one the page names what it would show.
    platform::ProviderContainer* container = nullptr;
    Gtk::Widget* build(std::shared_ptr<CodeUnits> units) const;
};
struct DeferredEmailTemplatesPage {
    // The router's container; without one the page names what it would show.
    platform::ProviderContainer* container = nullptr;
    Gtk::Widget* build(std::shared_ptr<CodeUnits> units) const;
};
struct DeferredEmailTemplateEditorPage {
    std::string templateId;
    // The router's container; without one the page names what it would show.
    platform::ProviderContainer* container = nullptr;
    Gtk::Widget* build(std::shared_ptr<CodeUnits> units) const;
};
struct DeferredMyProgressPage {
    // The router's container; without one the page names what it would show.
    platform::ProviderContainer* container = nullptr;
    Gtk::Widget* build(std::shared_ptr<CodeUnits> units) const;
};
struct DeferredCaseDetailPage {
    std::string caseId;
    bool scrollToComments = false;
    bool showFeedback = false;
    // The router's container; without one the page names what it would show.
    platform::ProviderContainer* container = nullptr;
    Gtk::Widget* build(std::shared_ptr<CodeUnits> units) const;
};
// The image-comment arguments (the comment and its author) come with the
// comments feature; until then the view names the case it belongs to.
struct DeferredImageCommentView {
    std::string caseId;
    // The route's ImageCommentViewArguments; empty for a typed-in location.
    std::any arguments;
    Gtk::Widget* build(std::shared_ptr<CodeUnits> units) const;
};
struct DeferredVeskaChatPage {
    // The main page's container; without one the page names what it would show.
    platform::ProviderContainer* container = nullptr;
    Gtk::Widget* build(std::shared_ptr<CodeUnits> units) const;
};

// The routed pages above, by the route names of the route tables, each
// loading its unit through the code units of the router's container; the
// wiring hands in the router hooks' pages. The waiting list's two pages and
// the e-mail templates' two are put on their routes by their own wiring.
using RoutedPages = std::map<std::string, platform::PageBuilder>;
void addDeferredPages(RoutedPages& pages);

}  // namespace quorvane
