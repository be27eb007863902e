#include "app/views/veska_chat/genui/components/veska_picker_shell.h"

#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <cctype>

#include "app/views/auth/widgets/auth_styles.h"
#include "app/views/veska_chat/genui/dental_catalog.h"
#include "app/views/veska_chat/genui/veska_genui_style.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/genui/json_schema.h"
#include "platform/genui/surface_controller.h"
#include "platform/ui/virtual_list.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kPickerCss =
    ".veska-chip { background-color: @surface_container_highest; border-radius: 8px; padding: 2px 8px; }\n"
    ".veska-cdt-badge { background-color: @primary_container; color: @on_primary_container; border-radius: 4px;"
    " padding: 2px 6px; font-size: 11px; letter-spacing: 0.5px; font-weight: 600; }\n"
    ".veska-picker-row { padding: 4px 6px; border-radius: 8px; }\n";

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool contains(const std::string& text, const std::string& lowQuery) { return lower(text).find(lowQuery) != std::string::npos; }

Gtk::Widget* chipView(const VeskaPickerChip& chip) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    box->get_style_context()->add_class("veska-chip");
    box->set_halign(Gtk::ALIGN_START);
    if (!chip.icon.empty()) {
        auto* glyph = Gtk::make_managed<MIcon>(chip.icon, 14);
        glyph->get_style_context()->add_class(chip.primary ? "veska-primary-icon" : "veska-muted");
        a11y::exclude(*glyph);
        box->pack_start(*glyph, Gtk::PACK_SHRINK);
    }
    box->pack_start(*veskaCardLabel(chip.label, "veska-small veska-muted"), Gtk::PACK_SHRINK);
    return box;
}

// The parts of a row the card changes after building it.
struct RowParts {
    MIcon* mark = nullptr;
    Gtk::Box* leading = nullptr;
    Gtk::Label* title = nullptr;
    Gtk::Label* subtitle = nullptr;
    Gtk::FlowBox* chips = nullptr;
};

RowParts* partsOf(Gtk::Widget& row) { return static_cast<RowParts*>(row.get_data("veska-picker-row")); }

}  // namespace

bool VeskaPickerOption::matches(const std::string& query) const {
    if (query.empty()) return true;
    const std::string q = lower(query);
    if (contains(title, q) || (subtitle && contains(*subtitle, q))) return true;
    return std::any_of(searchTerms.begin(), searchTerms.end(), [&](const std::string& t) { return contains(t, q); });
}

VeskaPickerShell::VeskaPickerShell(VeskaPickerSetup setup)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), setup_(std::move(setup)) {
    installVeskaCardStyles();
    installScreenStyleOnce("veska-pickers", kPickerCss);
    set_name(setup_.cardKey);
    get_style_context()->add_class("veska-card");
    for (std::size_t i = 0; i < setup_.options.size(); ++i) indexOf_.emplace(setup_.options[i].id, i);
    for (const auto& id : setup_.preselected)
        if (!isSelected(id)) selected_.push_back(id);

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* icon = Gtk::make_managed<MIcon>(setup_.icon, 20);
    icon->get_style_context()->add_class("veska-primary-icon");
    a11y::exclude(*icon);
    header->pack_start(*icon, Gtk::PACK_SHRINK);
    header->pack_start(*veskaCardLabel(setup_.prompt, "veska-card-title", "veska-picker-prompt"), Gtk::PACK_EXPAND_WIDGET);
    pack_start(*header, Gtk::PACK_SHRINK);

    if (setup_.options.size() >= kSearchFrom) {
        search_ = Gtk::make_managed<Gtk::SearchEntry>();
        search_->set_name("veska-picker-search");
        search_->set_placeholder_text(setup_.searchHint);
        a11y::setName(*search_, setup_.searchHint);
        search_->signal_changed().connect([this] {
            const std::string q = dentalTrim(search_->get_text());
            if (q == query_) return;
            query_ = q;
            redrawBody();
        });
        search_->signal_activate().connect([this] {
            if (confirm_ && confirm_->get_sensitive()) submit();
        });
        pack_start(*search_, Gtk::PACK_SHRINK);
    }

    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    pack_start(*body_, Gtk::PACK_SHRINK);
    footer_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    pack_start(*footer_, Gtk::PACK_SHRINK);
    bottom_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    pack_start(*bottom_, Gtk::PACK_SHRINK);
    makeConfirm();
    redrawBody();
    refreshFooter();
    show_all();
}

