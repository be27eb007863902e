#include "app/views/spaces/views/request_space_dialog.h"

#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <cctype>
#include <charconv>
#include <utility>

#include "app/models/user/user_model.h"
#include "app/providers/user/user_lookups.h"
#include "app/utils/unicode_text.h"
#include "app/views/spaces/controller/space_requests_controller.h"
#include "app/views/spaces/widgets/spaces_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/widget_watch.h"

namespace quorvane {

namespace {

constexpr int kRequestFieldMax = 256;
constexpr int kRequestMessageMax = 4000;

Gtk::Label* requestFieldLabel(const std::string& text, Gtk::Widget& field) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_margin_top(10);
    label->set_mnemonic_widget(field);
    a11y::setName(field, text);
    return label;
}

Gtk::Label* requestNote(const char* name, const char* styleClass) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_name(name);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->get_style_context()->add_class(styleClass);
    label->set_no_show_all(true);
    return label;
}

void setNote(Gtk::Label& label, const std::string& text) {
    label.set_text(text);
    label.set_visible(!text.empty());
}

std::optional<std::int64_t> parsedMembers(const std::string& text) {
    const std::string t = text::trim(text);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || error != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return value;
}

}  // namespace

RequestSpaceDialog::RequestSpaceDialog(std::function<void(bool)> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), close_(std::move(close)) {
    ensureSpacesStyles();
    set_name("request-space-dialog");
    set_size_request(420, -1);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(560);
    scroller->set_max_content_width(480);
    auto* form = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    form->set_border_width(4);
    auto* intro = Gtk::make_managed<Gtk::Label>(
        "Tell us about your community and we'll set up the right kind of space for you.");
    intro->set_xalign(0);
    intro->set_line_wrap(true);
    intro->set_max_width_chars(52);
    form->pack_start(*intro, Gtk::PACK_SHRINK);

    name_ = Gtk::make_managed<Gtk::Entry>();
    name_->set_name(RequestSpaceDialogKeys::name);
    name_->set_placeholder_text("e.g., Lakeside Dental Study Club");
    name_->set_max_length(kRequestFieldMax);
    form->pack_start(*requestFieldLabel("Organization name", *name_), Gtk::PACK_SHRINK);
    form->pack_start(*name_, Gtk::PACK_SHRINK);
    nameError_ = requestNote("request-space-name-error", "spaces-error-text");
    form->pack_start(*nameError_, Gtk::PACK_SHRINK);

    type_ = Gtk::make_managed<Gtk::ComboBoxText>();
    type_->set_name(RequestSpaceDialogKeys::type);
    for (const SpaceRequestOrgType& t : spaceRequestOrgTypes()) type_->append(t.wire, t.label);
    form->pack_start(*requestFieldLabel("Organization type", *type_), Gtk::PACK_SHRINK);
    form->pack_start(*type_, Gtk::PACK_SHRINK);
    typeHint_ = requestNote(RequestSpaceDialogKeys::typeHint, "spaces-muted");
    typeHint_->set_lines(2);
    typeHint_->set_ellipsize(Pango::ELLIPSIZE_END);
    form->pack_start(*typeHint_, Gtk::PACK_SHRINK);

    email_ = Gtk::make_managed<Gtk::Entry>();
    email_->set_name(RequestSpaceDialogKeys::email);
    email_->set_input_purpose(Gtk::INPUT_PURPOSE_EMAIL);
    email_->set_max_length(kRequestFieldMax);
    form->pack_start(*requestFieldLabel("Contact email", *email_), Gtk::PACK_SHRINK);
    form->pack_start(*email_, Gtk::PACK_SHRINK);
    emailError_ = requestNote("request-space-email-error", "spaces-error-text");
    form->pack_start(*emailError_, Gtk::PACK_SHRINK);

    members_ = Gtk::make_managed<Gtk::Entry>();
    members_->set_name(RequestSpaceDialogKeys::members);
    members_->set_placeholder_text("e.g., 25");
    members_->set_input_purpose(Gtk::INPUT_PURPOSE_DIGITS);
    form->pack_start(*requestFieldLabel("Expected members (optional)", *members_), Gtk::PACK_SHRINK);
    form->pack_start(*members_, Gtk::PACK_SHRINK);

    message_ = Gtk::make_managed<Gtk::TextView>();
    message_->set_name(RequestSpaceDialogKeys::message);
    message_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    message_->set_accepts_tab(false);
    message_->set_size_request(-1, 64);
    message_->set_left_margin(12);
    message_->set_right_margin(12);
    message_->set_top_margin(8);
    message_->set_bottom_margin(8);
    auto* messageScroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    // A text view draws no border of its own: the scroller frames it.
    messageScroll->set_shadow_type(Gtk::SHADOW_IN);
    messageScroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    messageScroll->set_min_content_height(64);
    messageScroll->set_max_content_height(128);
    messageScroll->set_propagate_natural_height(true);
    messageScroll->add(*message_);
    form->pack_start(*requestFieldLabel("Anything else? (optional)", *message_), Gtk::PACK_SHRINK);
    form->pack_start(*messageScroll, Gtk::PACK_SHRINK);

    errorBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    errorBox_->set_name(RequestSpaceDialogKeys::error);
    errorBox_->get_style_context()->add_class("spaces-request-error");
    errorBox_->set_margin_top(12);
    errorLabel_ = Gtk::make_managed<Gtk::Label>();
    errorLabel_->set_xalign(0);
    errorLabel_->set_line_wrap(true);
    a11y::setLiveRegion(*errorLabel_);
    errorBox_->pack_start(*errorLabel_, Gtk::PACK_SHRINK);
    errorBox_->set_no_show_all(true);
    form->pack_start(*errorBox_, Gtk::PACK_SHRINK);
    scroller->add(*form);
    pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

    actions_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    actions_->set_halign(Gtk::ALIGN_END);
    actions_->set_margin_top(16);
    cancel_ = Gtk::make_managed<Gtk::Button>("Cancel");
    cancel_->set_name(RequestSpaceDialogKeys::cancel);
    cancel_->set_relief(Gtk::RELIEF_NONE);
    cancel_->signal_clicked().connect([this] {
        if (!submitting_ && close_) close_(false);
    });
    actions_->pack_start(*cancel_, Gtk::PACK_SHRINK);
    pack_start(*actions_, Gtk::PACK_SHRINK);

    name_->signal_activate().connect([this] { type_->grab_focus(); });
    name_->signal_changed().connect([this] {
        nameTouched_ = true;
        validate(false);
        refresh();
    });
    email_->signal_changed().connect([this] {
        emailTouched_ = true;
        validate(false);
        refresh();
    });
    email_->signal_activate().connect([this] { members_->grab_focus(); });
    members_->signal_changed().connect([this] {
        const std::string text = members_->get_text();
        std::string digits;
        for (char c : text)
            if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
        if (digits != text) members_->set_text(digits);
    });
    members_->signal_activate().connect([this] { message_->grab_focus(); });
    message_->get_buffer()->signal_changed().connect([this] {
        auto buffer = message_->get_buffer();
        if (buffer->get_char_count() > kRequestMessageMax) {
            auto cut = buffer->get_iter_at_offset(kRequestMessageMax);
            buffer->erase(cut, buffer->end());
        }
    });
    type_->signal_changed().connect([this] {
        const std::string chosen = type_->get_active_id();
        typeChosen_ = !chosen.empty();
        std::string hint;
        for (const SpaceRequestOrgType& t : spaceRequestOrgTypes())
            if (chosen == t.wire) hint = t.description;
        setNote(*typeHint_, hint);
    });
    show_all();
    refresh();
    whenInSpacesScope(*this, [this](platform::ProviderContainer&) { bind(); });
}

