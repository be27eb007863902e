#include "app/views/veska_chat/genui/components/form_card.h"

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/scrolledwindow.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <regex>
#include <set>

#include "app/views/veska_chat/genui/components/veska_effect_line.h"
#include "app/views/veska_chat/genui/veska_genui_style.h"
#include "app/views/veska_chat/genui/veska_preview.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/genui/json_schema.h"
#include "platform/time/date_time.h"
#include "platform/ui/pickers.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

constexpr std::array<const char*, 6> kKinds{"text", "longText", "number", "date", "select", "email"};

// The value's text as it was sent, none when it is not text.
std::optional<std::string> rawText(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

platform::CivilDate today() {
    const auto now = std::chrono::time_point_cast<platform::DateTime::Microseconds>(std::chrono::system_clock::now());
    return platform::CivilDate::fromDateTime(platform::DateTime::fromWallTime(now, true));
}

}  // namespace

std::optional<VeskaFormField> VeskaFormField::fromJson(const Json& element) {
    if (!element.is_object()) return std::nullopt;
    VeskaFormField f;
    f.key = dentalText(element, "key");
    if (f.key.empty()) return std::nullopt;
    f.label = dentalText(element, "label");
    if (f.label.empty()) f.label = f.key;
    const std::string type = rawText(element, "type").value_or("");
    f.type = "text";
    for (const char* k : kKinds)
        if (type == k) f.type = k;
    f.value = rawText(element, "value");
    if (auto it = element.find("options"); it != element.end() && it->is_array()) {
        for (const auto& o : *it) {
            // A null choice reads as empty and goes with the other empty ones.
            std::string text = o.is_string() ? o.get<std::string>() : o.is_null() ? std::string() : o.dump();
            if (!text.empty()) f.options.push_back(std::move(text));
        }
    }
    auto required = element.find("required");
    f.required = required != element.end() && required->is_boolean() && required->get<bool>();
    f.help = dentalOptionalText(element, "help");
    return f;
}

std::optional<platform::CivilDate> VeskaFormCard::parseDate(const std::string& text) {
    static const std::regex shape("^(\\d{4})-(\\d{2})-(\\d{2})$");
    std::smatch m;
    if (!std::regex_match(text, m, shape)) return std::nullopt;
    const int year = std::stoi(m[1]), month = std::stoi(m[2]), day = std::stoi(m[3]);
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    if (!platform::CivilDate::isValid(year, month, day)) return std::nullopt;
    return platform::CivilDate(year, month, day);
}

std::optional<Json> VeskaFormCard::readNumber(const std::string& text) {
    static const std::regex integer("^[+-]?[0-9]+$");
    static const std::regex decimal("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$");
    if (std::regex_match(text, integer)) {
        try {
            return Json(std::stoll(text));
        } catch (const std::out_of_range&) {
            // Too long for an integer: read as a decimal below.
        }
    }
    if (!std::regex_match(text, decimal)) return std::nullopt;
    const double v = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(v)) return std::nullopt;
    return Json(v);
}

std::optional<std::string> VeskaFormCard::validate(const VeskaFormField& field, const std::optional<std::string>& value) {
    const std::string v = dentalTrim(value.value_or(""));
    if (!v.empty()) {
        if (field.type == "number" && !readNumber(v)) return std::string(kNotANumber);
        if (field.isEmail()) {
            static const std::regex address("^[^@\\s]+@[^@\\s.]+(\\.[^@\\s.]+)+$");
            if (!std::regex_match(v, address)) return std::string(kNotAnEmail);
        }
        if (field.isDate() && !parseDate(v)) return std::string(kNotADate);
        return std::nullopt;
    }
    if (field.required) return std::string(field.isSelect() ? kChoose : kFillIn);
    return std::nullopt;
}