void VeskaPickerShell::update(std::vector<VeskaPickerOption> options, std::vector<std::string> preselected) {
    std::vector<std::string> fresh;
    for (const auto& id : preselected)
        if (std::find(setup_.preselected.begin(), setup_.preselected.end(), id) == setup_.preselected.end())
            fresh.push_back(id);
    setup_.options = std::move(options);
    setup_.preselected = std::move(preselected);
    indexOf_.clear();
    for (std::size_t i = 0; i < setup_.options.size(); ++i) indexOf_.emplace(setup_.options[i].id, i);
    if (!fresh.empty()) {
        if (setup_.multiSelect) {
            for (const auto& id : fresh)
                if (!isSelected(id)) selected_.push_back(id);
        } else {
            selected_ = {fresh.back()};
        }
    }
    std::erase_if(selected_, [this](const std::string& id) { return !indexOf_.contains(id); });
    makeConfirm();
    redrawBody();
    refreshFooter();
}

void VeskaPickerShell::makeConfirm() {
    if (confirm_ || settled_ || setup_.options.empty()) return;
    confirm_ = Gtk::make_managed<Gtk::Button>(setup_.multiSelect ? "Use selected" : "Continue");
    confirm_->set_name("veska-picker-confirm");
    confirm_->get_style_context()->add_class("suggested-action");
    confirm_->set_size_request(48, 48);
    confirm_->signal_clicked().connect([this] { submit(); });
    bottom_->pack_end(*confirm_, Gtk::PACK_SHRINK);
    confirm_->show();
}

bool VeskaPickerShell::isSelected(const std::string& id) const {
    return std::find(selected_.begin(), selected_.end(), id) != selected_.end();
}

void VeskaPickerShell::toggle(const std::string& id) {
    if (settled_ || !indexOf_.contains(id)) return;
    if (setup_.multiSelect) {
        auto it = std::find(selected_.begin(), selected_.end(), id);
        if (it != selected_.end())
            selected_.erase(it);
        else
            selected_.push_back(id);
    } else {
        selected_ = {id};
    }
    refreshMarks();
    refreshFooter();
}

void VeskaPickerShell::submit() {
    if (settled_) return;
    std::vector<std::string> ids;
    for (const auto& option : setup_.options)
        if (isSelected(option.id)) ids.push_back(option.id);
    if (ids.empty()) return;
    settle();
    if (setup_.onSubmit) setup_.onSubmit(VeskaPickerSelection{std::move(ids), {}});
}

void VeskaPickerShell::settle() {
    if (settled_) return;
    settled_ = true;
    if (search_) search_->hide();
    footer_->hide();
    for (auto* child : bottom_->get_children()) bottom_->remove(*child);
    confirm_ = nullptr;
    auto* done = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    done->set_name("veska-picker-settled");
    auto* check = Gtk::make_managed<MIcon>("check_circle", 18);
    check->get_style_context()->add_class("veska-primary-icon");
    a11y::exclude(*check);
    done->pack_start(*check, Gtk::PACK_SHRINK);
    auto* line = veskaCardLabel("Sent to Veska.", "veska-muted");
    a11y::setLiveRegion(*line);
    done->pack_start(*line, Gtk::PACK_SHRINK);
    bottom_->pack_start(*done, Gtk::PACK_SHRINK);
    bottom_->show_all();
    refreshMarks();
    a11y::announce(*line, "Sent to Veska.");
}

Gtk::Widget* VeskaPickerShell::makeRow(const VeskaPickerOption& option) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_relief(Gtk::RELIEF_NONE);
    button->get_style_context()->add_class("veska-picker-row");
    button->set_size_request(-1, 48);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* parts = new RowParts;
    button->set_data("veska-picker-row", parts, [](void* p) { delete static_cast<RowParts*>(p); });
    parts->mark = Gtk::make_managed<MIcon>("radio_button_unchecked", 22);
    a11y::exclude(*parts->mark);
    parts->mark->set_valign(Gtk::ALIGN_START);
    box->pack_start(*parts->mark, Gtk::PACK_SHRINK);
    parts->leading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    box->pack_start(*parts->leading, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    parts->title = veskaCardLabel("");
    parts->subtitle = veskaCardLabel("", "veska-muted veska-small");
    parts->subtitle->set_no_show_all(true);
    parts->chips = Gtk::make_managed<Gtk::FlowBox>();
    parts->chips->set_selection_mode(Gtk::SELECTION_NONE);
    parts->chips->set_column_spacing(6);
    parts->chips->set_row_spacing(4);
    parts->chips->set_can_focus(false);
    parts->chips->set_no_show_all(true);
    parts->chips->set_homogeneous(false);
    parts->chips->set_max_children_per_line(12);
    texts->pack_start(*parts->title, Gtk::PACK_SHRINK);
    texts->pack_start(*parts->subtitle, Gtk::PACK_SHRINK);
    texts->pack_start(*parts->chips, Gtk::PACK_SHRINK);
    box->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    button->add(*box);
    button->signal_clicked().connect([this, button] {
        const char* id = static_cast<const char*>(button->get_data("veska-picker-id"));
        if (id) toggle(id);
    });
    // Space ticks the row; Enter commits what is ticked.
    button->signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter) return false;
            if (confirm_ && confirm_->get_sensitive()) submit();
            return true;
        },
        false);
    bindRow(*button, option);
    return button;
}

