#include "app/views/veska_chat/genui/components/colleague_picker.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "app/views/veska_chat/genui/veska_genui_style.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/genui/json_schema.h"

namespace quorvane {

namespace {

constexpr const char* kEmailPrefix = "email:";
constexpr const char* kHelp = "Format is checked here. Whether this address can be invited is decided when the invite is sent.";

}  // namespace

bool veskaLooksLikeEmail(const std::string& text) {
    static const std::regex shape(R"(^[^\s@]+@[^\s@]+\.[^\s@]{2,}$)");
    return std::regex_match(text, shape);
}

std::vector<VeskaPickerOption> veskaColleaguePickerOptions(const nlohmann::ordered_json& properties,
                                                           const std::vector<std::string>& emails) {
    std::vector<VeskaPickerOption> out;
    for (const auto& row : veskaPickerRows(properties, "people")) {
        auto id = veskaPickerString(row, "userId");
        if (!id) continue;
        VeskaPickerOption option;
        option.id = *id;
        option.title = veskaPickerString(row, "displayName").value_or("Unnamed colleague");
        if (auto credentials = veskaPickerString(row, "credentials")) option.title += ", " + *credentials;
        auto handle = veskaPickerString(row, "handle");
        if (handle && handle->starts_with("@")) handle = handle->substr(1);
        auto org = veskaPickerString(row, "orgName");
        if (handle && !handle->empty())
            option.subtitle = "@" + *handle;
        else
            option.subtitle = org;
        if (handle && !handle->empty() && org) option.chips.push_back({*org, "apartment"});
        option.searchTerms.push_back(*id);
        if (handle && !handle->empty()) option.searchTerms.push_back(*handle);
        if (org) option.searchTerms.push_back(*org);
        out.push_back(std::move(option));
    }
    for (const auto& address : emails) {
        VeskaPickerOption option;
        option.id = kEmailPrefix + address;
        option.title = address;
        option.subtitle = "Not on Quorvane yet. They will be invited.";
        option.chips.push_back({"Invite by email", "mail"});
        out.push_back(std::move(option));
    }
    return out;
}

VeskaColleaguePicker::VeskaColleaguePicker(nlohmann::ordered_json properties,
                                           std::function<void(VeskaPickerSelection)> commit)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), properties_(std::move(properties)), commit_(std::move(commit)) {
    const bool emailEntry = veskaPickerFlag(properties_, "allowEmailEntry");
    VeskaPickerSetup setup;
    setup.prompt = veskaPickerString(properties_, "prompt").value_or("Who do you mean?");
    setup.icon = "group";
    setup.options = veskaColleaguePickerOptions(properties_, emails_);
    setup.multiSelect = veskaPickerFlag(properties_, "multiSelect");
    setup.onSubmit = [this](VeskaPickerSelection selection) { handleSubmit(std::move(selection)); };
    setup.emptyText = emailEntry ? "Nobody here yet. Add an email address to invite someone."
                                 : "No colleagues to choose from here.";
    setup.searchHint = "Search people";
    setup.cardKey = "veska-colleague-picker";
    card_ = Gtk::make_managed<VeskaPickerShell>(std::move(setup));
    pack_start(*card_, Gtk::PACK_EXPAND_WIDGET);
    if (!emailEntry) return;

    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    email_ = Gtk::make_managed<Gtk::Entry>();
    email_->set_name("veska-colleague-picker-email");
    email_->set_placeholder_text("name@practice.com");
    email_->set_input_purpose(Gtk::INPUT_PURPOSE_EMAIL);
    email_->set_input_hints(Gtk::INPUT_HINT_NO_SPELLCHECK | Gtk::INPUT_HINT_LOWERCASE);
    email_->set_size_request(260, -1);
    email_->set_hexpand(false);
    a11y::setName(*email_, "Invite by email");
    email_->signal_activate().connect([this] { addEmail(); });
    line->pack_start(*veskaCardLabel("Invite by email", "veska-small"), Gtk::PACK_SHRINK);
    line->pack_start(*email_, Gtk::PACK_SHRINK);
    add_ = Gtk::make_managed<Gtk::Button>("Add");
    add_->set_name("veska-colleague-picker-email-add");
    add_->set_size_request(48, 48);
    add_->signal_clicked().connect([this] { addEmail(); });
    line->pack_start(*add_, Gtk::PACK_SHRINK);
    card_->footer().pack_start(*line, Gtk::PACK_SHRINK);
    help_ = veskaCardLabel(kHelp, "veska-small veska-muted", "veska-colleague-picker-email-help");
    a11y::setLiveRegion(*help_);
    card_->footer().pack_start(*help_, Gtk::PACK_SHRINK);
    card_->footer().show_all();
}

void VeskaColleaguePicker::addEmail() {
    if (!email_ || card_->settled()) return;
    std::string text = dentalTrim(email_->get_text());
    std::string error;
    if (text.empty()) {
        error = "Enter an email address to invite.";
    } else if (!veskaLooksLikeEmail(text)) {
        error = "That does not look like an email address.";
    } else {
        for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (std::find(emails_.begin(), emails_.end(), text) != emails_.end()) error = "That address is already on the list.";
    }
    auto style = help_->get_style_context();
    if (!error.empty()) {
        help_->set_text(error);
        style->remove_class("veska-muted");
        style->add_class("veska-error-text");
        a11y::announce(*help_, error);
        return;
    }
    emails_.push_back(text);
    email_->set_text("");
    help_->set_text(kHelp);
    style->remove_class("veska-error-text");
    style->add_class("veska-muted");
    preselected_.push_back(kEmailPrefix + text);
    card_->update(veskaColleaguePickerOptions(properties_, emails_), preselected_);
}

void VeskaColleaguePicker::handleSubmit(VeskaPickerSelection selection) {
    VeskaPickerSelection split;
    const std::string prefix = kEmailPrefix;
    for (auto& id : selection.selectedIds) {
        if (id.starts_with(prefix))
            split.emails.push_back(id.substr(prefix.size()));
        else
            split.selectedIds.push_back(std::move(id));
    }
    if (commit_) commit_(std::move(split));
}

platform::genui::CatalogItem buildColleaguePickerItem(const DentalCatalogOperations&) {
    using namespace platform::genui;
    Json row = schema::object({{"userId", schema::string("User identifier.")},
                               {"displayName", schema::string("Name to show.")},
                               {"handle", schema::string("Public handle, without @.")},
                               {"credentials", schema::string("Post-nominals, e.g. DDS, RDH.")},
                               {"orgName", schema::string("Practice, school, or organisation name.")}},
                              {"userId", "displayName"});
    Json schema = veskaPickerSchema("people", "People returned by the tool, in display order.", std::move(row),
                                    "A list of people to choose from, populated by the server from a colleague tool; "
                                    "never author it.");
    schema["properties"]["allowEmailEntry"] =
        schema::boolean("Whether the user may also type an email address for someone who is not listed. Use only for "
                        "invite flows.");
    schema["required"] = Json::array({"prompt", "people"});
    return {"ColleaguePicker", std::move(schema), [](ComponentContext& context) -> Gtk::Widget* {
                auto commit = veskaPickerCommit(context, "colleaguePicker.select");
                return Gtk::make_managed<VeskaColleaguePicker>(context.data, std::move(commit));
            }};
}

}  // namespace quorvane
