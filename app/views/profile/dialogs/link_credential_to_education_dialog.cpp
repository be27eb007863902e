#include "app/views/profile/dialogs/link_credential_to_education_dialog.h"

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>

#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/user_message.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/profile/dialogs/credential_dialog_parts.h"
#include "app/views/profile/providers/credentials_provider.h"
#include "app/views/profile/view/profile_page/profile_styles.h"
#include "app/views/profile/widgets/credentials_rules.h"
#include "app/widgets/dental_school/dental_school_selector_compact.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/residency/residency_program_selectors.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

std::optional<std::string> credentialInferredEducationSource(const std::string& degree) {
    const std::string d = credentialNormalizedDegree(degree);
    if (d == "DDS" || d == "DMD") return std::string("dental_school");
    if (d == "MS" || d == "MSD" || d == "MSC" || d == "MA") return std::string("residency");
    return std::nullopt;
}

std::vector<int> credentialLinkYears(int currentYear) {
    std::vector<int> years;
    for (int y = currentYear; y > currentYear - 30; --y) years.push_back(y);
    return years;
}

LinkCredentialToEducationDialog::LinkCredentialToEducationDialog(platform::ProviderContainer& container,
                                                                 CredentialModel credential,
                                                                 std::shared_ptr<platform::DialogHandle<bool>> handle)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      container_(container),
      credential_(std::move(credential)),
      handle_(handle) {
    set_name("link-credential-dialog");
    set_size_request(460, -1);
    platform::ProviderBinding::watch(*this, container_, credentialsProvider, [](const auto&) {});
    sourceType_ = credential_.educationSourceType ? credential_.educationSourceType
                                                  : credentialInferredEducationSource(credential_.credentialValue);
    year_ = credential_.graduationYear;
    const std::optional<UserModel> member = platform::read(container_, currentUserProvider);
    const bool linked = credential_.educationSourceType.has_value();
    if (linked) initialSchoolId_ = credential_.educationSourceId;
    else if (member) initialSchoolId_ = member->dentalSchoolId;
    if (!schoolMode() && linked && credential_.institutionName) {
        for (ResidencyProgram p : ResidencyProgram::values())
            if (p.label() == *credential_.institutionName) {
                program_ = p;
                break;
            }
    }
    prefill(member);

    pack_start(*credentialDialogHeader(schoolMode() ? "school" : "local_hospital",
                                       schoolMode() ? "Link to Dental School" : "Link to Residency Program", &close_),
               Gtk::PACK_SHRINK);
    close_->signal_clicked().connect([this] { dismiss(); });
    auto* fields = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    auto* intro = profileLabel("Associate your " + credential_.credentialValue +
                                   " with the institution that granted it.",
                               "muted");
    intro->set_xalign(0);
    intro->set_line_wrap(true);
    fields->pack_start(*intro, Gtk::PACK_SHRINK);
    pickerSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    pickerSlot_->set_name("link-credential-picker");
    fields->pack_start(*pickerSlot_, Gtk::PACK_SHRINK);
    buildPicker();
    auto* yearHead = profileLabel("Graduation Year");
    yearHead->set_xalign(0);
    fields->pack_start(*yearHead, Gtk::PACK_SHRINK, 4);
    yearSelector_ = Gtk::make_managed<Gtk::ComboBoxText>();
    yearSelector_->set_name("link-credential-year");
    a11y::setName(*yearSelector_, "Graduation Year");
    yearSelector_->signal_changed().connect([this] {
        if (settingYear_) return;
        const std::string id = yearSelector_->get_active_id().raw();
        if (!id.empty()) year_ = std::stoi(id);
    });
    fields->pack_start(*yearSelector_, Gtk::PACK_SHRINK);
    pack_start(*credentialDialogScroller(*fields), Gtk::PACK_EXPAND_WIDGET);

    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    actions->set_halign(Gtk::ALIGN_END);
    cancel_ = Gtk::make_managed<Gtk::Button>("Cancel");
    cancel_->set_name("link-credential-cancel");
    cancel_->set_relief(Gtk::RELIEF_NONE);
    cancel_->signal_clicked().connect([this] { dismiss(); });
    save_ = Gtk::make_managed<Gtk::Button>();
    save_->set_name("link-credential-save");
    save_->get_style_context()->add_class("m-button");
    save_->get_style_context()->add_class("primary");
    save_->signal_clicked().connect([this] { (void)save(); });
    actions->pack_start(*cancel_, Gtk::PACK_SHRINK);
    actions->pack_start(*save_, Gtk::PACK_SHRINK);
    pack_start(*actions, Gtk::PACK_SHRINK);
    credentialDialogBusy(*cancel_, *save_, "Save", false);
    refreshYear();
    show_all();
    // The member may arrive after the dialog opened.
    platform::ProviderBinding::watch(*this, container_, currentUserProvider,
                                     [this](const std::optional<UserModel>& m) {
                                         const bool hadProgram = program_.has_value();
                                         prefill(m);
                                         if (!hadProgram && program_) buildPicker();
                                         refreshYear();
                                     });
}

LinkCredentialToEducationDialog::~LinkCredentialToEducationDialog() { lifetime_.end(); }