void VeskaPickerShell::bindRow(Gtk::Widget& row, const VeskaPickerOption& option) {
    auto* parts = partsOf(row);
    row.set_name("veska-picker-row-" + option.id);
    row.set_data("veska-picker-id", g_strdup(option.id.c_str()), g_free);
    parts->title->set_text(option.title);
    parts->subtitle->set_text(option.subtitle.value_or(""));
    parts->subtitle->set_visible(option.subtitle.has_value());
    for (auto* child : parts->leading->get_children()) parts->leading->remove(*child);
    if (option.leading)
        if (auto* view = option.leading()) parts->leading->pack_start(*view, Gtk::PACK_SHRINK);
    parts->leading->show_all();
    for (auto* child : parts->chips->get_children()) parts->chips->remove(*child);
    for (const auto& chip : option.chips) {
        auto* view = chipView(chip);
        view->show_all();
        parts->chips->add(*view);
        if (auto* holder = view->get_parent()) holder->set_can_focus(false);
    }
    parts->chips->set_visible(!option.chips.empty());
    std::string name = option.title;
    if (option.subtitle) name += ", " + *option.subtitle;
    for (const auto& chip : option.chips) name += ", " + chip.label;
    a11y::setName(row, name);
    const bool on = isSelected(option.id);
    parts->mark->setIcon(setup_.multiSelect ? (on ? "check_box" : "check_box_outline_blank")
                                            : (on ? "radio_button_checked" : "radio_button_unchecked"));
    auto style = parts->mark->get_style_context();
    style->remove_class(on ? "veska-muted" : "veska-primary-icon");
    style->add_class(on ? "veska-primary-icon" : "veska-muted");
    if (setup_.multiSelect)
        a11y::setChecked(row, on);
    else
        a11y::setSelection(row, true, on);
    row.set_sensitive(!settled_);
}

void VeskaPickerShell::refreshMarks() {
    for (auto& [id, row] : rows_) bindRow(*row, setup_.options[indexOf_.at(id)]);
    if (lazy_)
        for (const auto& key : lazy_->keys())
            if (lazy_->rowContent(key)) lazy_->update(key);
}

void VeskaPickerShell::refreshFooter() {
    if (confirm_) confirm_->set_sensitive(!selected_.empty());
}

void VeskaPickerShell::redrawBody() {
    for (auto* child : body_->get_children()) body_->remove(*child);
    rows_.clear();
    lazy_ = nullptr;
    if (setup_.options.empty()) {
        auto* notice = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        notice->set_name("veska-picker-empty");
        auto* inbox = Gtk::make_managed<MIcon>("inbox", 18);
        inbox->get_style_context()->add_class("veska-muted");
        a11y::exclude(*inbox);
        notice->pack_start(*inbox, Gtk::PACK_SHRINK);
        auto* text = veskaCardLabel(setup_.emptyText, "veska-muted");
        a11y::setLiveRegion(*text);
        notice->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        body_->pack_start(*notice, Gtk::PACK_SHRINK);
        body_->show_all();
        return;
    }
    std::vector<std::string> shown;
    for (const auto& option : setup_.options)
        if (option.matches(query_)) shown.push_back(option.id);
    if (shown.empty()) {
        auto* text = veskaCardLabel("Nothing here matches \u201C" + query_ + "\u201D.", "veska-muted", "veska-picker-no-matches");
        a11y::setLiveRegion(*text);
        body_->pack_start(*text, Gtk::PACK_SHRINK);
        body_->show_all();
        return;
    }
    if (shown.size() <= kLazyAbove) {
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        a11y::setRole(*column, setup_.multiSelect ? ATK_ROLE_LIST : ATK_ROLE_LIST_BOX);
        a11y::setName(*column, setup_.prompt);
        for (const auto& id : shown) {
            auto* row = makeRow(setup_.options[indexOf_.at(id)]);
            rows_.emplace(id, row);
            column->pack_start(*row, Gtk::PACK_SHRINK);
        }
        body_->pack_start(*column, Gtk::PACK_SHRINK);
        body_->show_all();
        return;
    }
    platform::VirtualList::RowBuilder builder;
    builder.typeOf = [](const std::string&) { return 0; };
    builder.create = [this](int) { return makeRow(setup_.options.front()); };
    builder.bind = [this](Gtk::Widget& row, const std::string& key) { bindRow(row, setup_.options[indexOf_.at(key)]); };
    builder.estimatedHeight = [](int) { return 52.0; };
    builder.accessibleName = [this](const std::string& key) { return setup_.options[indexOf_.at(key)].title; };
    platform::VirtualList::Options options;
    options.accessibleName = setup_.prompt;
    lazy_ = platform::VirtualList::create(std::move(builder), options);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_name("veska-picker-virtualized-list");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
    scroller->set_size_request(-1, kLazyHeight);
    scroller->add(lazy_->widget());
    lazy_->setKeys(std::move(shown));
    body_->pack_start(*scroller, Gtk::PACK_SHRINK);
    body_->show_all();
}

