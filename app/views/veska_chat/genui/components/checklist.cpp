#include "app/views/veska_chat/genui/components/checklist.h"

#include <array>
#include <set>

#include "app/views/veska_chat/genui/components/veska_effect_line.h"
#include "app/views/veska_chat/genui/components/veska_picker_shell.h"
#include "app/views/veska_chat/genui/veska_genui_style.h"
#include "app/views/veska_chat/genui/veska_preview.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/genui/json_schema.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

constexpr std::array<const char*, 5> kStates{"pending", "running", "done", "failed", "skipped"};

std::string statePhrase(const std::string& state) {
    if (state == "running") return "in progress";
    if (state == "done") return "done";
    if (state == "failed") return "did not work";
    if (state == "skipped") return "skipped";
    return "";
}

}  // namespace

std::optional<VeskaChecklistItem> VeskaChecklistItem::fromJson(const Json& element) {
    if (!element.is_object()) return std::nullopt;
    VeskaChecklistItem item;
    item.key = dentalText(element, "key");
    if (item.key.empty()) return std::nullopt;
    item.label = dentalText(element, "label");
    if (item.label.empty()) item.label = item.key;
    auto c = element.find("checked");
    item.checked = c != element.end() && c->is_boolean() && c->get<bool>();
    item.detail = dentalOptionalText(element, "detail");
    if (auto s = element.find("state"); s != element.end() && s->is_string())
        for (const char* known : kStates)
            if (s->get<std::string>() == known) item.state = known;
    return item;
}

VeskaChecklistProgress VeskaChecklistProgress::of(const std::vector<VeskaChecklistItem>& items) {
    VeskaChecklistProgress p;
    std::size_t done = 0, failed = 0, skipped = 0, running = 0;
    for (const auto& i : items) {
        if (i.state) p.shown = true;
        if (i.state == "done") ++done;
        if (i.state == "failed") ++failed;
        if (i.state == "skipped") ++skipped;
        if (i.state == "running") ++running;
    }
    const std::size_t total = items.size();
    p.value = total == 0 ? 0 : static_cast<double>(done + skipped) / static_cast<double>(total);
    p.line = std::to_string(done) + " of " + std::to_string(total) + " done";
    if (failed > 0) p.line += " \u00B7 " + std::to_string(failed) + " did not work";
    if (skipped > 0) p.line += " \u00B7 " + std::to_string(skipped) + " skipped";
    if (done + failed + skipped < total && running > 0) p.line += " \u00B7 working on the next one";
    return p;
}

VeskaChecklist::VeskaChecklist(const Json& data, VeskaPreviewTool previewTool, VeskaRunTool runTool, TickHandler onTick)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      onTick_(std::move(onTick)),
      controls_("veska-checklist", "Review selection", "", Gtk::ALIGN_END, [this] { confirm().ignore(); }, [] {}),
      flow_(controls_, std::move(previewTool), std::move(runTool), [this] { refresh(); }) {
    if (auto it = data.find("items"); it != data.end() && it->is_array()) {
        std::set<std::string> seen;
        for (const auto& element : *it) {
            auto item = VeskaChecklistItem::fromJson(element);
            if (!item || !seen.insert(item->key).second) continue;
            checked_[item->key] = item->checked;
            items_.push_back(std::move(*item));
        }
    }
    confirmTool_ = dentalText(data, "confirmTool");
    if (auto a = data.find("arguments"); a != data.end() && a->is_object()) base_ = *a;
    else base_ = Json::object();

    installVeskaCardStyles();
    a11y::setKey(*this, "veska-checklist");
    get_style_context()->add_class("veska-card");
    const auto progress = VeskaChecklistProgress::of(items_);
    if (progress.shown) {
        auto* line = veskaCardLabel(progress.line, "veska-muted", "veska-checklist-progress");
        a11y::setLiveRegion(*line);
        pack_start(*line, Gtk::PACK_SHRINK);
        auto* bar = Gtk::make_managed<Gtk::ProgressBar>();
        bar->set_name("veska-checklist-progress-bar");
        bar->get_style_context()->add_class("veska-checklist-bar");
        bar->set_fraction(progress.value);
        a11y::setName(*bar, progress.line);
        pack_start(*bar, Gtk::PACK_SHRINK);
    }
    if (items_.empty()) pack_start(*veskaCardLabel(kEmpty, "veska-muted"), Gtk::PACK_SHRINK);
    for (const auto& item : items_) pack_start(*row(item), Gtk::PACK_SHRINK);

    veskaErrorLine(errorLine_, "veska-checklist-error");
    pack_start(errorLine_, Gtk::PACK_SHRINK);
    pack_start(controls_.reviewButton(), Gtk::PACK_SHRINK);
    auto* effect = Gtk::make_managed<VeskaEffectLine>(kEffect, "veska-checklist-effect");
    effect->show_all();
    effect->set_no_show_all(true);
    effect_ = effect;
    pack_start(*effect, Gtk::PACK_SHRINK);
    pack_start(controls_.actionHolder(), Gtk::PACK_SHRINK);
    refresh();
}

VeskaChecklist::~VeskaChecklist() = default;

