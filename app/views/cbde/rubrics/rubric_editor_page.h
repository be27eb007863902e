#pragma once
// The page on which a school's rubric administrator edits one rubric and
// publishes it as the template's next version. The rubric is held as a
// RubricDraft; the editor's inputs are made once per question and kept while
// questions move, and the preview is rebuilt when the edits pause.
#include <gtkmm/box.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/models/cbde/cbde_records.h"
#include "app/models/cbde/rubric_template.h"
#include "app/views/cbde/rubrics/rubric_draft.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/event_loop.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_types.h"

namespace Gtk {
class Button;
class ComboBoxText;
class Entry;
class Image;
class Label;
class Spinner;
class Stack;
}  // namespace Gtk

namespace platform {
class ReorderableItems;
}  // namespace platform

namespace quorvane {

class RubricEpaDropdown;

// The label of an answer type in the editor's menus and card subtitles.
std::string rubricFieldTypeLabel(CbdeFieldType type);

class RubricEditorPage : public Gtk::Box {
public:
    // Side by side from this width; tabs below it.
    static constexpr int kSideBySideWidth = 1000;

    // Pushes the page over the current one; answers the published template,
    // or none when it was left without publishing.
    static platform::Future<std::optional<CaseReviewTemplate>> push(Gtk::Widget& context, CaseReviewTemplate rubric);

    RubricEditorPage(platform::ProviderContainer& container, CaseReviewTemplate rubric);
    ~RubricEditorPage() override;

    void update(RubricDraft draft);
    void toggle(int localId);
    // As the "Add question" menu does: the new question opens.
    void addQuestion(CbdeFieldType type);
    platform::Future<void> publish();
    // Whether the page may close now; asks first when there are unpublished edits.
    platform::Future<bool> confirmLeave();

    const RubricDraft& draft() const { return draft_; }
    bool dirty() const;
    bool publishing() const { return publishing_; }
    bool sideBySide() const { return sideBySide_; }
    std::optional<int> expandedLocalId() const { return expanded_; }
    std::vector<RubricIssue> issues() const;
    // Runs once the edits pause; tests move the loop's clock on.
    int previewBuilds() const { return previewBuilds_; }
    // How long the edits must pause before the preview follows them.
    static constexpr std::chrono::milliseconds kPreviewPause{300};
    // The framework the EPA drop-downs offer: the school's once loaded, the
    // default domains until then.
    EpaFramework framework() const;
    // The question cards, keyed "rubric_field_" and the local id.
    platform::ReorderableItems& questionList() { return *questionList_; }

    // Set by push: closes the page with a result.
    std::function<void(std::optional<CaseReviewTemplate>)> onClose;

private:
    struct Card;
    void buildHeader(Gtk::Box& pane);
    Card& cardFor(const RubricFieldDraft& field);
    void syncCards();
    void syncCard(Card& card, const RubricFieldDraft& field, int index, int count, const std::vector<RubricIssue>& shown,
                  const EpaFramework& framework);
    void syncHeader();
    void fillCategories();
    void schedulePreview();
    void rebuildPreview();
    void applyWidth(int width);
    void syncPublishButton();
    bool addOption(int localId, const std::string& text);
    void setCritical(int localId, bool on);
    void close(std::optional<CaseReviewTemplate> result);
    void changeField(int localId, const RubricFieldDraft::Changes& changes);
    std::set<std::string> epaKeys() const;
    std::optional<EpaFramework> loadedFramework() const;
    std::string epaLabel(bool forRubric) const;

    platform::ProviderContainer& container_;
    CaseReviewTemplate template_;
    RubricDraft original_;
    RubricDraft draft_;
    std::optional<int> expanded_;
    bool publishing_ = false;
    bool showIssues_ = false;
    bool closing_ = false;
    bool sideBySide_ = true;
    bool previewQueued_ = false;
    int previewBuilds_ = 0;
    bool syncing_ = false;
    CbdeFormSchema originalSchema_;
    platform::TimerHandle previewTimer_;
    platform::ProviderSubscription frameworkWatch_;
    platform::ProviderSubscription categoriesWatch_;
    std::vector<ProcedureCategoryModel> categories_;

    Gtk::Button* publishButton_ = nullptr;
    Gtk::Image* publishIcon_ = nullptr;
    Gtk::Spinner* publishSpinner_ = nullptr;
    RubricEpaDropdown* headerEpa_ = nullptr;
    Gtk::Entry* nameEntry_ = nullptr;
    Gtk::ComboBoxText* category_ = nullptr;
    Gtk::Label* categoryNote_ = nullptr;
    Gtk::Box* editorPane_ = nullptr;
    Gtk::Box* previewPane_ = nullptr;
    Gtk::Box* previewBody_ = nullptr;
    Gtk::Box* body_ = nullptr;
    Gtk::Stack* stack_ = nullptr;
    Gtk::Widget* tabs_ = nullptr;
    Gtk::Widget* divider_ = nullptr;
    Gtk::Label* banner_ = nullptr;
    Gtk::Label* questionsHeading_ = nullptr;
    platform::ReorderableItems* questionList_ = nullptr;
    std::map<int, std::unique_ptr<Card>> cards_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
