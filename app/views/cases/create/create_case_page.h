#pragma once
// The page on which a member writes a new case: photos and their privacy
// statement, the procedure and the title it suggests, the story, the spaces
// and who sees it, kept as a device draft while it is written, and created
// through the post controller. The form lives here; what is decided from it
// is in create_case_destinations.h, create_case_drafts.h and
// create_case_submit.h. On success the page is replaced by the new case's.
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/cases/phi_refusal.h"
#include "app/models/enums/phi_attestation.h"
#include "app/models/enums/state_status.h"
#include "app/repositories/cases/case_draft.h"
#include "app/services/import/case_import_drafts.h"
#include "app/views/cases/create/create_case_submit.h"
#include "app/views/cases/procedure/case_procedure.h"
#include "app/views/photo/uploader_state.h"
#include "app/views/spaces/utils/space_tree.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_types.h"
#include "platform/time/date_time.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class AttestationResetNote;
class CaseCreateSession;
class CaseDraftStore;
class CaseProcedureField;
class CaseVisibilityField;
class CButton;
class InputField;
class PhiAttestationForm;
class SpaceShareField;
class UnsavedChangesGuard;
struct PostableState;

class CreateCasePage : public Gtk::Box {
public:
    static constexpr auto kSaveDelay = std::chrono::seconds(2);
    static constexpr auto kPeriodicSave = std::chrono::seconds(30);
    static constexpr int kTitleMax = 80;
    static constexpr int kTitleCounterFrom = 60;
    static constexpr int kStoryMax = 2000;

    CreateCasePage(platform::ProviderContainer& container, std::optional<std::string> spaceId, bool enableMultiSpace);
    ~CreateCasePage() override;

    // -- the form, as its controls change it ----------------------------------
    void setProcedure(const CaseProcedure& procedure);
    void setAttestation(const std::optional<PhiAttestation>& attestation);
    void setSpaces(std::vector<std::string> ids);
    void setShowInFeed(bool on);
    void setFeatured(bool on);

    // -- device draft -----------------------------------------------------------
    void resumeDraft();
    void startOver();
    bool hasUnsavedChanges() const;
    platform::Future<void> discardDraft();

    // -- submit -------------------------------------------------------------------
    platform::Future<void> createCase();
    std::vector<CreateCaseRequirement> missing() const;

    // -- what tests and assistive tools look at ----------------------------------
    InputField* titleField() const { return title_; }
    InputField* storyField() const { return story_; }
    CaseProcedureField* procedureField() const { return procedure_; }
    PhiAttestationForm* attestationForm() const { return attestationForm_; }
    AttestationResetNote* resetNote() const { return resetNote_; }
    CaseVisibilityField* visibility() const { return visibility_; }
    SpaceShareField* spaceField() const { return spaceField_; }
    CButton* submitButton() const { return submit_; }
    CreateCaseMissingText* missingText() const { return missingText_; }
    UnsavedChangesGuard* guard() const { return guard_; }
    Gtk::ScrolledWindow* scroller() const { return scroller_; }
    const std::vector<std::string>& selectedSpaces() const { return selected_; }
    bool showInFeed() const { return showInFeed_; }
    bool featured() const { return featured_; }
    bool titleEdited() const { return titleEdited_; }
    bool submitting() const { return submitting_; }
    bool draftStored() const { return draftStored_; }
    const std::optional<CaseDraft>& offeredDraft() const { return offered_; }
    const std::optional<PhiAttestation>& attestation() const { return attestation_; }
    const CaseProcedure& procedure() const { return procedureValue_; }
    std::shared_ptr<CaseCreateSession> session() const { return session_; }
    // The title the procedure suggests now.
    std::string composedTitle() const;

protected:
    void on_map() override;
    // The page leaves the screen (closed, or covered by another page): the
    // work waiting to be saved is stored, while the container is still there.
    void on_unmap() override;

private:
    // form
    void buildForm();
    void refresh();
    void followSuggestion();
    void onTitleChanged();
    void onTitleFocusOut();
    void onStoryChanged();
    void onStaging(const UploaderState& state);
    void rebuildPhotoStrip();
    void rebuildSpaceField();
    void rebuildBanners();
    void rebuildImportBanner();
    platform::Future<void> openInstagramImport();
    void opened();
    int stagedCount() const;
    std::map<std::string, std::string> procedureStages() const;
    std::map<std::string, std::string> perPhotoCaptions() const;
    // destinations
    void watchSpaceTree();
    void endSpaceTree();
    void applySpaceDefault(const std::vector<SpaceTreeGroup>& tree);
    void applyDefaultAudience();
    std::string spaceName(const std::string& id) const;
    std::optional<std::string> singleSpaceName() const;
    // drafts
    void markDraftDirty();
    void saveDraft();
    platform::Future<void> saveDraftNow();
    platform::Future<void> offerSavedDraft();
    platform::Future<void> resumeOffered(CaseDraft draft);
    platform::Future<void> discardOffered();
    CaseDraft currentDraft() const;
    void loadImportDraft(const CaseImportDraft& draft);
    void saveOnClose();
    std::string draftUserId() const;
    void reflectLeaveTexts();
    // submit
    void onController(const PostableState& state);
    void onCreated(const PostableState& state);
    void onFailed(const PostableState& state);
    void showPhiRefusal(const PhiRefusal& refusal);
    void replaceWithCase(const std::optional<std::string>& caseId);