RequestSpaceDialog::~RequestSpaceDialog() { lifetime_.end(); }

void RequestSpaceDialog::bind() {
    platform::ProviderContainer* c = platform::ProviderScope::of(*this);
    if (!c) return;
    // Keeps the controller while the dialog is open.
    platform::ProviderBinding::watch(*this, *c, spaceRequestsControllerProvider, [](const auto&) {});
    if (prefilled_) return;
    prefilled_ = true;
    const std::optional<UserModel> me = platform::read(*c, currentUserProvider);
    if (me && me->email && email_->get_text().empty()) {
        email_->set_text(*me->email);
        emailTouched_ = false;
        validate(false);
    }
}

bool RequestSpaceDialog::canSubmit() const {
    const std::string name = text::trim(std::string(name_->get_text()));
    const std::string email = text::trim(std::string(email_->get_text()));
    return !name.empty() && !email.empty() && isValidSpaceRequestEmail(email) && !submitting_;
}

void RequestSpaceDialog::validate(bool force) {
    const std::string name = text::trim(std::string(name_->get_text()));
    const std::string email = text::trim(std::string(email_->get_text()));
    setNote(*nameError_, (force || nameTouched_) && name.empty() ? "Required" : "");
    std::string emailError;
    if (force || emailTouched_) {
        if (email.empty()) emailError = "Required";
        else if (!isValidSpaceRequestEmail(email)) emailError = "Invalid email";
    }
    setNote(*emailError_, emailError);
}

