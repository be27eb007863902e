// The Edit Case page on its route over the post fakes: opened from the
// owner menu, its unsaved-changes rules, what a save sends, the result it
// follows and a refusal shown under its field.
#include "tests/app/views/cases/detail/case_page_fixture.h"

#include "app/views/shared/widgets/input_field.h"

namespace postable_fakes {
namespace casepage {
namespace {

PhotoModel stored(const std::string& id, bool cover, std::int64_t order) {
    PhotoModel p;
    p.id = id;
    p.isPrimary = cover;
    p.displayOrder = order;
    return p;
}

class EditCaseTest : public CaseDetailTest {
protected:
    void openEditor(std::shared_ptr<CaseModel> theCase) {
        h.posts->pages[1] = Harness::page(1, {theCase}, false);
        open("/case/" + theCase->id());
        ASSERT_NE(page(), nullptr);
        page()->editCase();
        settle();
        ASSERT_NE(editor(), nullptr);
    }
    EditCasePage* editor() { return find<EditCasePage>("edit-case-page"); }
    std::shared_ptr<CaseModel> withPhotos(std::vector<PhotoModel> photos) {
        auto c = detailCase("c1", "me", std::move(photos));
        CaseFields f = c->fields();
        f.titleIsDerived = true;
        return std::make_shared<CaseModel>(std::move(f));
    }
};

TEST_F(EditCaseTest, TheOwnerMenusEditOpensTheEditorAndStatusAloneIsNoUnsavedChange) {
    openEditor(withPhotos({stored("p1", true, 0)}));
    EXPECT_FALSE(editor()->hasUnsavedChanges());
    editor()->statusChoice()->set_active_id("completed");
    settle();
    EXPECT_FALSE(editor()->hasUnsavedChanges()) << "a status change alone does not ask";
    editor()->titleField()->setText("Crown after root canal, revised");
    EXPECT_TRUE(editor()->hasUnsavedChanges());
    editor()->titleField()->setText("Crown after root canal");
    EXPECT_FALSE(editor()->hasUnsavedChanges());
    quorvane::viewtest::screenshotIfAsked(*window, "edit_case_page");
}

TEST_F(EditCaseTest, SavingSendsTheEditedCaseAndClosesWithTheSuccessSnackbar) {
    openEditor(withPhotos({stored("p1", true, 0), stored("p2", false, 1)}));
    editor()->statusChoice()->set_active_id("completed");
    editor()->titleField()->setText("Revised title");
    editor()->save();
    settle();
    ASSERT_EQ(h.posts->updatedCases.size(), 1u);
    const CaseFields& sent = h.posts->updatedCases[0].fields();
    EXPECT_EQ(sent.title, "Revised title");
    EXPECT_EQ(sent.titleIsDerived, std::optional<bool>(false));
    EXPECT_EQ(sent.status, std::optional<CaseStatus>(CaseStatus::fromName("completed")));
    EXPECT_EQ(snackbars->currentMessage(), "Case updated successfully!");
    EXPECT_EQ(editor(), nullptr) << "the page closes";
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(find<Gtk::Label>("case-detail-title")->get_text(), "Revised title");
}

TEST_F(EditCaseTest, AnUntouchedTitleKeepsWhetherItWasDerived) {
    openEditor(withPhotos({stored("p1", true, 0)}));
    editor()->save();
    settle();
    ASSERT_EQ(h.posts->updatedCases.size(), 1u);
    EXPECT_EQ(h.posts->updatedCases[0].fields().titleIsDerived, std::optional<bool>(true));
}

TEST_F(EditCaseTest, RemovingTheCoverMakesTheFirstRemainingTheCoverAndRemovingAllDisablesFeatured) {
    openEditor(withPhotos({stored("p1", false, 0), stored("p2", true, 1), stored("p3", false, 2)}));
    editor()->removePhoto(stored("p2", true, 1));
    ASSERT_EQ(editor()->photos().size(), 2u);
    EXPECT_TRUE(editor()->photos()[0].isPrimary);
    EXPECT_FALSE(editor()->photos()[1].isPrimary);
    EXPECT_TRUE(editor()->hasUnsavedChanges()) << "a removed photo counts";
    EXPECT_TRUE(editor()->featureForm()->enabled());
    editor()->removePhoto(stored("p1", false, 0));
    editor()->removePhoto(stored("p3", false, 2));
    EXPECT_TRUE(editor()->photos().empty());
    EXPECT_FALSE(editor()->featureForm()->enabled());
    EXPECT_EQ(editor()->featureForm()->helpText(), "Upload a Case Photo to enable this feature");
    EXPECT_EQ(editor()->removedPhotos().size(), 3u);
}

TEST_F(EditCaseTest, ACaseWithoutPhotosCannotBePublishedFromHere) {
    openEditor(withPhotos({}));
    EXPECT_FALSE(editor()->publishForm()->enabled());
    EXPECT_EQ(editor()->publishForm()->helpText(), "Upload a case photo to enable this.");
    editor()->publishForm()->toggle();
    settle();
    EXPECT_FALSE(editor()->publishForm()->control().get_active());
    EXPECT_NE(find(CDialog::kName), nullptr) << "\"Photo Required\" explains why";
}

TEST_F(EditCaseTest, ARefusedTitleShowsUnderTheTitleFieldAndNothingIsSaved) {
    openEditor(withPhotos({stored("p1", true, 0)}));
    h.posts->writeFails["c1"] = std::make_exception_ptr(PhiRefusal("title", "Remove the patient's name.", {"name"}));
    editor()->titleField()->setText("Mrs Patient's crown");
    editor()->save();
    settle();
    ASSERT_NE(editor(), nullptr) << "the form returns";
    EXPECT_FALSE(editor()->saving());
    EXPECT_EQ(editor()->titleField()->errorText(), std::optional<std::string>("Remove the patient's name."));
    EXPECT_FALSE(editor()->descriptionField()->errorText().has_value());
    EXPECT_TRUE(editor()->hasUnsavedChanges()) << "the guard asks again";
    // Typing clears the refusal.
    editor()->titleField()->setText("A crown");
    EXPECT_FALSE(editor()->titleField()->errorText().has_value());
}

TEST_F(EditCaseTest, AnyOtherFailureShowsTheDialogAndKeepsTheForm) {
    openEditor(withPhotos({stored("p1", true, 0)}));
    h.posts->writeFails["c1"] = std::make_exception_ptr(std::runtime_error("offline"));
    editor()->save();
    settle();
    ASSERT_NE(editor(), nullptr);
    EXPECT_NE(find(CDialog::kName), nullptr);
    EXPECT_TRUE(shows("Something went wrong!"));
}

}  // namespace
}  // namespace casepage
}  // namespace postable_fakes