    platform::ProviderContainer& container_;
    std::optional<std::string> routeSpaceId_;
    bool enableMultiSpace_ = true;

    // form values
    platform::DateTime openedAt_;
    bool titleEdited_ = false;
    // The fields' texts as last changed, readable while the page goes.
    std::string titleText_;
    std::string storyText_;
    bool settingTitle_ = false;
    bool followQueued_ = false;
    std::optional<std::string> importedTitle_;
    bool importedTitleConfirmed_ = false;
    std::optional<std::string> titleError_;
    bool storyHasText_ = false;
    std::optional<std::string> storyError_;
    CaseProcedure procedureValue_;
    std::optional<PhiAttestation> attestation_;
    bool attestationReset_ = false;
    std::optional<UploaderState> lastStaged_;
    std::optional<std::string> stripCode_;
    bool stripBuilt_ = false;
    std::shared_ptr<CaseCreateSession> session_;
    bool wasCurrent_ = true;
    int openLayers_ = 0;
    bool openedOnce_ = false;

    // destinations
    std::vector<std::string> selected_;
    bool spacesTouched_ = false;
    int selectionSeed_ = 0;
    bool showInFeed_ = false;
    bool feedTouched_ = false;
    bool featured_ = false;
    std::vector<SpaceTreeGroup> tree_;
    platform::ProviderSubscription treeSub_;
    bool treeWatched_ = false;

    // drafts
    std::shared_ptr<CaseDraftStore> store_;
    // The member whose draft this is, once known; another member's id
    // never gets this form.
    mutable std::string draftUser_;
    bool changed_ = false;
    platform::TimerHandle saveTimer_;
    platform::TimerHandle periodic_;
    std::optional<platform::Future<void>> pendingSave_;
    bool autosaveReady_ = false;
    bool draftStored_ = false;
    std::optional<CaseDraft> offered_;
    bool discarded_ = false;
    std::optional<CaseImportDraft> imported_;

    // submit
    bool submitting_ = false;
    bool underWay_ = false;
    bool awaitingResult_ = false;
    bool created_ = false;
    std::string caseId_;
    bool multiSpace_ = false;
    bool hadPhotos_ = false;
    int spaceCount_ = 0;
    RetrySpaces retry_;
    std::optional<StateStatus> lastUpdateStatus_;

    // widgets
    Gtk::ScrolledWindow* scroller_ = nullptr;
    Gtk::Box* form_ = nullptr;
    Gtk::Box* resumeSlot_ = nullptr;
    Gtk::Box* importSlot_ = nullptr;
    Gtk::Box* stripSlot_ = nullptr;
    Gtk::Box* spaceSlot_ = nullptr;
    PhiAttestationForm* attestationForm_ = nullptr;
    AttestationResetNote* resetNote_ = nullptr;
    CaseProcedureField* procedure_ = nullptr;
    InputField* title_ = nullptr;
    InputField* story_ = nullptr;
    SpaceShareField* spaceField_ = nullptr;
    CaseVisibilityField* visibility_ = nullptr;
    CreateCaseMissingText* missingText_ = nullptr;
    CButton* submit_ = nullptr;
    UnsavedChangesGuard* guard_ = nullptr;
    std::function<void()> stopLayers_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