VeskaFormCard::VeskaFormCard(const Json& data, VeskaPreviewTool previewTool, VeskaRunTool runTool)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10),
      controls_("veska-form-card",
                [&] {
                    const std::string label = dentalText(data, "submitLabel");
                    return label.empty() ? std::string("Review") : label;
                }(),
                "Edit details", Gtk::ALIGN_END, [this] { submit().ignore(); }, [this] { flow_.back(); }),
      flow_(controls_, std::move(previewTool), std::move(runTool), [this] { refresh(); }) {
    title_ = dentalText(data, "title");
    if (title_.empty()) title_ = "Details";
    submitTool_ = dentalText(data, "submitTool");
    if (auto it = data.find("fields"); it != data.end() && it->is_array()) {
        std::set<std::string> seen;
        for (const auto& element : *it) {
            auto field = VeskaFormField::fromJson(element);
            if (!field || !seen.insert(field->key).second) continue;
            fields_.push_back(FieldView{std::move(*field)});
        }
    }

    installVeskaCardStyles();
    a11y::setKey(*this, "veska-form-card");
    get_style_context()->add_class("veska-card");
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    a11y::setKey(*header, "veska-form-card-title");
    auto* icon = Gtk::make_managed<MIcon>("assignment", 20);
    icon->get_style_context()->add_class("veska-primary-icon");
    a11y::exclude(*icon);
    header->pack_start(*icon, Gtk::PACK_SHRINK);
    header->pack_start(*veskaCardLabel(title_, "veska-card-title"), Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);

    if (fields_.empty()) pack_start(*veskaCardLabel(kEmpty, "veska-muted"), Gtk::PACK_SHRINK);
    for (auto& view : fields_) pack_start(*buildField(view), Gtk::PACK_SHRINK);

    veskaErrorLine(errorLine_, "veska-form-card-error");
    pack_start(errorLine_, Gtk::PACK_SHRINK);
    pack_start(controls_.reviewButton(), Gtk::PACK_SHRINK);
    auto* effect = Gtk::make_managed<VeskaEffectLine>(kEffect, "veska-form-card-effect");
    effect->show_all();
    effect->set_no_show_all(true);
    effect_ = effect;
    pack_start(*effect, Gtk::PACK_SHRINK);
    pack_start(controls_.previewNote(), Gtk::PACK_SHRINK);
    pack_start(controls_.actionHolder(), Gtk::PACK_SHRINK);
    pack_start(controls_.editButton(), Gtk::PACK_SHRINK);
    refresh();
}

VeskaFormCard::~VeskaFormCard() { lifetime_.end(); }

