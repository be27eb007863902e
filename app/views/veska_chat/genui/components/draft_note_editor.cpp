#include "app/views/veska_chat/genui/components/draft_note_editor.h"

#include <gtkmm/spinner.h>

#include "app/views/veska_chat/genui/components/veska_effect_line.h"
#include "app/views/veska_chat/genui/veska_genui_style.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/save/save_to_button.h"
#include "platform/genui/json_schema.h"
#include "platform/time/clock.h"

namespace quorvane {

namespace {

// The data's text as sent (not trimmed), empty when absent.
std::string rawText(const nlohmann::ordered_json& data, const char* key) {
    auto it = data.find(key);
    return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool offers(const nlohmann::ordered_json& data, const char* action) {
    auto it = data.find("actions");
    if (it == data.end() || !it->is_array()) return true;
    for (const auto& v : *it)
        if (v.is_string() && v.get<std::string>() == action) return true;
    return false;
}

}  // namespace

DentalDraftNoteEditor::DentalDraftNoteEditor(
    const nlohmann::ordered_json& data, std::function<platform::Future<bool>(std::string, std::string)> saveToCase,
    std::function<void(std::string, std::string)> onRegenerate, std::function<ArtifactCaseContext()> caseContext,
    std::string effect)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      saveToCase_(std::move(saveToCase)),
      onRegenerate_(std::move(onRegenerate)),
      caseContext_(std::move(caseContext)),
      offerSave_(offers(data, "save_to_case")),
      offerRegenerate_(offers(data, "regenerate")) {
    installVeskaCardStyles();
    set_name("dental-draft-note-editor");
    get_style_context()->add_class("veska-card");

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* icon = Gtk::make_managed<MIcon>("edit_note", 20);
    icon->get_style_context()->add_class("veska-primary-icon");
    a11y::exclude(*icon);
    header->pack_start(*icon, Gtk::PACK_SHRINK);
    title_.set_name("draft-note-title");
    title_.set_has_frame(false);
    title_.set_placeholder_text("Note title");
    title_.set_text(rawText(data, "title"));
    title_.get_style_context()->add_class("veska-card-title");
    a11y::setName(title_, "Note title");
    header->pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*header, Gtk::PACK_SHRINK);

    body_.set_name("draft-note-body");
    body_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    body_.get_buffer()->set_text(rawText(data, "body"));
    body_.set_left_margin(8);
    body_.set_right_margin(8);
    body_.set_top_margin(6);
    body_.set_bottom_margin(6);
    // At least four lines; it grows with its text.
    body_.set_size_request(-1, 4 * 20 + 12);
    body_.get_style_context()->add_class("veska-card");
    a11y::setName(body_, "Draft note");
    pack_start(body_, Gtk::PACK_SHRINK);

