#pragma once
// Pages loaded on demand: each wrapper names the code unit that holds its
// page, starts loading it when first shown, shows a loading page meanwhile,
// an error page with "Try again" when loading fails, and the real page, built
// with the arguments it carries, once the unit is there.
#include <functional>
#include <optional>
#include <string>

#include "platform/async/future.h"

namespace Gtk {
class Widget;
}

namespace quorvane {

using CodeUnitLoader = std::function<platform::Future<void>()>;
using DeferredPageBuilder = std::function<Gtk::Widget*()>;

// The loading page (a managed widget). The load starts at its first build
// and again on "Try again"; the builder runs only after a load succeeded.
Gtk::Widget* deferredPage(CodeUnitLoader load, DeferredPageBuilder builder);

// Loads a code unit. Every unit is part of this build, so a load completes
// at once; once loaded a unit stays loaded.
platform::Future<void> loadCodeUnit(const std::string& unit);
bool codeUnitLoaded(const std::string& unit);
// Tests: how units load, and forgetting which are loaded.
void setCodeUnitLoaderForTest(std::function<platform::Future<void>(const std::string&)> loader);
void resetCodeUnitsForTest();

struct DeferredAdminDashboardPage {
    Gtk::Widget* build() const;
};
struct DeferredSpaceListManagementPage {
    Gtk::Widget* build() const;
};
struct DeferredAdminSpaceDetailPage {
    std::string spaceId;
    std::optional<std::string> tab;
    Gtk::Widget* build() const;
};
struct DeferredSpaceAnalyticsPage {
    Gtk::Widget* build() const;
};
struct DeferredUserListManagementPage {
    Gtk::Widget* build() const;
};
struct DeferredUserAnalyticsPage {
    Gtk::Widget* build() const;
};
struct DeferredAdminManagementPage {
    Gtk::Widget* build() const;
};
struct DeferredUserInvitationPage {
    Gtk::Widget* build() const;
};
struct DeferredWaitlistManagementPage {
    Gtk::Widget* build() const;
};
struct DeferredWaitlistApplicationDetailsPage {
    std::string applicationId;
    Gtk::Widget* build() const;
};
struct DeferredEmailTemplatesPage {
    Gtk::Widget* build() const;
};
struct DeferredEmailTemplateEditorPage {
    std::string templateId;
    Gtk::Widget* build() const;
};
struct DeferredMyProgressPage {
    Gtk::Widget* build() const;
};
struct DeferredCaseDetailPage {
    std::string caseId;
    bool scrollToComments = false;
    bool showFeedback = false;
    Gtk::Widget* build() const;
};
// The image-comment arguments (the comment and its author) come with the
// comments feature; until then the view names the case it belongs to.
struct DeferredImageCommentView {
    std::string caseId;
    Gtk::Widget* build() const;
};
struct DeferredVeskaChatPage {
    Gtk::Widget* build() const;
};

}  // namespace quorvane