platform::Future<std::optional<bool>> LinkCredentialToEducationDialog::show(Gtk::Widget& context,
                                                                             platform::ProviderContainer& container,
                                                                             CredentialModel credential) {
    return platform::showDialog<bool>(
        context, [&container, credential](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            return Gtk::make_managed<LinkCredentialToEducationDialog>(container, credential, handle);
        });
}

void LinkCredentialToEducationDialog::prefill(const std::optional<UserModel>& member) {
    // A linked degree keeps what it was linked with.
    if (credential_.educationSourceType || !member || !sourceType_) return;
    auto asInt = [](const std::optional<std::int64_t>& y) {
        return y ? std::optional<int>(static_cast<int>(*y)) : std::nullopt;
    };
    if (*sourceType_ == "dental_school") {
        if (!year_) year_ = asInt(member->graduationYear);
    } else if (*sourceType_ == "residency") {
        if (!year_) year_ = asInt(member->residencyGraduationYear);
        if (!program_ && member->residencyProgram)
            program_ = ResidencyProgram::fromJson(std::string_view(*member->residencyProgram));
    }
}

void LinkCredentialToEducationDialog::buildPicker() {
    for (Gtk::Widget* c : pickerSlot_->get_children()) platform::discardChild(*pickerSlot_, *c);
    const std::string hintTail = credential_.credentialValue;
    if (schoolMode()) {
        DentalSchoolSelectorCompact::Params p;
        p.label = "Dental School";
        p.hintText = "Select the school that granted your " + hintTail;
        p.initialSchoolId = initialSchoolId_;
        if (credential_.educationSourceType) p.initialSchoolName = credential_.institutionName;
        p.onSchoolSelected = [this](const DentalSchoolModel& s) { selectSchool(s); };
        pickerSlot_->pack_start(*Gtk::make_managed<DentalSchoolSelectorCompact>(container_, std::move(p)),
                                Gtk::PACK_SHRINK);
    } else {
        pickerSlot_->pack_start(*Gtk::make_managed<ResidencyProgramSelectorCompact>(
                                    program_, [this](ResidencyProgram p) { selectProgram(p); }, "Residency Program",
                                    std::string("Select the program that granted your ") + hintTail),
                                Gtk::PACK_SHRINK);
    }
    pickerSlot_->show_all();
}

void LinkCredentialToEducationDialog::refreshYear() {
    if (!yearSelector_) return;
    settingYear_ = true;
    yearSelector_->remove_all();
    std::vector<int> years = credentialLinkYears(platform::Clock::system().now().toLocal().year());
    // A stored year older than the list is still shown, at its end.
    if (year_ && std::find(years.begin(), years.end(), *year_) == years.end()) years.push_back(*year_);
    // The hint stands as the first row until a year is chosen.
    if (!year_) yearSelector_->append("", "Select year");
    for (int y : years) yearSelector_->append(std::to_string(y), std::to_string(y));
    if (year_) yearSelector_->set_active_id(std::to_string(*year_));
    else yearSelector_->set_active(0);
    settingYear_ = false;
}

void LinkCredentialToEducationDialog::selectSchool(const DentalSchoolModel& school) { school_ = school; }

void LinkCredentialToEducationDialog::selectProgram(ResidencyProgram program) { program_ = program; }

void LinkCredentialToEducationDialog::selectYear(std::optional<int> year) {
    year_ = year;
    refreshYear();
}

void LinkCredentialToEducationDialog::dismiss() {
    if (auto h = handle_.lock()) h->dismiss();
}

platform::Future<void> LinkCredentialToEducationDialog::save() {
    if (saving_) co_return;
    if (schoolMode() && !school_) {
        credentialDialogSnack(*this, "Please select a dental school");
        co_return;
    }
    if (!schoolMode() && !program_) {
        credentialDialogSnack(*this, "Please select a residency program");
        co_return;
    }
    saving_ = true;
    credentialDialogBusy(*cancel_, *save_, "Save", true);
    const std::string institution = schoolMode() ? school_->name : std::string(program_->label());
    auto alive = lifetime_.token();
    auto store = platform::notifier(container_, credentialsProvider);
    std::exception_ptr thrown;
    try {
        auto linking = schoolMode()
                           ? store->linkToEducation(credential_.id, "dental_school", year_, institution, school_->id)
                           : store->linkToEducation(credential_.id, "residency", year_, institution);
        co_await std::move(linking);
    } catch (...) {
        thrown = std::current_exception();
    }
    if (thrown) logUiError(thrown, "LinkCredential.link");
    if (!alive) co_return;
    if (thrown) {
        saving_ = false;
        credentialDialogBusy(*cancel_, *save_, "Save", false);
        credentialDialogSnack(*this, userMessageFor(thrown, kLinkCredentialFailed), "danger");
        co_return;
    }
    const std::string message = "Linked " + credential_.credentialValue + " to " + institution;
    // Shown on the window's host, which stays when the dialog goes.
    credentialDialogSnack(*this, message);
    if (auto h = handle_.lock()) h->close(true);
}

}  // namespace quorvane
