#include "app/views/veska_chat/genui/components/review_diff.h"

#include <glibmm/markup.h>

#include "app/models/ai/veska_tool_copy.h"
#include "app/views/veska_chat/genui/components/veska_effect_line.h"
#include "app/views/veska_chat/genui/veska_genui_style.h"
#include "app/views/veska_chat/genui/veska_preview.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/genui/json_schema.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

constexpr std::size_t kCollapseAfter = 160;

std::string formatted(const Json& element, const char* key) {
    auto it = element.find(key);
    return VeskaToolCopy::formatFieldValue(it == element.end() ? Json(nullptr) : *it);
}

// A value cut to six lines until the row is expanded.
void showLines(Gtk::Label& label, bool cut) {
    label.set_lines(cut ? 6 : -1);
    label.set_ellipsize(cut ? Pango::ELLIPSIZE_END : Pango::ELLIPSIZE_NONE);
}

}  // namespace

std::optional<VeskaDiffEntry> VeskaDiffEntry::fromJson(const Json& element) {
    if (!element.is_object()) return std::nullopt;
    VeskaDiffEntry e;
    e.field = dentalText(element, "field");
    if (e.field.empty()) return std::nullopt;
    e.label = dentalText(element, "label");
    if (e.label.empty()) e.label = VeskaToolCopy::humanizeFieldName(e.field);
    e.before = formatted(element, "before");
    e.after = formatted(element, "after");
    auto u = element.find("unchanged");
    e.unchanged = u != element.end() && u->is_boolean() && u->get<bool>();
    return e;
}

bool VeskaDiffEntry::collapsible() const {
    const auto length = [](const std::string& s) { return g_utf8_strlen(s.c_str(), static_cast<gssize>(s.size())); };
    return static_cast<std::size_t>(length(before)) > kCollapseAfter ||
           static_cast<std::size_t>(length(after)) > kCollapseAfter;
}

std::string VeskaReviewDiff::headline(std::size_t changes) {
    if (changes == 0) return "Nothing would change";
    if (changes == 1) return "One change to review";
    return std::to_string(changes) + " changes to review";
}

std::string VeskaReviewDiff::spoken(const std::string& value) {
    const std::string t = dentalTrim(value);
    return t.empty() ? std::string("Empty") : t;
}

VeskaReviewDiff::VeskaReviewDiff(const Json& data, VeskaPreviewTool previewTool, VeskaRunTool runTool)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10),
      controls_("veska-review-diff", "Review changes", "", Gtk::ALIGN_END, [this] { submit().ignore(); }, [] {}),
      flow_(controls_, std::move(previewTool), std::move(runTool), [this] { refresh(); }) {
    if (auto it = data.find("entries"); it != data.end() && it->is_array())
        for (const auto& element : *it)
            if (auto e = VeskaDiffEntry::fromJson(element)) entries_.push_back(std::move(*e));
    submitTool_ = dentalText(data, "submitTool");
    if (auto a = data.find("arguments"); a != data.end() && a->is_object()) arguments_ = *a;
    else arguments_ = Json::object();

    installVeskaCardStyles();
    a11y::setKey(*this, "veska-review-diff");
    get_style_context()->add_class("veska-card");
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* icon = Gtk::make_managed<MIcon>("compare_arrows", 20);
    icon->get_style_context()->add_class("veska-primary-icon");
    a11y::exclude(*icon);
    header->pack_start(*icon, Gtk::PACK_SHRINK);
    header->pack_start(*veskaCardLabel(headline(changes()), "veska-card-title", "veska-review-diff-headline"),
                       Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);

    std::string unchanged;
    for (const auto& e : entries_) {
        if (e.isChange()) pack_start(*row(e), Gtk::PACK_SHRINK);
        else unchanged += (unchanged.empty() ? "" : ", ") + e.label;
    }
    if (!unchanged.empty())
        pack_start(*veskaCardLabel("Unchanged: " + unchanged, "veska-muted veska-small", "veska-review-diff-unchanged"),
                   Gtk::PACK_SHRINK);

    veskaErrorLine(errorLine_, "veska-review-diff-error");
    pack_start(errorLine_, Gtk::PACK_SHRINK);
    pack_start(controls_.reviewButton(), Gtk::PACK_SHRINK);
    auto* effect = Gtk::make_managed<VeskaEffectLine>(kEffect, "veska-review-diff-effect");
    effect->show_all();
    effect->set_no_show_all(true);
    effect_ = effect;
    pack_start(*effect, Gtk::PACK_SHRINK);
    pack_start(controls_.actionHolder(), Gtk::PACK_SHRINK);
    refresh();
}

