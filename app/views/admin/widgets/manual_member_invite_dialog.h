#pragma once
// The in-window sheet in which a space's manager invites one colleague by
// e-mail: the role first, then licensure, the NPI with its registry lookup,
// names, e-mail, mobile phone, title, access and a note; Send creates one
// space invitation and the sheet turns into its success view, from which
// the link can be texted or copied.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/views/admin/widgets/manual_member_invite_state.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider.h"

namespace platform {
class CountedTextView;
}

namespace quorvane {

class InviteFacultyBlock;
class InviteLicensureCard;
class InviteNpiField;
class InvitePreviewBox;
class InviteTextField;
class NpiLookupDebouncer;
struct TextInviteTarget;

class ManualMemberInviteSheet : public Gtk::Box {
public:
    ManualMemberInviteSheet(platform::ProviderContainer& container, ManualInviteInputs inputs,
                            std::function<void()> close);
    ~ManualMemberInviteSheet() override;

    platform::Future<void> submit();
    void lookupNpi();
    void chooseMemberType(MemberTypeCopy type);

    ManualMemberInviteState& state() { return state_; }
    bool sending() const { return sending_; }
    bool successShown() const { return success_.has_value(); }
    const std::optional<ManualInviteSuccess>& success() const { return success_; }
    const std::optional<std::string>& noteError() const { return noteError_; }
    Gtk::Button* roleChip(MemberTypeCopy type) const;
    InviteNpiField& npi() { return *npi_; }
    InviteTextField& firstName() { return *first_; }
    InviteTextField& lastName() { return *last_; }
    InviteTextField& email() { return *email_; }
    InviteTextField& phone() { return *phone_; }
    InviteTextField& jobTitle() { return *jobTitle_; }
    InviteLicensureCard& licensure() { return *licensure_; }
    Gtk::Button& enterNameManually() { return *manual_; }
    Gtk::Button& sendButton() { return *send_; }
    Gtk::Button& closeButton() { return *close_; }
    Gtk::Button* adminSegment() const { return adminSegment_; }
    Gtk::Label& blocker() { return *blocker_; }
    platform::CountedTextView& note() { return *note_; }
    Gtk::ScrolledWindow& scroller() { return *scroller_; }

private:
    void buildForm();
    void showSuccess(const TextInviteTarget& target);
    void refresh();
    NpiLookupDebouncer& debouncer();
    platform::Future<void> runLookup();
    void setDetails(bool shown);
    void writeFields();
    void scrollToFirstInvalidField();

    platform::ProviderContainer& container_;
    ManualMemberInviteState state_;
    std::function<void()> close_fn_;
    bool sending_ = false;
    std::optional<std::string> noteError_;
    std::optional<ManualInviteSuccess> success_;
    std::unique_ptr<NpiLookupDebouncer> debouncer_;
    std::optional<platform::ProviderSubscription> adminsWatch_;
    bool writing_ = false;
    bool phoneFiltering_ = false;
    bool detailsShown_ = false;

    Gtk::Stack faces_;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    Gtk::Button* close_ = nullptr;
    std::vector<std::pair<MemberTypeCopy, Gtk::Button*>> roleChips_;
    Gtk::Box* details_ = nullptr;
    InviteLicensureCard* licensure_ = nullptr;
    Gtk::Box* npiSection_ = nullptr;
    InviteNpiField* npi_ = nullptr;
    Gtk::Button* manual_ = nullptr;
    Gtk::Box* nameArea_ = nullptr;
    InviteTextField* first_ = nullptr;
    InviteTextField* last_ = nullptr;
    InvitePreviewBox* preview_ = nullptr;
    InviteTextField* email_ = nullptr;
    InviteTextField* phone_ = nullptr;
    InviteFacultyBlock* faculty_ = nullptr;
    InviteTextField* jobTitle_ = nullptr;
    Gtk::Button* memberSegment_ = nullptr;
    Gtk::Button* adminSegment_ = nullptr;
    Gtk::Label* facultyCaption_ = nullptr;
    platform::CountedTextView* note_ = nullptr;
    Gtk::Label* noteErrorLine_ = nullptr;
    Gtk::Button* send_ = nullptr;
    Gtk::Label* sendLabel_ = nullptr;
    Gtk::Spinner* sendSpinner_ = nullptr;
    Gtk::Label* blocker_ = nullptr;
    Gtk::Box* successBox_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

struct ManualMemberInviteDialog {
    // Opens the sheet over `context`'s window; done when it closes.
    static platform::Future<void> show(Gtk::Widget& context, platform::ProviderContainer& container,
                                       ManualInviteInputs inputs);
};

}  // namespace quorvane
