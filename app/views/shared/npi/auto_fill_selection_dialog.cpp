#include "app/views/shared/npi/auto_fill_selection_dialog.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "app/models/enums/job_position.h"
#include "app/services/npi/npi_auto_population_service.h"
#include "app/widgets/practice/practice_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/ui/dialogs.h"

namespace quorvane {

namespace {

std::string autoFillLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

Gtk::Label* autoFillText(const std::string& text, const char* styleClass = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

// A position travels by its wire name ("generalDentist"); the dialog shows its
// label, and free text as capitalised words.
std::string autoFillPositionText(const std::string& text) {
    if (auto position = JobPosition::tryParse(text)) return std::string(position->label());
    return capitalizeAutoFillPosition(text);
}

}  // namespace

AutoFillSelectionInputs AutoFillSelectionInputs::of(const NPIFieldSuggestions& suggestions, std::string firstName,
                                                    std::string lastName, std::string phone, std::string position) {
    return {suggestions.nonEmptySuggestions(), std::move(firstName), std::move(lastName), std::move(phone),
            std::move(position)};
}

std::string capitalizeAutoFillPosition(const std::string& text) {
    if (text.empty()) return text;
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t blank = text.find(' ', start);
        std::string piece = text.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
        if (!piece.empty()) {
            piece = autoFillLower(piece);
            if (piece[0] >= 'a' && piece[0] <= 'z') piece[0] = static_cast<char>(piece[0] - 'a' + 'A');
        }
        out += piece;
        if (blank == std::string::npos) break;
        out += ' ';
        start = blank + 1;
    }
    return out;
}

std::vector<AutoFillOption> autoFillOptions(const AutoFillSelectionInputs& inputs) {
    struct Field {
        const char* key;
        const char* label;
        const char* icon;
        const std::string* current;
    };
    const Field fields[] = {{"firstName", "First Name", "person_outline", &inputs.currentFirstName},
                            {"lastName", "Last Name", "badge", &inputs.currentLastName},
                            {"phone", "Phone", "phone", &inputs.currentPhone},
                            {"position", "Position", "work_outline", &inputs.currentPosition}};
    std::vector<AutoFillOption> out;
    for (const Field& f : fields) {
        auto it = std::find_if(inputs.nonEmptySuggestions.begin(), inputs.nonEmptySuggestions.end(),
                               [&](const auto& e) { return e.first == f.key && !e.second.empty(); });
        if (it == inputs.nonEmptySuggestions.end()) continue;
        const bool position = std::string(f.key) == "position";
        AutoFillOption o{f.key, f.label, f.icon, position ? autoFillPositionText(it->second) : it->second,
                         std::nullopt};
        const std::string current = position && !f.current->empty() ? autoFillPositionText(*f.current) : *f.current;
        if (autoFillLower(current) != autoFillLower(o.suggested)) o.current = current;
        out.push_back(std::move(o));
    }
    return out;
}

AutoFillSelectionView::AutoFillSelectionView(AutoFillSelectionInputs inputs,
                                             std::function<void(std::map<std::string, bool>)> onApply,
                                             std::function<void()> onCancel)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      options_(autoFillOptions(inputs)),
      onApply_(std::move(onApply)),
      onCancel_(std::move(onCancel)) {
    set_name("auto-fill-selection");
    ensurePracticeStyles();
    set_size_request(440, -1);
    for (const AutoFillOption& o : options_) selections_[o.key] = true;
    auto* title = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    title->pack_start(*Gtk::make_managed<MIcon>("auto_fix_high", 22), Gtk::PACK_SHRINK);
    title->pack_start(*autoFillText("Auto-Fill Profile", "text-title-medium"), Gtk::PACK_SHRINK);
    pack_start(*title, Gtk::PACK_SHRINK);
    auto* info = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    info->get_style_context()->add_class("npi-card");
    info->pack_start(*Gtk::make_managed<MIcon>("info", 18), Gtk::PACK_SHRINK);
    info->pack_start(*autoFillText("Select fields to update from NPI data:"), Gtk::PACK_SHRINK);
    pack_start(*info, Gtk::PACK_SHRINK);
    pack_start(rows_, Gtk::PACK_SHRINK);
    actions_.set_halign(Gtk::ALIGN_END);
    pack_start(actions_, Gtk::PACK_SHRINK);
    rebuild();
}

void AutoFillSelectionView::rebuild() {
    for (Gtk::Widget* old : rows_.get_children()) rows_.remove(*old);
    for (const AutoFillOption& o : options_) {
        const bool on = selections_[o.key];
        auto* row = Gtk::make_managed<Gtk::Button>();
        row->set_relief(Gtk::RELIEF_NONE);
        row->set_name("auto-fill-" + o.key);
        row->get_style_context()->add_class(on ? "npi-row-selected" : "npi-row");
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
        body->pack_start(*Gtk::make_managed<MIcon>(on ? "check_box" : "check_box_outline_blank", 22), Gtk::PACK_SHRINK);
        body->pack_start(*Gtk::make_managed<MIcon>(o.icon, 18), Gtk::PACK_SHRINK);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        texts->pack_start(*autoFillText(o.label, "dim-label"), Gtk::PACK_SHRINK);
        texts->pack_start(*autoFillText(o.suggested, "npi-primary-text"), Gtk::PACK_SHRINK);
        std::string composed = o.label + ": " + o.suggested;
        if (o.current) {
            auto* current = autoFillText("→ Current: " + *o.current, "dim-label");
            current->set_ellipsize(Pango::ELLIPSIZE_END);
            texts->pack_start(*current, Gtk::PACK_SHRINK);
            composed += ", current " + *o.current;
        }
        body->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        row->add(*body);
        a11y::setName(*row, composed + (on ? ", chosen. Tap to keep the current value" : ". Tap to use it"));
        a11y::setSelection(*row, true, on);
        const std::string key = o.key;
        row->signal_clicked().connect(lifetime_.guard([this, key] {
            selections_[key] = !selections_[key];
            Glib::signal_idle().connect_once(lifetime_.guard([this] { rebuild(); }));
        }));
        rows_.pack_start(*row, Gtk::PACK_SHRINK);
    }
    rows_.show_all();
    for (Gtk::Widget* old : actions_.get_children()) actions_.remove(*old);
    actions_.pack_start(*Gtk::make_managed<MButton>(MButton::Params{
                            .label = "Cancel", .onPressed = onCancel_, .variant = MButtonVariant::tertiary,
                            .key = "auto-fill-cancel"}),
                        Gtk::PACK_SHRINK);
    const bool any = std::any_of(selections_.begin(), selections_.end(), [](const auto& e) { return e.second; });
    std::function<void()> apply;
    if (any)
        apply = lifetime_.guard([this] {
            if (onApply_) onApply_(selections_);
        });
    actions_.pack_start(*Gtk::make_managed<MButton>(MButton::Params{
                            .label = "Apply Selected", .onPressed = apply, .key = "auto-fill-apply"}),
                        Gtk::PACK_SHRINK);
    actions_.show_all();
}

platform::Future<std::optional<std::map<std::string, bool>>> AutoFillSelectionDialog::show(Gtk::Widget& context,
                                                                                         AutoFillSelectionInputs inputs) {
    using Answer = std::map<std::string, bool>;
    return platform::showDialog<Answer>(
        context, [inputs = std::move(inputs)](std::shared_ptr<platform::DialogHandle<Answer>> handle) mutable {
            std::weak_ptr<platform::DialogHandle<Answer>> weak = handle;
            return Gtk::make_managed<AutoFillSelectionView>(
                std::move(inputs),
                [weak](Answer answer) {
                    if (auto h = weak.lock()) h->close(std::move(answer));
                },
                [weak] {
                    if (auto h = weak.lock()) h->dismiss();
                });
        });
}

}  // namespace quorvane
