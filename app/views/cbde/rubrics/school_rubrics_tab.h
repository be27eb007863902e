#pragma once
// The "Rubrics" tab of a dental school's administration page: the school's
// own rubrics beside the Quorvane defaults, for the school's rubric
// administrators. A default is customised into an editable school copy, a
// school rubric opened in the rubric editor or retired, so grading falls
// back to the default. Everything lives on the server; the tab holds only
// its providers' values.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/models/cbde/cbde_records.h"
#include "app/models/cbde/rubric_template.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace quorvane {

// A category id, "/" and the kind's wire text: a school has one rubric per slot.
std::string rubricSlotKey(const std::string& procedureCategoryId, CbdeTemplateKind kind);
// The tile's second line: category, its CODA domain, the EPA, the kind, the
// version and the number of questions, joined by " · ".
std::string rubricTileSubtitle(const CaseReviewTemplate& rubric, const std::vector<ProcedureCategoryModel>& categories,
                               const EpaFramework& framework);

// What the customise dialog answers.
struct RubricCloneChoice {
    std::string name;  // trimmed
    std::string procedureCategoryId;
};
platform::Future<std::optional<RubricCloneChoice>> showRubricCloneDialog(
    Gtk::Widget& context, CaseReviewTemplate source, std::vector<ProcedureCategoryModel> categories,
    std::set<std::string> takenSlots);

class SchoolRubricsTab : public Gtk::Box {
public:
    // Opens the rubric editor on a template and answers the published
    // version, or none when it closed without publishing.
    using OpenEditor =
        std::function<platform::Future<std::optional<CaseReviewTemplate>>(Gtk::Widget&, CaseReviewTemplate)>;
    // The editor the tab opens; while it is empty, rubrics cannot be edited.
    static OpenEditor& editorSlot();

    SchoolRubricsTab(platform::ProviderContainer& container, std::string schoolSpaceId);
    ~SchoolRubricsTab() override;

    platform::Future<void> customize(CaseReviewTemplate source);
    platform::Future<void> retire(CaseReviewTemplate rubric);
    platform::Future<void> edit(CaseReviewTemplate rubric);
    // Both lists, the defaults and every key of the grading template families.
    void refresh();

    // What is shown: "loading", "access-error", "locked", "lists-loading",
    // "lists-error" or "lists".
    const std::string& shown() const { return shown_; }
    // The tiles on screen, school rubrics and defaults, in list order.
    const std::vector<Gtk::Widget*>& schoolTiles() const { return schoolTiles_; }
    const std::vector<Gtk::Widget*>& defaultTiles() const { return defaultTiles_; }

private:
    void watchAccess();
    void render();
    void renderLists(const std::string& organizationId);
    Gtk::Widget* tile(const CaseReviewTemplate& rubric, const std::vector<ProcedureCategoryModel>& categories,
                      const EpaFramework& framework, Gtk::Widget* trailing, bool tappable);
    void scheduleRender();

    platform::ProviderContainer& container_;
    std::string spaceId_;
    std::optional<std::string> organizationId_;
    std::string shown_;
    std::vector<Gtk::Widget*> schoolTiles_;
    std::vector<Gtk::Widget*> defaultTiles_;
    std::vector<platform::ProviderSubscription> watches_;
    std::optional<std::string> watchedOrganization_;
    bool renderQueued_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
