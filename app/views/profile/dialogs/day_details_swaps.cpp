// The dialogs of the day and week swaps: which organization takes over, and
// the week swap's confirmation.
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "app/views/profile/dialogs/day_details_sheet.h"
#include "app/views/profile/widgets/schedule_month_parts.h"
#include "app/views/schedule/widgets/monthly_calendar_view.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/ui/dialogs.h"

namespace quorvane {

namespace {

Gtk::Box* dialogBox(const std::string& title) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    box->set_border_width(20);
    box->set_size_request(360, -1);
    box->get_style_context()->add_class("schedule-swap-dialog");
    box->pack_start(*scheduleText(title, "schedule-sheet-title"), Gtk::PACK_SHRINK);
    return box;
}

// The tinted box naming who works now.
Gtk::Widget* currentBox(const std::string& icon, const std::string& caption, const std::string& name) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    box->get_style_context()->add_class("schedule-hint-box");
    box->pack_start(*Gtk::make_managed<MIcon>(icon, 20), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->pack_start(*scheduleText(caption), Gtk::PACK_SHRINK);
    texts->pack_start(*scheduleText(name, "schedule-row-title"), Gtk::PACK_SHRINK);
    box->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    return box;
}

}  // namespace

platform::Future<std::optional<SchedulePatternOrganization>> DayDetailsSheet::showSwapChoice(Gtk::Widget& from,
                                                                                             SwapOffer offer) {
    return platform::showDialog<SchedulePatternOrganization>(
        from,
        [offer](std::shared_ptr<platform::DialogHandle<SchedulePatternOrganization>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::DialogHandle<SchedulePatternOrganization>> weak = handle;
            auto* box = dialogBox(offer.week ? "Swap Week" : "Swap Day");
            if (!offer.current) {
                box->pack_start(*scheduleText(offer.week ? "Pick the organization to schedule this week:"
                                                 : "No schedule for " + scheduleDateLabel(offer.date) +
                                                       ".\nPick the organization to work at:"),
                                Gtk::PACK_SHRINK);
            } else {
                box->pack_start(*currentBox(offer.week ? "calendar_month" : "today",
                                            offer.week ? "This week (" + offer.weekRange + "):"
                                                       : scheduleDateLabel(offer.date) + ":",
                                            offer.current->orgName),
                                Gtk::PACK_SHRINK);
                box->pack_start(*scheduleText("Replace with:", "schedule-section-heading"), Gtk::PACK_SHRINK);
            }
            for (std::size_t i = 0; i < offer.candidates.size(); ++i) {
                const SchedulePatternOrganization candidate = offer.candidates[i];
                const std::uint32_t color = MonthlyCalendarView::colorForId(candidate.orgId);
                auto* b = Gtk::make_managed<Gtk::Button>();
                b->set_relief(Gtk::RELIEF_NONE);
                b->get_style_context()->add_class("schedule-swap-candidate");
                paintScheduleColor(*b, color, 0.06);
                auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
                auto* badge = Gtk::make_managed<MIcon>("swap_horiz", 18);
                badge->get_style_context()->add_class("schedule-swap-badge");
                paintScheduleColor(*badge, color, 1.0, true);
                paintScheduleColor(*badge, color, 0.15);
                row->pack_start(*badge, Gtk::PACK_SHRINK);
                auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
                texts->pack_start(*scheduleText(candidate.orgName, "schedule-row-title"), Gtk::PACK_SHRINK);
                const std::string line = i < offer.lines.size() ? offer.lines[i] : "";
                if (!line.empty()) texts->pack_start(*scheduleText(line, "schedule-row-subtitle"), Gtk::PACK_SHRINK);
                row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
                b->add(*row);
                a11y::setName(*b, line.empty() ? candidate.orgName : candidate.orgName + ", " + line);
                b->signal_clicked().connect([weak, candidate] {
                    if (auto h = weak.lock()) h->close(candidate);
                });
                box->pack_start(*b, Gtk::PACK_SHRINK);
            }
            auto* cancel = Gtk::make_managed<Gtk::Button>("Cancel");
            cancel->set_halign(Gtk::ALIGN_END);
            cancel->signal_clicked().connect([weak] {
                if (auto h = weak.lock()) h->dismiss();
            });
            box->pack_start(*cancel, Gtk::PACK_SHRINK);
            box->show_all();
            return box;
        },
        platform::DialogOptions{.title = offer.week ? "Swap Week" : "Swap Day", .scrimLabel = "Cancel the swap"});
}

platform::Future<bool> DayDetailsSheet::showSwapConfirmation(Gtk::Widget& from, SwapConfirmation confirmation) {
    auto showing = platform::showDialog<bool>(
        from,
        [confirmation](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            auto* box = dialogBox("Confirm Swap");
            box->pack_start(*scheduleText("Week of " + confirmation.weekRange), Gtk::PACK_SHRINK);
            auto line = [&](const char* icon, const char* cssClass, const std::string& words) {
                auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
                auto* glyph = Gtk::make_managed<MIcon>(icon, 18);
                glyph->get_style_context()->add_class(cssClass);
                row->pack_start(*glyph, Gtk::PACK_SHRINK);
                row->pack_start(*scheduleText(words), Gtk::PACK_EXPAND_WIDGET);
                box->pack_start(*row, Gtk::PACK_SHRINK);
                return row;
            };
            line("close", "schedule-swap-remove", "Remove " + confirmation.removing);
            line("check", "schedule-swap-add", "Add " + confirmation.adding);
            if (!confirmation.summary.empty()) {
                auto* summary = scheduleText(confirmation.summary, "schedule-row-subtitle");
                summary->set_margin_start(26);
                box->pack_start(*summary, Gtk::PACK_SHRINK);
            }
            auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            actions->set_halign(Gtk::ALIGN_END);
            auto* cancel = Gtk::make_managed<Gtk::Button>("Cancel");
            cancel->signal_clicked().connect([weak] {
                if (auto h = weak.lock()) h->close(false);
            });
            auto* swap = Gtk::make_managed<Gtk::Button>("Swap");
            swap->get_style_context()->add_class("suggested-action");
            swap->signal_clicked().connect([weak] {
                if (auto h = weak.lock()) h->close(true);
            });
            actions->pack_start(*cancel, Gtk::PACK_SHRINK);
            actions->pack_start(*swap, Gtk::PACK_SHRINK);
            box->pack_start(*actions, Gtk::PACK_SHRINK);
            box->show_all();
            return box;
        },
        platform::DialogOptions{.title = "Confirm Swap", .scrimLabel = "Cancel the swap"});
    return showing.then([](std::optional<bool> answer) { return answer.value_or(false); });
}

}  // namespace quorvane
