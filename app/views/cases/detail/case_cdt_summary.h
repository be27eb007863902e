#pragma once
// The procedure timeline of a case: for each procedure code, the case's
// photos tagged with it grouped by the code's documentation stages, with
// their captions. The owner also sees the stages still without photos and
// how many are documented. Below 600 px each section folds; sections with
// photos of the last 30 days open by themselves. It only reads.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/models/cases/case_model.h"
#include "app/models/cdt/cdt_code.h"
#include "platform/async/lifetime.h"
#include "platform/time/date_time.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// "_untagged" gives "Untagged", "post_op" gives "Post Op".
std::string humaniseStageKey(const std::string& key);
// Whether a photo was taken after 30 days before `now`.
bool cdtSectionAutoExpanded(const std::vector<PhotoModel>& photos, platform::DateTime now);
// The present, non-empty captions in photo order.
std::vector<std::string> cdtCaptionsFor(const std::vector<PhotoModel>& photos);
// The case's photos of one code, oldest first.
std::vector<PhotoModel> cdtSectionPhotos(const CaseModel& theCase, const std::string& code);

struct CdtStageRowPlan {
    std::string label;
    std::vector<PhotoModel> photos;
    bool pending = false;  // a stage without photos, shown to the owner
};
struct CdtStagePlan {
    std::vector<CdtStageRowPlan> rows;
    int documented = 0;
    int stages = 0;
};
// The rows of a section: the known stages in their order, then the other
// groups in order of first appearance under their humanised keys.
CdtStagePlan planCdtStageRows(const std::vector<PhotoModel>& photos, std::vector<CdtProcedureStage> stages,
                              bool isOwner);
// "<n> photo" or "<n> photos".
std::string cdtPhotoCountText(std::size_t n);

class CaseCdtSummary : public Gtk::Box {
public:
    static constexpr int kNarrowWidth = 600;
    CaseCdtSummary(platform::ProviderContainer& container, const CaseModel& theCase, std::string memberId);
    ~CaseCdtSummary() override;

    bool narrow() const { return narrow_; }
    // For tests: the width the layout decides by (the window's otherwise).
    void setWidthForLayout(int width);
    // A section's header toggle, as a tap runs it.
    void toggle(const std::string& code);
    bool expanded(const std::string& code) const;

protected:
    void on_map() override;

private:
    void rebuild();
    Gtk::Widget* buildSection(const std::string& code, bool isPrimary, bool multiple);
    Gtk::Widget* buildStageRow(const std::string& label, const std::vector<PhotoModel>& photos);
    std::string labelOf(const std::string& code) const;
    const CdtCode* codeOf(const std::string& code) const;
    void watchStages(const std::string& code);

    platform::ProviderContainer& container_;
    CaseModel case_;
    std::string memberId_;
    bool isOwner_ = false;
    bool narrow_ = false;
    std::optional<int> widthOverride_;
    CdtCodeList codes_;
    std::map<std::string, std::optional<bool>> expandedState_;
    // Per code: loading (absent), failed (null list with flag) or the stages.
    std::map<std::string, CdtStageList> stages_;
    std::map<std::string, bool> stagesFailed_;
    Gtk::Box* body_ = nullptr;
    sigc::connection resized_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
