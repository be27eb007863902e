#pragma once
// Posting a job listing, or changing one the member posted. A listing
// belongs to a space when it is posted from that space's board, otherwise to
// its poster alone, who then names the practice. The fields are checked only
// when the member submits, and every save asks again that the listing holds
// no patient information.
#include <gtkmm/box.h>
#include <gtkmm/stack.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/models/jobs/job_listing.h"
#include "app/views/jobs/widgets/jobs_message.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Button;
class ScrolledWindow;
class CheckButton;
class ComboBoxText;
class Label;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
class SegmentedControl;
}  // namespace platform

namespace quorvane {

class InputField;
class PageBar;

class JobEditorForm : public Gtk::Box {
public:
    // Every field holds at most this many digits: the amounts travel as
    // 32-bit whole numbers.
    static constexpr std::size_t kPayDigits = 9;
    static constexpr const char* kAttestMissing = "Confirm the listing contains no patient information.";

    // What the form holds, its rules and its request body, free of the
    // toolkit so each can be checked on its own.
    struct _JobEditorFormState {
        std::optional<JobListing> listing;
        std::optional<std::string> spaceId;
        std::optional<std::string> spaceName;
        std::string _title, _practice, _city, _payMin, _payMax, _description, _applyUrl;
        JobRole _role = JobRole::associate;
        std::optional<JobPosition> specialty;
        JobWorkplace _workplace = JobWorkplace::inPerson;
        std::optional<std::string> stateCode;
        JobEmploymentType _employment = JobEmploymentType::fullTime;
        JobPayPeriod _period = JobPayPeriod::year;
        JobApplyMethod _apply = JobApplyMethod::inApp;
        int expiry = 30;
        bool attested = false;
        bool submitting = false;
        std::optional<std::string> error;

        // Empty for creating; the listing's values for editing.
        static _JobEditorFormState initState(const std::optional<JobListing>& listing,
                                             std::optional<std::string> spaceId,
                                             std::optional<std::string> spaceName);
        bool _isEdit() const { return listing.has_value(); }
        // Posted for the poster's own practice: no space.
        bool _isSolo() const;
        // The message of each failed rule by its field's key, in the form's order.
        std::vector<std::pair<std::string, std::string>> problems() const;
        // The body of both the create and the update request.
        nlohmann::ordered_json _body() const;
        // An amount field read as a whole number: "," dropped, trimmed; none
        // when empty or not a whole number that fits 64 bits.
        static std::optional<std::int64_t> amountOf(const std::string& text);
    };

    // What the drop-downs and segments offer, in order.
    static const std::vector<JobPosition>& specialties();
    static const std::vector<std::string>& stateCodes();
    static const std::vector<int>& expiries();

    // `listing` none: a new listing, for the space when `spaceId` is given.
    JobEditorForm(platform::ProviderContainer& container, std::optional<JobListing> listing,
                  std::optional<std::string> spaceId, std::optional<std::string> spaceName);
    ~JobEditorForm() override;

    const _JobEditorFormState& state() const { return state_; }
    // The control of a key ("job-title", "job-role", ...), or null when it is
    // not on the form.
    Gtk::Widget* control(const std::string& key) const;
    InputField* field(const std::string& key) const;
    // The message under the field of `key`, when one shows.
    std::optional<std::string> problemShown(const std::string& key) const;
    Gtk::Button* submitButton() const { return submit_; }

    void _submit();
    // The save under way, or a ready future.
    platform::Future<void> pendingSubmit() const { return pending_; }

private:
    void readControls();
    void refresh();
    void showProblems(const std::vector<std::pair<std::string, std::string>>& problems);
    platform::Future<void> send(nlohmann::ordered_json body);

    platform::ProviderContainer& container_;
    _JobEditorFormState state_;
    std::map<std::string, std::string> problems_;
    std::map<std::string, InputField*> fields_;
    std::map<std::string, Gtk::Widget*> controls_;
    Gtk::ComboBoxText* stateBox_ = nullptr;
    Gtk::Box stateSlot_{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Widget* stateProblem_ = nullptr;
    Gtk::Label* inAppNote_ = nullptr;
    Gtk::CheckButton* attest_ = nullptr;
    Gtk::Label* error_ = nullptr;
    Gtk::Button* submit_ = nullptr;
    bool submitBusy_ = false;
    platform::Future<void> pending_ = platform::makeReadyFuture();
    platform::WidgetLifetime lifetime_;
};

class JobEditorPage : public Gtk::Box {
public:
    JobEditorPage(platform::ProviderContainer& container, std::optional<std::string> jobId,
                  std::optional<std::string> spaceId, std::optional<std::string> spaceName);
    ~JobEditorPage() override;

    // A titled app bar over a body centred at most 1200 wide.
    class _EditorScaffold : public Gtk::Box {
    public:
        _EditorScaffold(Gtk::Widget& page, const std::string& title, Gtk::Widget& body);
        PageBar* bar() const { return bar_; }

    private:
        PageBar* bar_ = nullptr;
    };

    PageBar* bar() const { return scaffold_ ? scaffold_->bar() : nullptr; }
    // "loading", "message" or "form".
    const std::string& shownState() const { return state_; }
    JobsMessage* message() const { return message_; }
    JobEditorForm* form() const { return form_; }

private:
    void scheduleRender();
    void render();
    void show(Gtk::Widget& child, const std::string& state);

    platform::ProviderContainer& container_;
    std::optional<std::string> jobId_;
    std::string state_;
    Gtk::Stack stack_;
    Gtk::Box messageSlot_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box formSlot_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::ScrolledWindow* scroller_ = nullptr;
    _EditorScaffold* scaffold_ = nullptr;
    JobsMessage* message_ = nullptr;
    JobEditorForm* form_ = nullptr;
    JobsRenderQueue renders_{[this] { render(); }};
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
