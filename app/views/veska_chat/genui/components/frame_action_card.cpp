#include "app/views/veska_chat/genui/components/frame_action_card.h"

#include <gtkmm/spinner.h>

#include "app/views/veska_chat/genui/veska_action_card.h"
#include "app/views/veska_chat/genui/veska_genui_style.h"
#include "platform/genui/json_schema.h"

namespace quorvane {

VeskaFrameActionCard::VeskaFrameActionCard(VeskaToolProposal proposal, VeskaRunTool runTool,
                                           VeskaPreviewTool previewTool, std::function<void()> onCancel)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      proposal_(std::move(proposal)),
      runTool_(std::move(runTool)),
      previewTool_(std::move(previewTool)),
      onCancel_(std::move(onCancel)) {
    installVeskaCardStyles();
    set_name("veska-frame-action");
    preview().ignore();
}

VeskaFrameActionCard::~VeskaFrameActionCard() { lifetime_.end(); }

platform::Future<void> VeskaFrameActionCard::preview() {
    auto alive = lifetime_.token();
    checking_ = true;
    rebuild();
    // Only the tool and its arguments go to the server; the headline, rows,
    // effect and token of the data are not used.
    auto previewing = requestVeskaPreview(proposal_.arguments, previewTool_, proposal_.tool);
    VeskaPreviewOutcome outcome = co_await std::move(previewing);
    if (!alive) co_return;
    checking_ = false;
    outcome_ = std::move(outcome);
    rebuild();
}

void VeskaFrameActionCard::rebuild() {
    for (Gtk::Widget* c : get_children()) remove(*c);
    card_ = nullptr;
    if (checking_) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        row->set_name("veska-frame-action-checking");
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_size_request(16, 16);
        spinner->start();
        row->pack_start(*spinner, Gtk::PACK_SHRINK);
        row->pack_start(*veskaCardLabel(kChecking, "veska-muted veska-small"), Gtk::PACK_SHRINK);
        pack_start(*row, Gtk::PACK_SHRINK);
    } else if (!outcome_ || !outcome_->proposal) {
        const std::string text = outcome_ && outcome_->message ? *outcome_->message : kUnavailable;
        pack_start(*veskaCardLabel(text, "veska-muted veska-small", "veska-frame-action-refused"), Gtk::PACK_SHRINK);
    } else {
        VeskaActionCard::Options options;
        options.onCancel = onCancel_;
        options.timeout = std::chrono::seconds(30);
        card_ = Gtk::make_managed<VeskaActionCard>(*outcome_->proposal, runTool_, std::move(options));
        pack_start(*card_, Gtk::PACK_SHRINK);
    }
    show_all();
}

platform::genui::CatalogItem buildActionCardItem(const DentalCatalogOperations& operations) {
    using namespace platform::genui;
    auto runTool = operations.runTool;
    auto previewTool = operations.previewTool;
    return {"ActionCard",
            schema::object(
                {{"tool", schema::string("Tool name, e.g. save_summary_to_case, share_case_to_space, invite_colleague.")},
                 {"arguments", schema::object({}, {}, "Arguments the tool will run with.", true)},
                 {"preview", schema::object({}, {}, "Human-readable fields describing what will happen.", true)},
                 {"confirmationToken",
                  schema::string("Backend-minted token authorising exactly these arguments. Required for write tools.")},
                 {"effect", schema::string("One fixed sentence from the backend saying what this writes, where it "
                                           "appears, whose name is on it and who is notified. Server-authored; a "
                                           "model-written one is stripped before the frame leaves the backend.")}},
                {"tool"}, "An action Veska proposes to take, shown for confirmation before anything is written."),
            [runTool, previewTool](ComponentContext& context) -> Gtk::Widget* {
                VeskaToolProposal proposal = VeskaToolProposal::fromJson(context.data);
                proposal.tool = dentalText(context.data, "tool");
                auto dispatch = context.dispatchEvent;
                const std::string tool = proposal.tool;
                return Gtk::make_managed<VeskaFrameActionCard>(std::move(proposal), runTool, previewTool, [dispatch, tool] {
                    dispatch("action.cancel", nlohmann::ordered_json{{"tool", tool}});
                });
            }};
}

}  // namespace quorvane
