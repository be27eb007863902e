#include "app/views/cbde/calibration/calibration_report_page.h"

#include <glibmm/main.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "app/core/errors/snack_bar_messenger.h"
#include "app/views/cbde/calibration/calibration_providers.h"
#include "app/views/cbde/calibration/calibration_report_widgets.h"
#include "app/views/cbde/calibration/calibration_widgets.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/base/ascii.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/draggable_sheet.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/selection_controls.h"

namespace quorvane {

using Json = nlohmann::ordered_json;
using platform::Future;

namespace {

Gtk::Box* card(const char* name) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    box->set_name(name);
    box->get_style_context()->add_class("calibration-case-card");
    return box;
}

std::string plural(std::size_t n, const std::string& word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

bool isRatingType(const std::string& type) { return type == "likert5" || type == "number"; }

}  // namespace

std::string calibrationThresholdText(double value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text = ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

std::string calibrationLeanText(const std::optional<std::string>& lean) {
    if (lean == std::string("lenient")) return "More lenient than the group";
    if (lean == std::string("strict")) return "Stricter than the group";
    if (lean == std::string("aligned")) return "In line with the group";
    return "Not enough data yet";
}

std::string calibrationSigned(std::optional<double> value) {
    if (!value) return "n/a";
    char buffer[64];
    // Adding zero turns a negative zero into zero, which reads "+0.00".
    std::snprintf(buffer, sizeof buffer, "%.2f", *value + 0.0);
    return *value >= 0 ? "+" + std::string(buffer) : std::string(buffer);
}

std::string calibrationReportSummaryLine(int graders, std::size_t flagged) {
    return std::to_string(graders) + " grader" + (graders == 1 ? "" : "s") + " submitted · " + std::to_string(flagged) +
           " flagged";
}

std::string calibrationFlaggedLine(std::size_t flagged) {
    if (flagged == 0) return "";
    return plural(flagged, "item") + " below the agreement threshold: discuss these first.";
}

std::string calibrationMethodNote(double alphaThreshold, double kappaThreshold) {
    return "Method: Fleiss' kappa for yes/no and choice items, Krippendorff's alpha (ordinal) for rating scales. "
           "Items are flagged below " +
           calibrationThresholdText(alphaThreshold) + " (alpha) or " + calibrationThresholdText(kappaThreshold) +
           " (kappa). Only submitted grades are counted.";
}

std::vector<Json> calibrationAnchorOptions(const CalibrationItemStats& item, const CalibrationRoundDetail* round) {
    std::vector<Json> out;
    if (item.type == "likert5") {
        for (int v = 1; v <= 5; ++v) out.emplace_back(v);
    } else if (item.type == "boolean") {
        out.emplace_back(true);
        out.emplace_back(false);
    } else if (item.type == "select") {
        if (round) {
            const Json& fields = round->schemaJson.contains("fields") ? round->schemaJson["fields"] : Json();
            if (fields.is_array())
                for (const Json& f : fields) {
                    if (!f.is_object() || f.value("key", Json()) != Json(item.key)) continue;
                    auto options = f.find("options");
                    if (options == f.end() || !options->is_array()) continue;
                    for (const Json& o : *options) out.emplace_back(o.is_string() ? o.get<std::string>() : o.dump());
                    return out;
                }
        }
        for (const CalibrationItemCase& c : item.cases)
            for (const CalibrationValueCount& v : c.distribution) {
                if (v.value.is_null()) continue;
                if (std::find(out.begin(), out.end(), v.value) == out.end()) out.push_back(v.value);
            }
    }
    return out;
}

std::string calibrationDistributionText(const std::vector<CalibrationValueCount>& distribution) {
    if (distribution.empty()) return "No ratings";
    std::string line;
    for (const CalibrationValueCount& v : distribution) {
        if (!line.empty()) line += "   ";
        line += calibrationValueLabel(v.value) + " ×" + std::to_string(v.count);
    }
    return line;
}

std::string calibrationCenterLine(const CalibrationItemStats& item, const Json& center) {
    return std::string(isRatingType(item.type) ? "Median" : "Most common") + ": " + calibrationValueLabel(center);
}

CalibrationItemCard::CalibrationItemCard(CalibrationItemStats item, bool canAnchor, AnchorAction onAnchor,
                                         std::set<std::string>& openKeys)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      item_(std::move(item)),
      canAnchor_(canAnchor),
      onAnchor_(std::move(onAnchor)),
      openKeys_(openKeys) {
    get_style_context()->add_class("calibration-item-card");
    expander_.set_name("calibration-item-" + item_.key);
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    head->pack_start(*calibrationStyledText(item_.label, "text-title-small"), Gtk::PACK_SHRINK);
    std::string line = "exact " + calibrationPct(item_.pctExact);
    if (item_.pctWithinOne) line += " · within 1: " + calibrationPct(item_.pctWithinOne);
    line += " · " + item_.statisticLabel + " " + calibrationStat(item_.statistic);
    auto* sub = calibrationStyledText(line, "text-body-small");
    sub->set_name("calibration-item-line");
    head->pack_start(*sub, Gtk::PACK_SHRINK);
    if (item_.flagged) {
        head->pack_start(*Gtk::make_managed<CalibrationFlagBadge>(), Gtk::PACK_SHRINK);
    } else if (item_.lowData) {
        auto* low = calibrationStyledText("Not enough ratings yet", "text-body-small");
        low->get_style_context()->add_class("dim-label");
        head->pack_start(*low, Gtk::PACK_SHRINK);
    }
    expander_.set_label_widget(*head);
    std::string name = item_.label + ", " + line;
    if (item_.flagged) name += ", Low agreement";
    a11y::setName(expander_, name);
    pack_start(expander_, Gtk::PACK_SHRINK);
    expander_.property_expanded().signal_changed().connect([this] {
        if (expander_.get_expanded()) {
            openKeys_.insert(item_.key);
            buildCases();
        } else {
            openKeys_.erase(item_.key);
        }
    });
    if (openKeys_.contains(item_.key)) expander_.set_expanded(true);
    show_all_children();
}

void CalibrationItemCard::buildCases() {
    if (cases_) return;
    cases_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    cases_->set_margin_start(12);
    cases_->set_margin_top(6);
    for (const CalibrationItemCase& c : item_.cases) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        row->set_name("calibration-case-result");
        auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        text->pack_start(*calibrationStyledText(c.label, "text-body-medium"), Gtk::PACK_SHRINK);
        std::string sub = calibrationDistributionText(c.distribution);
        if (!c.center.is_null()) sub += "\n" + calibrationCenterLine(item_, c.center);
        if (!c.anchor.is_null()) sub += "\nAnchor: " + calibrationValueLabel(c.anchor);
        auto* subtitle = calibrationStyledText(sub, "text-body-small");
        subtitle->set_name("calibration-case-result-text");
        text->pack_start(*subtitle, Gtk::PACK_SHRINK);
        row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        if (canAnchor_) {
            const bool has = !c.anchor.is_null();
            auto* button = Gtk::make_managed<Gtk::Button>(has ? "Edit" : "Set anchor");
            button->set_name("calibration-anchor-" + item_.key + "-" + c.slotId);
            button->set_relief(Gtk::RELIEF_NONE);
            button->set_valign(Gtk::ALIGN_CENTER);
            a11y::setName(*button, std::string(has ? "Edit anchor" : "Set anchor") + " for " + c.label + ", " +
                                       item_.label);
            button->signal_clicked().connect([this, c] {
                if (onAnchor_) onAnchor_(item_, c);
            });
            row->pack_start(*button, Gtk::PACK_SHRINK);
            anchorButtons_[c.slotId] = button;
        }
        cases_->pack_start(*row, Gtk::PACK_SHRINK);
    }
    expander_.add(*cases_);
    cases_->show_all();
}

CalibrationAnchorSheet::CalibrationAnchorSheet(platform::ProviderContainer& container, Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), container_(container), params_(std::move(params)) {
    set_name("calibration-anchor-sheet");
    set_margin_start(16);
    set_margin_end(16);
    set_margin_bottom(16);
    chosen_ = params_.itemCase.anchor;
    auto* title = calibrationStyledText("Anchor: " + params_.itemCase.label + ", " + params_.item.label, "text-title-medium");
    a11y::setRole(*title, ATK_ROLE_HEADING);
    pack_start(*title, Gtk::PACK_SHRINK);
    auto* note = calibrationStyledText("The agreed correct score after discussion. Graders see it as a reference exemplar.",
                        "text-body-small");
    note->get_style_context()->add_class("dim-label");
    pack_start(*note, Gtk::PACK_SHRINK);

    std::vector<platform::ChoiceOption> options;
    std::optional<std::string> selected;
    for (std::size_t i = 0; i < params_.options.size(); ++i) {
        options.push_back({std::to_string(i), calibrationValueLabel(params_.options[i])});
        if (params_.options[i] == chosen_) selected = std::to_string(i);
    }
    auto alive = lifetime_.token();
    if (!options.empty()) {
        chipRow_ = Gtk::make_managed<platform::ChoiceChips>(platform::ChoiceChips::Params{
            .options = options,
            .selected = selected,
            .accessibleName = "Agreed score",
            .onChanged = [this, alive](const std::optional<std::string>& id) {
                if (!alive || !id) return;
                chosen_ = params_.options[std::stoul(*id)];
            }});
        chipRow_->set_name("calibration-anchor-values");
        pack_start(*chipRow_, Gtk::PACK_SHRINK);
        for (std::size_t i = 0; i < params_.options.size(); ++i)
            if (auto* chip = chipRow_->chip(std::to_string(i))) chips_.push_back(chip);
    }

    auto* label = calibrationStyledText("Rationale", "text-label-large");
    pack_start(*label, Gtk::PACK_SHRINK);
    rationale_ = Gtk::make_managed<Gtk::TextView>();
    rationale_->set_name("calibration-anchor-rationale");
    rationale_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    rationale_->set_accepts_tab(false);
    rationale_->get_buffer()->set_text(params_.rationale);
    a11y::setName(*rationale_, "Rationale");
    a11y::setDescription(*rationale_, "Why this is the correct score");
    rationale_->get_buffer()->signal_changed().connect([this, alive] {
        if (!alive || trimming_) return;
        auto buffer = rationale_->get_buffer();
        if (buffer->get_char_count() <= kRationaleLimit) return;
        // Past the limit the tail is cut, as a field's maximum length does.
        trimming_ = true;
        buffer->erase(buffer->get_iter_at_offset(kRationaleLimit), buffer->end());
        trimming_ = false;
    });
    auto* frame = Gtk::make_managed<Gtk::ScrolledWindow>();
    frame->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    frame->set_shadow_type(Gtk::SHADOW_IN);
    // Three to six lines.
    frame->set_min_content_height(60);
    frame->set_max_content_height(120);
    frame->set_propagate_natural_height(true);
    frame->add(*rationale_);
    pack_start(*frame, Gtk::PACK_SHRINK);

    save_ = Gtk::make_managed<Gtk::Button>("Save anchor");
    save_->set_name("calibration-anchor-save");
    save_->set_size_request(-1, 48);
    save_->get_style_context()->add_class("suggested-action");
    save_->signal_clicked().connect([this, alive] {
        if (alive) save().ignore();
    });
    pack_start(*save_, Gtk::PACK_SHRINK);
    show_all_children();
}

CalibrationAnchorSheet::~CalibrationAnchorSheet() { lifetime_.end(); }

void CalibrationAnchorSheet::choose(std::size_t option) {
    if (!chipRow_ || option >= params_.options.size()) return;
    if (auto* chip = chipRow_->chip(std::to_string(option))) chip->clicked();
}

void CalibrationAnchorSheet::setRationale(const std::string& text) { rationale_->get_buffer()->set_text(text); }

std::string CalibrationAnchorSheet::rationale() const { return rationale_->get_buffer()->get_text().raw(); }

Future<void> CalibrationAnchorSheet::save() {
    if (busy_) co_return;
    auto alive = lifetime_.token();
    Gtk::Widget* messages = params_.messages;
    const auto messagesAlive = params_.messagesAlive;
    const std::string rationale = platform::asciiTrim(this->rationale());
    if (chosen_.is_null() || rationale.empty()) {
        if (messages && messagesAlive) {
            WidgetSnackBarContext messenger(*messages);
            SnackBarMessenger::showWarning(messenger, "Choose the agreed score and write a rationale.");
        }
        co_return;
    }
    std::shared_ptr<CalibrationApi> api = platform::read(container_, calibrationApiProvider);
    busy_ = true;
    save_->set_sensitive(false);
    std::exception_ptr failure;
    try {
        auto pending = api->setAnchor(params_.roundId, params_.itemCase.slotId, params_.item.key, chosen_, rationale);
        co_await std::move(pending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    busy_ = false;
    save_->set_sensitive(true);
    if (!failure) {
        if (params_.onSaved) params_.onSaved();
        co_return;
    }
    if (messages && messagesAlive) {
        WidgetSnackBarContext messenger(*messages);
        SnackBarMessenger::showError(messenger, calibrationErrorText(failure));
    }
}

CalibrationReportView::CalibrationReportView(platform::ProviderContainer& container, std::string roundId,
                                             const CalibrationReport& report, const CalibrationRoundDetail* round,
                                             std::set<std::string>& openKeys, Gtk::Widget& messages,
                                             platform::WidgetLifetime::Token messagesAlive)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10),
      container_(container),
      roundId_(std::move(roundId)),
      messages_(messages),
      messagesAlive_(std::move(messagesAlive)) {
    set_name("calibration-report-view");
    set_border_width(16);
    set_valign(Gtk::ALIGN_START);
    if (round) round_ = *round;
    canAnchor_ = report.isAdminView && round && round->round.isClosed();
    const std::vector<CalibrationItemStats> flagged = report.flagged();

    auto* summary = card("calibration-report-summary");
    auto* columns = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    columns->set_homogeneous(true);
    for (const auto& [value, caption] :
         std::vector<std::pair<std::string, std::string>>{{calibrationPct(report.meanPctExact), "Exact agreement"},
                                                          {calibrationStat(report.meanAlpha), "Mean alpha"},
                                                          {calibrationStat(report.meanKappa), "Mean kappa"}}) {
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        column->pack_start(*calibrationStyledText(value, "text-title-large", 0.5f), Gtk::PACK_SHRINK);
        column->pack_start(*calibrationStyledText(caption, "text-body-small", 0.5f), Gtk::PACK_SHRINK);
        a11y::setName(*column, caption + ": " + value);
        columns->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    }
    summary->pack_start(*columns, Gtk::PACK_SHRINK);
    auto* counts = calibrationStyledText(calibrationReportSummaryLine(report.graderCount, flagged.size()), "text-body-small", 0.5f);
    counts->set_name("calibration-report-counts");
    summary->pack_start(*counts, Gtk::PACK_SHRINK);
    pack_start(*summary, Gtk::PACK_SHRINK);

    if (report.myPosition) {
        const CalibrationGraderStats& me = *report.myPosition;
        auto* position = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        position->set_name("calibration-my-position");
        position->get_style_context()->add_class("calibration-position-card");
        auto* icon = Gtk::make_managed<MIcon>("person_pin", 24);
        a11y::exclude(*icon);
        position->pack_start(*icon, Gtk::PACK_SHRINK);
        auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        text->pack_start(*calibrationStyledText("Your position: " + calibrationLeanText(me.lean), "text-title-small"),
                         Gtk::PACK_SHRINK);
        std::string line = "Average difference from the group median: " + calibrationSigned(me.meanDeviation) +
                           " points";
        if (me.categoricalAgreement)
            line += " · agreed with the majority on " + calibrationPct(me.categoricalAgreement) +
                    " of yes/no and choice items";
        line += ". Only you can see this.";
        auto* sub = calibrationStyledText(line, "text-body-small");
        sub->set_name("calibration-my-position-line");
        text->pack_start(*sub, Gtk::PACK_SHRINK);
        position->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        pack_start(*position, Gtk::PACK_SHRINK);
    }

    if (report.isAdminView && !report.graders.empty()) {
        pack_start(*calibrationHeading("Graders (admins only)"), Gtk::PACK_SHRINK);
        auto* note = calibrationSmallText(
            "Mean difference from the group median on rating items. + = more lenient, - = stricter.");
        note->get_style_context()->add_class("dim-label");
        pack_start(*note, Gtk::PACK_SHRINK);
        for (const CalibrationGraderStats& g : report.graders) {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
            row->set_name("calibration-report-grader");
            row->set_border_width(4);
            auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
            text->pack_start(*calibrationStyledText(g.name.value_or("Grader"), "text-body-medium"), Gtk::PACK_SHRINK);
            text->pack_start(*calibrationStyledText(calibrationLeanText(g.lean) + " · majority agreement " +
                                         calibrationPct(g.categoricalAgreement),
                                     "text-body-small"),
                             Gtk::PACK_SHRINK);
            row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
            auto* deviation = calibrationStyledText(calibrationSigned(g.meanDeviation), "text-title-medium", 1.0f);
            deviation->set_valign(Gtk::ALIGN_CENTER);
            row->pack_start(*deviation, Gtk::PACK_SHRINK);
            pack_start(*row, Gtk::PACK_SHRINK);
        }
    }

    pack_start(*calibrationHeading("Rubric items"), Gtk::PACK_SHRINK);
    if (!flagged.empty()) {
        auto* line = calibrationSmallText(calibrationFlaggedLine(flagged.size()));
        line->set_name("calibration-flagged-line");
        line->get_style_context()->add_class("calibration-error-text");
        pack_start(*line, Gtk::PACK_SHRINK);
    }
    auto alive = lifetime_.token();
    auto onAnchor = [this, alive](const CalibrationItemStats& item, const CalibrationItemCase& c) {
        if (alive) editAnchor(item, c).ignore();
    };
    for (const CalibrationItemStats& item : report.items) {
        auto* itemCard = Gtk::make_managed<CalibrationItemCard>(item, canAnchor_, onAnchor, openKeys);
        cards_.push_back(itemCard);
        pack_start(*itemCard, Gtk::PACK_SHRINK);
    }

    if (!report.trend.empty()) {
        pack_start(*calibrationHeading("Trend across rounds"), Gtk::PACK_SHRINK);
        pack_start(*Gtk::make_managed<CalibrationTrendTable>(report.trend), Gtk::PACK_SHRINK);
    }
    auto* method = calibrationSmallText(calibrationMethodNote(report.alphaThreshold, report.kappaThreshold));
    method->set_name("calibration-method-note");
    method->get_style_context()->add_class("dim-label");
    method->set_margin_top(8);
    pack_start(*method, Gtk::PACK_SHRINK);

    // The sheet shows the current rationale: the list stays loaded while
    // anchors can be recorded.
    if (canAnchor_)
        platform::ProviderBinding::watch(*this, container_, calibrationAnchorsProvider(roundId_), [](const auto&) {});
    show_all_children();
}

CalibrationReportView::~CalibrationReportView() { lifetime_.end(); }

CalibrationItemCard* CalibrationReportView::itemCard(const std::string& key) const {
    for (CalibrationItemCard* c : cards_)
        if (c->key() == key) return c;
    return nullptr;
}

Future<void> CalibrationReportView::editAnchor(CalibrationItemStats item, CalibrationItemCase itemCase) {
    std::string rationale;
    const auto anchors = platform::read(container_, calibrationAnchorsProvider(roundId_));
    if (const auto* list = anchors.valueOrNull())
        for (const CalibrationAnchor& a : *list)
            if (a.slotId == itemCase.slotId && a.itemKey == item.key) rationale = a.rationale;
    CalibrationAnchorSheet::Params params{.roundId = roundId_,
                                          .item = item,
                                          .itemCase = itemCase,
                                          .options = calibrationAnchorOptions(item, round_ ? &*round_ : nullptr),
                                          .rationale = rationale,
                                          .messages = &messages_,
                                          .messagesAlive = messagesAlive_};
    platform::ProviderContainer* container = &container_;
    platform::DraggableSheetOptions options;
    options.title = "Anchor: " + itemCase.label + ", " + item.label;
    options.snaps = {.initial = 0.7, .lowest = 0.4, .highest = 1.0};
    auto showing = platform::showDraggableSheet<bool>(
        *this,
        [container, params](std::shared_ptr<platform::SheetHandle<bool>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::SheetHandle<bool>> weak = handle;
            CalibrationAnchorSheet::Params p = params;
            p.onSaved = [weak] {
                if (auto h = weak.lock()) h->close(true);
            };
            return Gtk::make_managed<CalibrationAnchorSheet>(*container, std::move(p));
        },
        options);
    const std::string round = roundId_;
    const std::optional<bool> saved = co_await std::move(showing);
    if (saved && *saved) {
        platform::invalidate(*container, calibrationReportProvider(round));
        platform::invalidate(*container, calibrationAnchorsProvider(round));
    }
}

CalibrationReportPage::CalibrationReportPage(platform::ProviderContainer& container, std::string roundId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), roundId_(std::move(roundId)) {
    set_name("calibration-report-page");
    bar_ = PageBar::withBack("Calibration results", *this);
    pack_start(*bar_, Gtk::PACK_SHRINK);
    pack_start(frame_, Gtk::PACK_EXPAND_WIDGET);
    holder_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scrolled->add(*calibrationTopAligned(Gtk::make_managed<MPageWidth>(960, holder_)));
    auto alive = lifetime_.token();
    pull_ = Gtk::make_managed<platform::PullToRefresh>(*scrolled, [this, alive] {
        if (alive) platform::invalidate(container_, calibrationReportProvider(roundId_));
        return platform::makeReadyFuture();
    });
    pull_->set_no_show_all(true);
    frame_.pack_start(*pull_, Gtk::PACK_EXPAND_WIDGET);
    auto later = [this, alive](const auto&) {
        Glib::signal_idle().connect_once([this, alive] {
            if (alive) render();
        });
    };
    platform::ProviderBinding::watch(*this, container_, calibrationReportProvider(roundId_), later);
    platform::ProviderBinding::watch(*this, container_, calibrationRoundProvider(roundId_), later);
    show_all();
    render();
}

CalibrationReportPage::~CalibrationReportPage() { lifetime_.end(); }

std::string CalibrationReportPage::title() const { return bar_->title().get_text(); }

std::string CalibrationReportPage::messageText() const {
    auto* m = dynamic_cast<CalibrationMessage*>(message_);
    return m ? m->message() : "";
}

void CalibrationReportPage::render() {
    const auto state = platform::read(container_, calibrationReportProvider(roundId_));
    const auto roundState = platform::read(container_, calibrationRoundProvider(roundId_));
    const CalibrationRoundDetail* round = roundState.valueOrNull();
    bar_->title().set_text(round ? round->round.name : "Calibration results");
    if (shown_) {
        platform::discardChild(frame_, *shown_);
        shown_ = nullptr;
        message_ = nullptr;
    }
    auto alive = lifetime_.token();
    const CalibrationReport* report = state.valueOrNull();
    if (state.hasError() && !state.isLoading()) {
        state_ = "error";
        message_ = Gtk::make_managed<CalibrationMessage>("lock_clock", calibrationErrorText(state.error()),
                                                         [this, alive] {
                                                             if (alive)
                                                                 platform::invalidate(
                                                                     container_, calibrationReportProvider(roundId_));
                                                         });
        shown_ = message_;
    } else if (report) {
        state_ = "report";
        if (view_) platform::discardChild(*holder_, *view_);
        view_ = Gtk::make_managed<CalibrationReportView>(container_, roundId_, *report, round, openKeys_, *this,
                                                         lifetime_.token());
        holder_->pack_start(*view_, Gtk::PACK_SHRINK);
        view_->show();
        pull_->show();
        pull_->show_all_children();
        return;
    } else {
        state_ = "loading";
        shown_ = calibrationSpinner();
    }
    if (view_) {
        platform::discardChild(*holder_, *view_);
        view_ = nullptr;
    }
    pull_->hide();
    frame_.pack_start(*shown_, Gtk::PACK_EXPAND_WIDGET);
    shown_->show_all();
}

}  // namespace quorvane