std::optional<std::string> veskaPickerString(const Json& data, const char* key) {
    if (!data.is_object()) return std::nullopt;
    auto it = data.find(key);
    if (it == data.end() || it->is_null()) return std::nullopt;
    std::string text = it->is_string() ? it->get<std::string>() : it->dump();
    text = dentalTrim(text);
    if (text.empty()) return std::nullopt;
    return text;
}

std::vector<Json> veskaPickerRows(const Json& data, const char* key) {
    std::vector<Json> out;
    if (!data.is_object()) return out;
    auto it = data.find(key);
    if (it == data.end() || !it->is_array()) return out;
    for (const auto& v : *it)
        if (v.is_object()) out.push_back(v);
    return out;
}

bool veskaPickerFlag(const Json& data, const char* key) {
    if (!data.is_object()) return false;
    auto it = data.find(key);
    return it != data.end() && it->is_boolean() && it->get<bool>();
}

void veskaEmitPickerSelection(platform::genui::ComponentContext& context, const Json& properties,
                              const VeskaPickerSelection& selection, const std::string& defaultAction) {
    context.dataContext.write(context.id + ".selectedIds", Json(selection.selectedIds));
    if (!selection.emails.empty()) context.dataContext.write(context.id + ".emails", Json(selection.emails));
    std::string name = defaultAction;
    Json actionContext = Json::object();
    if (auto a = properties.find("onSelectAction"); a != properties.end() && a->is_object()) {
        if (auto e = a->find("event"); e != a->end() && e->is_object()) {
            if (auto n = e->find("name"); n != e->end() && n->is_string() && !dentalTrim(n->get<std::string>()).empty())
                name = dentalTrim(n->get<std::string>());
            if (auto c = e->find("context"); c != e->end() && c->is_object())
                for (auto it = c->begin(); it != c->end(); ++it) actionContext[it.key()] = it.value();
        }
    }
    actionContext["selectedIds"] = selection.selectedIds;
    if (!selection.emails.empty()) actionContext["emails"] = selection.emails;
    if (context.dispatchEvent) context.dispatchEvent(name, std::move(actionContext));
}

Json veskaActionSchema(const std::string& description) {
    using namespace platform::genui;
    return Json{{"oneOf",
                 Json::array({schema::object({{"event", schema::object({{"name", schema::string()},
                                                                        {"context", schema::object({}, {}, {}, true)}},
                                                                       {"name"})}},
                                             {"event"}),
                              schema::object({{"functionCall", schema::object({}, {}, {}, true)}}, {"functionCall"})})},
                {"description", description}};
}

Json veskaPickerSchema(const char* listKey, const std::string& listDescription, Json rowSchema,
                       const std::string& description) {
    using namespace platform::genui;
    Json action = veskaActionSchema("Action dispatched when the user commits their choice. The selected ids travel "
                                    "in the event context as `selectedIds`.");
    return schema::object({{"prompt", schema::string("The question being asked, e.g. \"Which case?\".")},
                           {listKey, schema::list(std::move(rowSchema), listDescription)},
                           {"multiSelect", schema::boolean("Whether more than one entry may be chosen.")},
                           {"onSelectAction", std::move(action)}},
                          {listKey}, description);
}

std::function<void(VeskaPickerSelection)> veskaPickerCommit(platform::genui::ComponentContext& context,
                                                            const std::string& defaultAction) {
    // The data context lives as long as the surface keeps the component; the
    // properties are copied and read once, at the commit.
    auto* data = &context.dataContext;
    auto dispatch = context.dispatchEvent;
    Json properties = context.data;
    std::string id = context.id;
    return [data, dispatch, properties, id, defaultAction](VeskaPickerSelection selection) {
        platform::genui::ComponentContext c{properties, id, {}, {}, {}, dispatch, *data, {}, {}};
        veskaEmitPickerSelection(c, properties, selection, defaultAction);
    };
}

Gtk::Widget* veskaPickerCard(platform::genui::ComponentContext& context, VeskaPickerSetup setup,
                             const std::string& defaultAction) {
    setup.onSubmit = veskaPickerCommit(context, defaultAction);
    return Gtk::make_managed<VeskaPickerShell>(std::move(setup));
}

}  // namespace quorvane