void RequestSpaceDialog::refresh() {
    if (submitButton_) platform::discardChild(*actions_, *submitButton_);
    MButton::Params p;
    p.label = "Submit";
    p.key = RequestSpaceDialogKeys::submit;
    p.loading = submitting_;
    if (canSubmit() || submitting_) p.onPressed = [this] { submit(); };
    submitButton_ = Gtk::make_managed<MButton>(std::move(p));
    actions_->pack_end(*submitButton_, Gtk::PACK_SHRINK);
    submitButton_->show_all();
    cancel_->set_sensitive(!submitting_);
    if (error_) {
        errorLabel_->set_text(*error_);
        errorBox_->set_visible(true);
        errorLabel_->show();
    } else {
        errorBox_->set_visible(false);
    }
}

void RequestSpaceDialog::submit() {
    if (!canSubmit()) return;
    validate(true);
    if (!nameError_->get_text().empty() || !emailError_->get_text().empty()) return;
    platform::ProviderContainer* c = platform::ProviderScope::of(*this);
    if (!c) return;
    submitting_ = true;
    error_.reset();
    refresh();
    auto buffer = message_->get_buffer();
    const std::string message = buffer->get_text();
    std::optional<std::string> note;
    if (!text::trim(message).empty()) note = message;
    std::optional<std::string> type;
    if (typeChosen_) type = std::string(type_->get_active_id());
    std::shared_ptr<SpaceRequestsController> controller = platform::notifier(*c, spaceRequestsControllerProvider);
    auto pending = controller->submit(email_->get_text(), parsedMembers(members_->get_text()), note, name_->get_text(),
                                      type);
    platform::SnackbarHost* host = platform::SnackbarHost::of(*this);
    auto hostWatch = host ? platform::WidgetWatch(*host) : platform::WidgetWatch();
    pending.onResult([this, alive = lifetime_.token(), hostWatch, host](const SpaceRequestSubmitResult* result,
                                                                        std::exception_ptr) {
        if (!alive) return;
        submitting_ = false;
        if (result && result->request) {
            if (close_) close_(true);
            if (host && hostWatch.get())
                host->showSnackbar(platform::SnackbarOptions{.message = kSpaceRequestReceivedText,
                                                             .duration = std::chrono::seconds(4)});
            return;
        }
        error_ = result && result->error ? *result->error : std::string(kSpaceRequestFallbackError);
        refresh();
    });
}

platform::Future<std::optional<bool>> showRequestSpaceDialog(Gtk::Widget& context) {
    return platform::showDialog<bool>(
        context,
        [](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            return Gtk::make_managed<RequestSpaceDialog>([weak](bool made) {
                if (auto h = weak.lock()) h->close(made);
            });
        },
        platform::DialogOptions{"Request a Space"});
}

}  // namespace quorvane