VeskaReviewDiff::~VeskaReviewDiff() = default;

std::size_t VeskaReviewDiff::changes() const {
    std::size_t n = 0;
    for (const auto& e : entries_) n += e.isChange() ? 1 : 0;
    return n;
}

Gtk::Widget* VeskaReviewDiff::row(const VeskaDiffEntry& e) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    auto* blocks = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    blocks->pack_start(*veskaCardLabel(e.label, "veska-muted"), Gtk::PACK_SHRINK);
    const std::string before = spoken(e.before), after = spoken(e.after);

    blocks->pack_start(*veskaCardLabel("Now", "veska-muted veska-small"), Gtk::PACK_SHRINK);
    auto* was = veskaCardLabel("", "veska-muted", "veska-diff-before-" + e.field);
    was->set_markup("<s>" + Glib::Markup::escape_text(before) + "</s>");
    blocks->pack_start(*was, Gtk::PACK_SHRINK);

    auto* afterCaption = veskaCardLabel("After", "veska-small");
    veskaPaintWith(*afterCaption, veskaThemeColour(*this, {"primary"}, Color(0xFF0B6E69)), true);
    blocks->pack_start(*afterCaption, Gtk::PACK_SHRINK);
    auto* becomes = veskaCardLabel(after, nullptr, "veska-diff-after-" + e.field);
    blocks->pack_start(*becomes, Gtk::PACK_SHRINK);
    a11y::merge(*blocks, e.label + ". Was: " + before + ". Becomes: " + after + ".");
    box->pack_start(*blocks, Gtk::PACK_SHRINK);

    if (e.collapsible()) {
        showLines(*was, true);
        showLines(*becomes, true);
        auto* more = Gtk::make_managed<Gtk::Button>("Show more");
        a11y::setKey(*more, "veska-diff-expand-" + e.field);
        more->set_relief(Gtk::RELIEF_NONE);
        more->set_size_request(48, 48);
        more->set_halign(Gtk::ALIGN_START);
        auto expanded = std::make_shared<bool>(false);
        more->signal_clicked().connect([more, was, becomes, expanded] {
            *expanded = !*expanded;
            showLines(*was, !*expanded);
            showLines(*becomes, !*expanded);
            more->set_label(*expanded ? "Show less" : "Show more");
            a11y::setExpanded(*more, *expanded);
        });
        a11y::setExpanded(*more, false);
        box->pack_start(*more, Gtk::PACK_SHRINK);
    }
    return box;
}

platform::Future<void> VeskaReviewDiff::submit() {
    if (!flow_.editing() || changes() == 0) co_return;
    // No way back from here: a cancelled or failed run stays on show.
    auto reviewing = flow_.review(arguments_, submitTool_, false);
    co_await std::move(reviewing);
}

void VeskaReviewDiff::refresh() {
    const bool open = flow_.editing() || flow_.previewing();
    veskaShowError(errorLine_, flow_.error());
    controls_.showReview(open, flow_.previewing());
    if (flow_.editing()) controls_.reviewButton().set_sensitive(changes() > 0);
    effect_->set_visible(open);
    // The action card speaks for itself; the form's note is not shown here.
    controls_.previewNote().hide();
}

platform::genui::CatalogItem buildReviewDiffItem(const DentalCatalogOperations& operations) {
    using namespace platform::genui;
    auto previewTool = operations.previewTool;
    auto runTool = operations.runTool;
    Json entry = schema::object({{"field", schema::string("Machine field name, e.g. title.")},
                                 {"label", schema::string("Human label for the field.")},
                                 {"before", schema::string("Current value, read from the record at preview time.")},
                                 {"after", schema::string("Value after the change.")},
                                 {"unchanged", schema::boolean("True when before and after are the same.")}},
                                {"field"});
    return {"ReviewDiff",
            schema::object({{"entries", schema::list(entry, "One row per field being compared.")},
                            {"submitTool", schema::string("Tool previewed when the user chooses to go ahead.")},
                            {"arguments", schema::object({}, {}, "Arguments the tool will be previewed with.", true)}},
                           {"entries", "submitTool"},
                           "A field-by-field before/after comparison of a change Veska wants to make, shown for "
                           "review before anything is written."),
            [previewTool, runTool](ComponentContext& context) -> Gtk::Widget* {
                return Gtk::make_managed<VeskaReviewDiff>(context.data, previewTool, runTool);
            }};
}

}  // namespace quorvane