Gtk::Widget* VeskaFormCard::buildField(FieldView& view) {
    const VeskaFormField& f = view.field;
    const std::string key = "veska-form-field-" + f.key;
    const std::string label = f.required ? f.label : f.label + " (optional)";
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 3);
    auto* caption = veskaCardLabel(label, "veska-muted veska-small");
    a11y::exclude(*caption);
    box->pack_start(*caption, Gtk::PACK_SHRINK);
    Gtk::Widget* control = nullptr;
    if (f.isSelect()) {
        view.combo = Gtk::make_managed<Gtk::ComboBoxText>();
        for (const auto& o : f.options) view.combo->append(o);
        // One line per choice, cut at the card's edge.
        for (Gtk::CellRenderer* cell : view.combo->get_cells())
            if (auto* text = dynamic_cast<Gtk::CellRendererText*>(cell)) text->property_ellipsize() = Pango::ELLIPSIZE_END;
        if (f.value)
            for (std::size_t i = 0; i < f.options.size(); ++i)
                if (f.options[i] == *f.value) {
                    view.combo->set_active(static_cast<int>(i));
                    break;
                }
        control = view.combo;
    } else if (f.isLongText()) {
        view.text = Gtk::make_managed<Gtk::TextView>();
        view.text->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
        view.text->get_buffer()->set_text(f.value.value_or(""));
        view.text->set_accepts_tab(false);
        view.text->set_left_margin(6);
        view.text->set_right_margin(6);
        view.text->set_top_margin(4);
        view.text->set_bottom_margin(4);
        // At least three lines; it grows with what is typed.
        view.text->set_size_request(-1, 64);
        control = view.text;
    } else {
        view.entry = Gtk::make_managed<Gtk::Entry>();
        view.entry->set_text(f.value.value_or(""));
        view.entry->set_activates_default(false);
        if (f.type == "number") view.entry->set_input_purpose(Gtk::INPUT_PURPOSE_NUMBER);
        if (f.isEmail()) view.entry->set_input_purpose(Gtk::INPUT_PURPOSE_EMAIL);
        if (f.isDate()) view.entry->set_placeholder_text("YYYY-MM-DD");
        control = view.entry;
    }
    a11y::setKey(*control, key);
    a11y::setName(*control, label);
    caption->set_mnemonic_widget(*control);
    if (f.isDate()) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        row->pack_start(*control, Gtk::PACK_EXPAND_WIDGET);
        view.picker = Gtk::make_managed<Gtk::Button>();
        view.picker->set_relief(Gtk::RELIEF_NONE);
        view.picker->set_size_request(48, 48);
        view.picker->set_tooltip_text("Pick a date");
        a11y::setKey(*view.picker, key + "-picker");
        a11y::setName(*view.picker, "Pick a date");
        auto* glyph = Gtk::make_managed<MIcon>("calendar_today", 18);
        a11y::exclude(*glyph);
        view.picker->add(*glyph);
        const std::string fieldKey = f.key;
        view.picker->signal_clicked().connect([this, fieldKey] { pickDate(fieldKey); });
        row->pack_start(*view.picker, Gtk::PACK_SHRINK);
        box->pack_start(*row, Gtk::PACK_SHRINK);
    } else if (view.text) {
        auto* frame = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        frame->get_style_context()->add_class("veska-card");
        frame->pack_start(*control, Gtk::PACK_EXPAND_WIDGET);
        box->pack_start(*frame, Gtk::PACK_SHRINK);
    } else {
        box->pack_start(*control, Gtk::PACK_SHRINK);
    }
    if (f.help) {
        auto* help = veskaCardLabel(*f.help, "veska-muted veska-small");
        help->set_lines(3);
        help->set_ellipsize(Pango::ELLIPSIZE_END);
        box->pack_start(*help, Gtk::PACK_SHRINK);
    }
    view.error = Gtk::make_managed<Gtk::Label>();
    veskaErrorLine(*view.error, key + "-error");
    box->pack_start(*view.error, Gtk::PACK_SHRINK);
    return box;
}

std::optional<std::string> VeskaFormCard::current(const FieldView& view) const {
    if (view.combo) {
        const int active = view.combo->get_active_row_number();
        if (active < 0) return std::nullopt;
        return view.field.options[static_cast<std::size_t>(active)];
    }
    if (view.text) return view.text->get_buffer()->get_text();
    return view.entry ? std::optional<std::string>(view.entry->get_text()) : std::nullopt;
}

const VeskaFormCard::FieldView* VeskaFormCard::find(const std::string& key) const {
    for (const auto& v : fields_)
        if (v.field.key == key) return &v;
    return nullptr;
}

std::vector<VeskaFormField> VeskaFormCard::fields() const {
    std::vector<VeskaFormField> out;
    for (const auto& v : fields_) out.push_back(v.field);
    return out;
}

Gtk::Entry* VeskaFormCard::entry(const std::string& key) const {
    const auto* v = find(key);
    return v ? v->entry : nullptr;
}
Gtk::TextView* VeskaFormCard::textArea(const std::string& key) const {
    const auto* v = find(key);
    return v ? v->text : nullptr;
}
Gtk::ComboBoxText* VeskaFormCard::dropDown(const std::string& key) const {
    const auto* v = find(key);
    return v ? v->combo : nullptr;
}
Gtk::Button* VeskaFormCard::datePickerButton(const std::string& key) const {
    const auto* v = find(key);
    return v ? v->picker : nullptr;
}
std::string VeskaFormCard::fieldError(const std::string& key) const {
    const auto* v = find(key);
    return v && v->error->get_visible() ? std::string(v->error->get_text()) : std::string();
}

