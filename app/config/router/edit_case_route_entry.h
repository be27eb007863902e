#pragma once
// What the case editor's route shows: a wait while the case's photos are
// still uploading, the editor once there is a case (given by the route or
// found among the loaded posts), else one fetch of it with its loading and
// recovery screens.
#include <gtkmm/box.h>

#include <optional>
#include <string>

#include "app/config/router/main_routes.h"
#include "app/models/cases/case_model.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class EditCasePage;

class EditCaseRouteEntry : public Gtk::Box {
public:
    EditCaseRouteEntry(platform::ProviderContainer& container, std::string caseId, std::optional<CaseModel> given);
    ~EditCaseRouteEntry() override;
    std::optional<EditCaseEntryView> view() const { return view_; }
    EditCasePage* page() const { return page_; }
    void retry();

private:
    void rebuild();
    void show(EditCaseEntryView view, Gtk::Widget* content);

    platform::ProviderContainer& container_;
    std::string caseId_;
    std::optional<CaseModel> given_;
    EditCaseRouteEntryState state_;
    std::optional<EditCaseEntryView> view_;
    Gtk::Widget* content_ = nullptr;
    EditCasePage* page_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
