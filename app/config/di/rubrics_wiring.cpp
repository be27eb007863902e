#include "app/config/di/feature_wiring.h"

#include "app/views/admin/spaces/admin_spaces_pages.h"
#include "app/views/cbde/rubrics/rubric_editor_page.h"
#include "app/views/cbde/rubrics/school_rubrics_tab.h"

namespace quorvane {

// Rubrics and assessment forms: a dental school's "Rubrics" tab on its
// administration page.
void wireRubrics(FeatureWiring&) {
    SchoolRubricsTab::editorSlot() = [](Gtk::Widget& context, CaseReviewTemplate rubric) {
        return RubricEditorPage::push(context, std::move(rubric));
    };
    adminSpaceTabSlot("rubrics") = [](platform::ProviderContainer& c, const AdminSpaceTabRequest& r) -> Gtk::Widget* {
        return Gtk::make_managed<SchoolRubricsTab>(c, r.space.id);
    };
}

}  // namespace quorvane
