#include "app/views/veska_chat/genui/components/referral_note_editor.h"

#include "app/views/veska_chat/genui/veska_genui_style.h"
#include "app/views/veska_chat/genui/veska_write_controls.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/copy_to_clipboard.h"
#include "platform/genui/json_schema.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

bool referralOffersRewrite(const Json& data) {
    const Json* actions = veskaField(data, "actions");
    if (!actions || !actions->is_array()) return true;
    for (const auto& a : *actions)
        if (veskaTextForm(&a) == "regenerate") return true;
    return false;
}

Gtk::Button* referralButton(const char* icon, const std::string& label, const std::string& key, bool filled) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    a11y::setKey(*button, key);
    if (filled) button->get_style_context()->add_class("suggested-action");
    else button->set_relief(Gtk::RELIEF_NONE);
    button->set_size_request(48, 48);
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* glyph = Gtk::make_managed<MIcon>(icon, 18);
    a11y::exclude(*glyph);
    content->pack_start(*glyph, Gtk::PACK_SHRINK);
    content->pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
    button->add(*content);
    a11y::setName(*button, label);
    return button;
}

}  // namespace

std::optional<VeskaReferralRecipient> VeskaReferralRecipient::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const std::string name = dentalTrim(veskaTextForm(veskaField(value, "name")));
    const std::string userId = dentalTrim(veskaTextForm(veskaField(value, "userId")));
    const std::string email = dentalTrim(veskaTextForm(veskaField(value, "email")));
    if (name.empty() && userId.empty()) return std::nullopt;
    VeskaReferralRecipient r;
    r.name = name.empty() ? "your colleague" : name;
    if (!email.empty()) r.email = email;
    return r;
}

std::string VeskaReferralRecipient::line() const {
    return "For " + name + (email ? " \u00B7 " + *email : std::string());
}

VeskaReferralNoteEditor::VeskaReferralNoteEditor(const Json& data, std::function<void()> showCopied, Rewrite onRewrite)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      showCopied_(std::move(showCopied)),
      onRewrite_(std::move(onRewrite)),
      recipient_(data.contains("recipient") ? VeskaReferralRecipient::fromJson(data["recipient"]) : std::nullopt),
      offersRewrite_(referralOffersRewrite(data)) {
    installVeskaCardStyles();
    a11y::setKey(*this, "veska-referral-note");
    get_style_context()->add_class("veska-card");
    set_border_width(4);
    set_margin_top(4);
    set_margin_bottom(4);

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    a11y::setKey(*header, "veska-referral-title");
    auto* icon = Gtk::make_managed<MIcon>("forward_to_inbox", 20);
    icon->get_style_context()->add_class("veska-primary-icon");
    a11y::exclude(*icon);
    header->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* title = veskaCardLabel("Referral note", "veska-card-title");
    a11y::setRole(*title, ATK_ROLE_HEADING);
    header->pack_start(*title, Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);
    if (recipient_) {
        auto* line = veskaCardLabel(recipient_->line(), "veska-muted veska-small", "veska-referral-recipient");
        line->set_margin_top(4);
        pack_start(*line, Gtk::PACK_SHRINK);
    }

    const Json* subject = veskaField(data, "subject");
    const Json* body = veskaField(data, "body");
    a11y::setKey(subject_, "veska-referral-subject");
    subject_.set_text(subject && subject->is_string() ? subject->get<std::string>() : std::string());
    subject_.signal_changed().connect([this] { edited(); });
    auto* subjectBox = veskaLabelledField("Subject", subject_);
    subjectBox->set_margin_top(12);
    pack_start(*subjectBox, Gtk::PACK_SHRINK);

    a11y::setKey(body_, "veska-referral-body");
    body_.get_buffer()->set_text(body && body->is_string() ? body->get<std::string>() : std::string());
    body_.get_buffer()->signal_changed().connect([this] { edited(); });
    auto* bodyBox = veskaLabelledField("Note", body_, nullptr, veskaFramedText(body_, 4));
    bodyBox->set_margin_top(10);
    pack_start(*bodyBox, Gtk::PACK_SHRINK);

    auto* note = veskaCardLabel(kCopyOnly, "veska-muted veska-small", "veska-referral-copy-only-note");
    note->set_margin_top(8);
    pack_start(*note, Gtk::PACK_SHRINK);
    copiedLine_ = veskaCardLabel(kCopied, "veska-muted veska-small", "veska-referral-copied");
    copiedLine_->set_margin_top(8);
    a11y::setLiveRegion(*copiedLine_);
    copiedLine_->set_no_show_all(true);
    pack_start(*copiedLine_, Gtk::PACK_SHRINK);

    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    buttons->set_halign(Gtk::ALIGN_END);
    buttons->set_margin_top(12);
    if (offersRewrite_) {
        rewrite_ = referralButton("refresh", "Rewrite", "veska-referral-regenerate", false);
        rewrite_->signal_clicked().connect([this] { this->rewrite(); });
        buttons->pack_start(*rewrite_, Gtk::PACK_SHRINK);
    }
    copy_ = referralButton("content_copy", "Copy", "veska-referral-copy", true);
    copy_->signal_clicked().connect([this] { copy().ignore(); });
    buttons->pack_start(*copy_, Gtk::PACK_SHRINK);
    pack_start(*buttons, Gtk::PACK_SHRINK);
}