Gtk::Widget* VeskaChecklist::row(const VeskaChecklistItem& item) {
    auto* tile = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* check = Gtk::make_managed<Gtk::CheckButton>();
    a11y::setKey(*check, "veska-checklist-item-" + item.key);
    check->set_active(checked_[item.key]);
    check->set_valign(Gtk::ALIGN_START);
    const std::string phrase = item.state ? statePhrase(*item.state) : std::string();
    a11y::setName(*check, phrase.empty() ? item.label : item.label + ", " + phrase);
    const std::string key = item.key;
    check->signal_toggled().connect([this, check, key] {
        if (syncing_) return;
        toggle(key, check->get_active());
    });
    boxes_[item.key] = check;
    tile->pack_start(*check, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = veskaCardLabel(item.label);
    a11y::exclude(*title);
    text->pack_start(*title, Gtk::PACK_SHRINK);
    if (item.detail) {
        auto* detail = veskaCardLabel(*item.detail, "veska-muted veska-small");
        a11y::exclude(*detail);
        text->pack_start(*detail, Gtk::PACK_SHRINK);
    }
    if (!phrase.empty()) {
        const std::string& s = *item.state;
        const std::string icon = s == "running" ? "autorenew" : s == "done" ? "check_circle" : s == "failed" ? "error" : "remove_circle_outline";
        std::optional<Color> colour;
        if (s == "running" || s == "done") colour = veskaThemeColour(*this, {"primary"}, Color(0xFF0B6E69));
        if (s == "failed") colour = veskaThemeColour(*this, {"error"}, Color(0xFFB3261E));
        auto* line = veskaCardChip(icon, phrase, "veska-checklist-state-" + item.key, colour, s == "done");
        a11y::exclude(*line);
        text->pack_start(*line, Gtk::PACK_SHRINK);
    }
    tile->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    return tile;
}

bool VeskaChecklist::ticked(const std::string& key) const {
    auto it = checked_.find(key);
    return it != checked_.end() && it->second;
}

Gtk::CheckButton* VeskaChecklist::box(const std::string& key) const {
    auto it = boxes_.find(key);
    return it == boxes_.end() ? nullptr : it->second;
}

void VeskaChecklist::toggle(const std::string& key, bool value) {
    const VeskaChecklistItem* item = nullptr;
    for (const auto& i : items_)
        if (i.key == key) item = &i;
    if (!item || !flow_.editing() || !item->tickable()) {
        refresh();
        return;
    }
    checked_[key] = value;
    refresh();
    if (onTick_) onTick_(key, value);
}

Json VeskaChecklist::arguments() const {
    Json out = base_;
    Json selected = Json::array(), deselected = Json::array();
    for (const auto& i : items_) (ticked(i.key) ? selected : deselected).push_back(i.key);
    out["selected"] = std::move(selected);
    out["deselected"] = std::move(deselected);
    return out;
}

platform::Future<void> VeskaChecklist::confirm() {
    if (!flow_.editing() || confirmTool_.empty() || items_.empty()) co_return;
    // The list stays locked whatever the action card ends in.
    auto reviewing = flow_.review(arguments(), confirmTool_, false);
    co_await std::move(reviewing);
}

void VeskaChecklist::refresh() {
    syncing_ = true;
    for (const auto& i : items_) {
        Gtk::CheckButton* b = boxes_[i.key];
        if (b->get_active() != ticked(i.key)) b->set_active(ticked(i.key));
        b->set_sensitive(flow_.editing() && i.tickable());
        a11y::setChecked(*b, ticked(i.key));
    }
    syncing_ = false;
    veskaShowError(errorLine_, flow_.error());
    const bool offered = !confirmTool_.empty() && !items_.empty() &&
                         (flow_.editing() || flow_.previewing());
    controls_.showReview(offered, flow_.previewing());
    effect_->set_visible(offered);
    controls_.previewNote().hide();
}

platform::genui::CatalogItem buildChecklistItem(const DentalCatalogOperations& operations) {
    using namespace platform::genui;
    auto previewTool = operations.previewTool;
    auto runTool = operations.runTool;
    Json entry = schema::object(
        {{"key", schema::string("Stable identifier for this entry.")},
         {"label", schema::string("What the entry says.")},
         {"checked", schema::boolean("Whether the entry starts ticked.")},
         {"detail", schema::string("One line of extra context under the label.")},
         {"state", schema::string("Progress for this entry when the assistant is working through the list.",
                                  {"pending", "running", "done", "failed", "skipped"})}},
        {"key", "label", "checked"});
    return {"Checklist",
            schema::object({{"items", schema::list(entry, "The list entries, in the order to show them.")},
                            {"onToggleAction", veskaActionSchema("Event dispatched when the user ticks an entry.")},
                            {"confirmTool", schema::string("Tool previewed with the ticked entries when the user "
                                                           "confirms. Omit for a list that is only a readout.")},
                            {"arguments", schema::object({}, {},
                                                         "Base arguments for confirmTool. The ticked entry keys are "
                                                         "added as `selected` and the unticked ones as `deselected`.",
                                                         true)}},
                           {"items"},
                           "A list the user can tick through, and/or a live readout of work the assistant is doing "
                           "item by item."),
            [previewTool, runTool](ComponentContext& context) -> Gtk::Widget* {
                VeskaChecklist::TickHandler onTick;
                auto a = context.data.find("onToggleAction");
                if (a != context.data.end() && !a->is_null() && context.dispatchEvent) {
                    auto dispatch = context.dispatchEvent;
                    onTick = [dispatch](const std::string& key, bool checked) {
                        dispatch("checklist.toggle", Json{{"key", key}, {"checked", checked}});
                    };
                }
                return Gtk::make_managed<VeskaChecklist>(context.data, previewTool, runTool, std::move(onTick));
            }};
}

}  // namespace quorvane