    error_.set_name("draft-note-error");
    error_.set_xalign(0);
    error_.set_line_wrap(true);
    error_.get_style_context()->add_class("veska-error-text");
    error_.set_no_show_all(true);
    pack_start(error_, Gtk::PACK_SHRINK);

    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_halign(Gtk::ALIGN_END);
    if (offerRegenerate_) {
        regenerate_ = Gtk::make_managed<Gtk::Button>();
        regenerate_->set_name("draft-note-regenerate");
        auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        auto* glyph = Gtk::make_managed<MIcon>("refresh", 16);
        a11y::exclude(*glyph);
        content->pack_start(*glyph, Gtk::PACK_SHRINK);
        content->pack_start(*Gtk::make_managed<Gtk::Label>("Regenerate"), Gtk::PACK_SHRINK);
        regenerate_->add(*content);
        a11y::setName(*regenerate_, "Regenerate");
        regenerate_->signal_clicked().connect([this] {
            if (onRegenerate_) onRegenerate_(dentalTrim(title_.get_text()), dentalTrim(bodyText()));
        });
        regenerate_->show_all();
        regenerate_->set_no_show_all(true);
        row->pack_start(*regenerate_, Gtk::PACK_SHRINK);
    }
    saveTo_ = Gtk::make_managed<SaveToButton>([this] { return buildArtifact(); }, true);
    saveTo_->set_name("draft-note-save-to");
    row->pack_start(*saveTo_, Gtk::PACK_SHRINK);
    if (offerSave_) {
        save_ = Gtk::make_managed<Gtk::Button>();
        save_->set_name("draft-note-save");
        save_->get_style_context()->add_class("suggested-action");
        save_->add(saveContent_);
        save_->signal_clicked().connect([this] { save().ignore(); });
        row->pack_start(*save_, Gtk::PACK_SHRINK);
    }
    pack_start(*row, Gtk::PACK_SHRINK);
    if (offerSave_) {
        auto* line = Gtk::make_managed<VeskaEffectLine>(effect, "draft-note-effect");
        line->show_all();
        line->set_no_show_all(true);
        effect_ = line;
        pack_start(*line, Gtk::PACK_SHRINK);
    }
    refresh();
}

DentalDraftNoteEditor::~DentalDraftNoteEditor() { lifetime_.end(); }

std::string DentalDraftNoteEditor::bodyText() const {
    auto buffer = const_cast<Gtk::TextView&>(body_).get_buffer();
    return buffer->get_text(buffer->begin(), buffer->end(), false);
}

SavedArtifact DentalDraftNoteEditor::buildArtifact() const {
    const ArtifactCaseContext context = caseContext_ ? caseContext_() : ArtifactCaseContext{};
    const std::string title = dentalTrim(title_.get_text());
    return SavedArtifact::text(bodyText(), context.caseId, context.caseTitle, platform::Clock::system().now().toLocal(),
                               title.empty() ? "Clinical note" : title);
}

void DentalDraftNoteEditor::refresh() {
    const bool editable = !saved_;
    title_.set_editable(editable);
    body_.set_editable(editable);
    body_.set_cursor_visible(editable);
    if (saveError_) {
        error_.set_text(*saveError_);
        error_.show();
    } else {
        error_.hide();
    }
    if (regenerate_) {
        regenerate_->set_visible(!saved_);
        regenerate_->set_sensitive(!saving_);
    }
    saveTo_->setEnabled(!saving_);
    if (save_) {
        for (Gtk::Widget* c : saveContent_.get_children()) saveContent_.remove(*c);
        if (saving_) {
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->set_size_request(16, 16);
            spinner->start();
            saveContent_.pack_start(*spinner, Gtk::PACK_SHRINK);
        } else {
            auto* glyph = Gtk::make_managed<MIcon>(saved_ ? "check" : "save", 16);
            a11y::exclude(*glyph);
            saveContent_.pack_start(*glyph, Gtk::PACK_SHRINK);
        }
        const std::string label = saved_ ? "Saved as comment" : "Save as comment";
        saveLabel_.set_text(label);
        if (saveLabel_.get_parent() == nullptr) saveContent_.pack_start(saveLabel_, Gtk::PACK_SHRINK);
        else saveContent_.reorder_child(saveLabel_, -1);
        a11y::setName(*save_, label);
        save_->set_sensitive(!saving_ && !saved_);
        saveContent_.show_all();
    }
    if (effect_) effect_->set_visible(!saved_);
}

platform::Future<void> DentalDraftNoteEditor::save() {
    if (saving_ || saved_) co_return;
    auto alive = lifetime_.token();
    saving_ = true;
    saveError_.reset();
    refresh();
    bool ok = false;
    try {
        auto saving = saveToCase_ ? saveToCase_(dentalTrim(title_.get_text()), dentalTrim(bodyText()))
                                  : platform::Future<bool>::ready(false);
        ok = co_await std::move(saving);
    } catch (...) {
        ok = false;
    }
    if (!alive) co_return;
    saving_ = false;
    saved_ = ok;
    saveError_ = ok ? std::nullopt : std::optional<std::string>(kSaveFailed);
    refresh();
}

platform::genui::CatalogItem buildDraftNoteEditorItem(const DentalCatalogOperations& operations) {
    using namespace platform::genui;
    auto saveToCase = operations.saveToCase;
    auto caseContext = operations.caseContext;
    return {"DraftNoteEditor",
            schema::object({{"title", schema::string("Short title for the note.")},
                            {"body", schema::string("The complete draft note text.")},
                            {"actions", schema::list(schema::string({}, {"save_to_case", "regenerate"}),
                                                     "Actions to offer the user.")}},
                           {"title", "body"}, "Editable clinical note draft with a save action."),
            [saveToCase, caseContext](ComponentContext& context) -> Gtk::Widget* {
                auto dispatch = context.dispatchEvent;
                return Gtk::make_managed<DentalDraftNoteEditor>(
                    context.data, saveToCase,
                    [dispatch](std::string title, std::string body) {
                        dispatch("note.regenerate", nlohmann::ordered_json{{"title", title}, {"body", body}});
                    },
                    caseContext);
            }};
}

}  // namespace quorvane