VeskaReferralNoteEditor::~VeskaReferralNoteEditor() { lifetime_.end(); }

std::string VeskaReferralNoteEditor::bodyText() const {
    auto buffer = const_cast<Gtk::TextView&>(body_).get_buffer();
    return buffer->get_text(buffer->begin(), buffer->end(), false);
}

std::string VeskaReferralNoteEditor::clipboardText() const {
    const std::string subject = dentalTrim(subject_.get_text());
    const std::string body = dentalTrim(bodyText());
    return subject.empty() ? body : subject + "\n\n" + body;
}

void VeskaReferralNoteEditor::edited() {
    if (!copied_) return;
    copied_ = false;
    copiedLine_->hide();
}

platform::Future<void> VeskaReferralNoteEditor::copy() {
    auto alive = lifetime_.token();
    auto copying = copyToClipboard(*this, clipboardText());
    const bool ok = co_await std::move(copying);
    if (!ok || !alive) co_return;
    copied_ = true;
    copiedLine_->show();
    a11y::announce(*copiedLine_, kCopied);
    if (showCopied_) showCopied_();
}

void VeskaReferralNoteEditor::rewrite() {
    if (onRewrite_) onRewrite_(dentalTrim(subject_.get_text()), dentalTrim(bodyText()), "copy");
}

platform::genui::CatalogItem buildReferralNoteEditorItem(const DentalCatalogOperations& operations) {
    using namespace platform::genui;
    auto showCopied = operations.showCopiedToast;
    Json recipient = schema::object({{"userId", schema::string("Identifier of the colleague, when they are one.")},
                                     {"name", schema::string("Their name, as it should read.")},
                                     {"email", schema::string("Their email address, if known.")}},
                                    {"name"}, "Who the note is for.");
    return {"ReferralNoteEditor",
            schema::object(
                {{"recipient", recipient},
                 {"subject", schema::string("Subject line for the note.")},
                 {"body", schema::string("The note itself.")},
                 {"deliverVia", schema::string("Always copy: it puts the note on the clipboard and writes nothing.", {"copy"})},
                 {"actions", schema::list(schema::string({}, {"regenerate", "copy"}),
                                          "Which actions to offer. copy is always offered regardless.")}},
                {"body"},
                "A referral note Veska has drafted. Copy-only: copying it to the clipboard is the only action, and "
                "nothing is sent or saved."),
            [showCopied](ComponentContext& context) -> Gtk::Widget* {
                auto dispatch = context.dispatchEvent;
                return Gtk::make_managed<VeskaReferralNoteEditor>(
                    context.data, showCopied, [dispatch](std::string subject, std::string body, std::string deliverVia) {
                        if (dispatch)
                            dispatch("referralNote.regenerate",
                                     Json{{"subject", subject}, {"body", body}, {"deliverVia", deliverVia}});
                    });
            }};
}

}  // namespace quorvane
