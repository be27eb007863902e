#include "app/views/veska_chat/genui/dental_catalog.h"

#include "app/views/veska_chat/genui/components/before_after_compare.h"
#include "app/views/veska_chat/genui/components/case_picker.h"
#include "app/views/veska_chat/genui/components/case_summary_card.h"
#include "app/views/veska_chat/genui/components/checklist.h"
#include "app/views/veska_chat/genui/components/cdt_code_picker.h"
#include "app/views/veska_chat/genui/components/colleague_picker.h"
#include "app/views/veska_chat/genui/components/credential_card.h"
#include "app/views/veska_chat/genui/components/draft_note_editor.h"
#include "app/views/veska_chat/genui/components/export_card_preview.h"
#include "app/views/veska_chat/genui/components/form_card.h"
#include "app/views/veska_chat/genui/components/frame_action_card.h"
#include "app/views/veska_chat/genui/components/notification_digest.h"
#include "app/views/veska_chat/genui/components/plan_stepper_item.h"
#include "app/views/veska_chat/genui/components/practice_picker.h"
#include "app/views/veska_chat/genui/components/referral_note_editor.h"
#include "app/views/veska_chat/genui/components/review_diff.h"
#include "app/views/veska_chat/genui/components/schedule_grid.h"
#include "app/views/veska_chat/genui/components/space_picker.h"
#include "app/views/veska_chat/genui/components/submission_rubric.h"
#include "app/views/veska_chat/genui/components/treatment_plan_table.h"

namespace quorvane {

const std::vector<DentalItemMaker>& dentalCatalogRegistrations() {
    // A new component adds its maker in its place in this list.
    static const std::vector<DentalItemMaker> makers{
        buildCaseSummaryCardItem,
        buildDraftNoteEditorItem,
        buildActionCardItem,
        buildFormCardItem,
        buildReviewDiffItem,
        buildChecklistItem,
        buildPlanStepperItem,
        buildCasePickerItem,
        buildSpacePickerItem,
        buildColleaguePickerItem,
        buildCdtCodePickerItem,
        buildPracticePickerItem,
        buildTreatmentPlanTableItem,
        buildReferralNoteEditorItem,
        buildScheduleGridItem,
        buildCredentialCardItem,
        buildSubmissionRubricItem,
        buildNotificationDigestItem,
        buildBeforeAfterCompareItem,
        buildExportCardPreviewItem,
    };
    return makers;
}

platform::genui::Catalog buildDentalCatalog(std::function<ArtifactCaseContext()> caseContext, bool deidVerified,
                                            std::function<platform::Future<bool>(std::string stepKey)> advanceLivePlan,
                                            std::function<platform::Future<void>(Gtk::Widget& context)> launchExport,
                                            VeskaPreviewTool previewTool, std::function<void()> showCopiedToast,
                                            std::function<platform::Future<bool>()> resumeLivePlan,
                                            VeskaRunTool runTool,
                                            std::function<platform::Future<bool>(std::string title, std::string body)>
                                                saveToCase) {
    const DentalCatalogOperations operations{std::move(caseContext), deidVerified,         std::move(advanceLivePlan),
                                             std::move(launchExport), std::move(previewTool),
                                             std::move(showCopiedToast), std::move(resumeLivePlan),
                                             std::move(runTool),      std::move(saveToCase)};
    platform::genui::Catalog catalog{kDentalCatalogId, {}};
    for (DentalItemMaker make : dentalCatalogRegistrations()) catalog.items.push_back(make(operations));
    return catalog;
}

std::string dentalTrim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::string dentalText(const nlohmann::ordered_json& data, const char* key) {
    auto it = data.find(key);
    return it != data.end() && it->is_string() ? dentalTrim(it->get<std::string>()) : std::string();
}

std::vector<std::string> dentalTexts(const nlohmann::ordered_json& data, const char* key) {
    std::vector<std::string> out;
    auto it = data.find(key);
    if (it == data.end() || !it->is_array()) return out;
    for (const auto& v : *it)
        if (v.is_string()) out.push_back(dentalTrim(v.get<std::string>()));
    return out;
}

std::optional<std::string> dentalOptionalText(const nlohmann::ordered_json& data, const char* key) {
    std::string t = dentalText(data, key);
    if (t.empty()) return std::nullopt;
    return t;
}

}  // namespace quorvane