Json VeskaFormCard::values() const {
    Json out = Json::object();
    for (const auto& v : fields_) {
        const std::string text = dentalTrim(current(v).value_or(""));
        if (text.empty()) continue;
        if (v.field.type == "number") {
            if (auto n = readNumber(text)) out[v.field.key] = *n;
            continue;
        }
        out[v.field.key] = text;
    }
    return out;
}

void VeskaFormCard::pickDate(const std::string& key) {
    const auto* view = find(key);
    if (!view || !view->entry || (!flow_.editing() && !flow_.previewing())) return;
    const platform::CivilDate now = today();
    platform::DatePickerOptions options;
    options.initialDate = parseDate(dentalTrim(view->entry->get_text())).value_or(now);
    options.firstDate = platform::CivilDate(now.year() - 5, 1, 1);
    options.lastDate = platform::CivilDate(now.year() + 5, 1, 1);
    options.helpText = view->field.label;
    auto picking = platform::showDatePicker(*view->picker, options);
    auto alive = lifetime_.token();
    picking.onResult([this, alive, key](const std::optional<platform::CivilDate>* day, std::exception_ptr) {
        if (!alive || !day || !*day) return;
        if (auto* e = entry(key)) e->set_text((*day)->toString());
    });
}

platform::Future<void> VeskaFormCard::submit() {
    if (!flow_.editing()) co_return;
    bool passes = true;
    for (auto& v : fields_) {
        auto message = validate(v.field, current(v));
        veskaShowError(*v.error, message);
        if (message) passes = false;
    }
    if (!passes) co_return;
    auto reviewing = flow_.review(values(), submitTool_);
    co_await std::move(reviewing);
}

void VeskaFormCard::refresh() {
    const bool open = flow_.editing() || flow_.previewing();
    for (auto& v : fields_)
        for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{v.entry, v.text, v.combo, v.picker})
            if (w) w->set_sensitive(open);
    veskaShowError(errorLine_, flow_.error());
    const bool submitShown = !fields_.empty() && open;
    controls_.showReview(submitShown, flow_.previewing());
    effect_->set_visible(submitShown);
    controls_.previewNote().set_visible(flow_.proposal().has_value());
    controls_.showEdit(flow_.confirming());
}

platform::genui::CatalogItem buildFormCardItem(const DentalCatalogOperations& operations) {
    using namespace platform::genui;
    auto previewTool = operations.previewTool;
    auto runTool = operations.runTool;
    Json field = schema::object(
        {{"key", schema::string("Argument name passed to the tool.")},
         {"label", schema::string("Human label for the field.")},
         {"type", schema::string("How to render and validate the field.",
                                 {"text", "longText", "number", "date", "select", "email"})},
         {"value", schema::string("Pre-filled value.")},
         {"options", schema::list(schema::string(), "Choices for a select field.")},
         {"required", schema::boolean("Whether the user must fill this in.")},
         {"help", schema::string("One line of guidance under the field.")},
         {"validation", schema::list(schema::object({}, {}, {}, true),
                                     "Client-side checks the renderer runs on the value before it is used.")}},
        {"key", "label", "type"});
    return {"FormCard",
            schema::object({{"title", schema::string("What this form is for, e.g. \"New case\".")},
                            {"submitTool", schema::string("Tool previewed with the entered values, e.g. create_case.")},
                            {"fields", schema::list(field, "The fields to collect, in the order to show them.")},
                            {"submitLabel", schema::string("Verb for the submit button, e.g. \"Review case\".")}},
                           {"title", "submitTool", "fields"},
                           "A short form Veska asks the user to fill in. Submitting it only previews the action; a "
                           "separate confirmation performs the write."),
            [previewTool, runTool](ComponentContext& context) -> Gtk::Widget* {
                return Gtk::make_managed<VeskaFormCard>(context.data, previewTool, runTool);
            }};
}

}  // namespace quorvane
