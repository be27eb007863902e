// The rubric form in a real window over the device's draft table in a real
// SQLite file, on the virtual clock: each field kind's validation, focus on
// the first invalid field, a draft that outlives the form and the store, no
// draft without a key or when read-only, the draft kept when submit fails,
// and one member's drafts kept apart from another's.
#include <gtest/gtest.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/textview.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <stdexcept>

#include "app/db/db_helper.h"
#include "app/views/cbde/utils/cbde_draft_store.h"
#include "app/widgets/cbde/dynamic_assessment_form.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/views/view_test_support.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

CbdeFieldSchema field(const Json& j) { return CbdeFieldSchema::fromJson(j); }

TEST(AssessmentFieldError, EachKindChecksItsAnswer) {
    struct Row {
        Json field;
        std::optional<Json> answer;
        std::optional<std::string> error;
    };
    const Json required{{"key", "k"}, {"type", "text"}, {"required", true}};
    const std::vector<Row> rows = {
        {required, std::nullopt, "This field is required."},
        {required, Json("   "), "This field is required."},
        {required, Json("ok"), std::nullopt},
        {Json{{"key", "k"}, {"type", "text"}}, std::nullopt, std::nullopt},
        {Json{{"key", "k"}, {"type", "longtext"}, {"max_chars", 3}}, Json("four"), "Keep it to 3 characters."},
        {Json{{"key", "k"}, {"type", "number"}, {"min", 0}, {"max", 10}}, Json("12a"), "Enter a number."},
        {Json{{"key", "k"}, {"type", "number"}, {"min", 0}, {"max", 10}}, Json(11), "Enter a number of at most 10."},
        {Json{{"key", "k"}, {"type", "number"}, {"min", 0}}, Json(-1), "Enter a number of at least 0."},
        {Json{{"key", "k"}, {"type", "number"}}, Json(2.5), std::nullopt},
        {Json{{"key", "k"}, {"type", "date"}}, Json("2026-02-30"), "Enter a date as YYYY-MM-DD."},
        {Json{{"key", "k"}, {"type", "date"}}, Json("2024-02-29"), std::nullopt},
        {Json{{"key", "k"}, {"type", "likert5"}}, Json(6), "Choose a point on the scale."},
        {Json{{"key", "k"}, {"type", "likert5"}, {"required", true}}, Json(3), std::nullopt},
        {Json{{"key", "k"}, {"type", "select"}, {"options", {"a", "b"}}}, Json("c"), "Choose one of the options."},
        {Json{{"key", "k"}, {"type", "multiselect"}, {"options", {"a"}}, {"required", true}}, Json::array(),
         "This field is required."},
        {Json{{"key", "k"}, {"type", "boolean"}, {"required", true}}, Json(false), std::nullopt},
        {Json{{"key", "k"}, {"type", "boolean"}}, Json("yes"), "Choose yes or no."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.field.dump() + " " + (r.answer ? r.answer->dump() : "none"));
        EXPECT_EQ(assessmentFieldError(field(r.field), r.answer ? &*r.answer : nullptr), r.error);
    }
}

TEST(AssessmentOptionName, SignOffAnswersReadByTheirNamesOtherOptionsAsTheyAre) {
    struct Row {
        std::string key;
        std::string option;
        std::string name;
    };
    const std::vector<Row> rows = {
        {"competency_signoff", "signed_off", "Signed off"},
        {"competency_signoff", "needs_work", "Needs work"},
        {"competency_signoff", "honors", "Honors"},
        {"competency_signoff", "deferred", "deferred"},
        {"shade", "signed_off", "signed_off"},
        {"shade", "A2", "A2"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key + " " + r.option);
        EXPECT_EQ(assessmentOptionName(field(Json{{"key", r.key}, {"type", "select"}}), r.option), r.name);
    }
}

class DynamicAssessmentFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { viewtest::startGtk(); }
    void SetUp() override {
        char pattern[] = "/tmp/qv-cbde-form-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        reopenStore();
    }
    void TearDown() override {
        window.reset();
        viewtest::settle(loop, 2);
        store.reset();
        database.reset();
        loop.runUntilIdle();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // A new database handle and store over the same file, as after a restart.
    void reopenStore() {
        store.reset();
        database.reset();
        LocalDatabaseSettings settings;
        settings.directory = dir;
        database = std::make_shared<LocalDatabase>(settings);
        store = std::make_shared<CbdeDraftStore>(DBHelper(database));
    }
    static Json schema() {
        return Json{{"version", 1},
                    {"fields",
                     {{{"key", "notes"}, {"type", "text"}, {"label", "Notes"}},
                      {{"key", "preparation"}, {"type", "likert5"}, {"label", "Preparation"}, {"required", true}},
                      {{"key", "count"}, {"type", "number"}, {"label", "Count"}, {"required", true}}}}};
    }
    DynamicAssessmentForm& open(DynamicAssessmentForm::Params p) {
        p.schema = p.schema.empty() ? schema() : p.schema;
        if (!p.drafts) p.drafts = store;
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(600, 600);
        form = Gtk::make_managed<DynamicAssessmentForm>(std::move(p));
        // Before the loop runs: a draft is still being read.
        restoringAtStart = form->restoring();
        inputAtStart = form->inputOf("notes")->is_sensitive();
        window->add(*form);
        window->show_all();
        window->present();
        viewtest::settle(loop);
        return *form;
    }
    void closeForm() {
        window.reset();
        form = nullptr;
        viewtest::settle(loop, 2);
    }
    template <class P>
    bool waitFor(P done) {
        return viewtest::runUntil(loop, done);
    }
    std::optional<Json> stored(const std::string& key) {
        std::optional<Json> out;
        bool done = false;
        store->loadDraft(key).onResult([&](const std::optional<Json>* v, std::exception_ptr) {
            if (v) out = *v;
            done = true;
        });
        EXPECT_TRUE(waitFor([&] { return done; }));
        return out;
    }
    Gtk::Entry& entry(const std::string& key) { return *dynamic_cast<Gtk::Entry*>(form->inputOf(key)); }
    // Types into a field, then lets the save delay run out.
    void typeAndWait(const std::string& key, const std::string& text) {
        entry(key).grab_focus();
        entry(key).set_text(text);
        loop.advance(DynamicAssessmentForm::kSaveDelay + 10ms);
        loop.runUntilIdle();
    }

    platform::TestEventLoop loop;
    std::string dir;
    std::shared_ptr<LocalDatabase> database;
    std::shared_ptr<CbdeDraftStore> store;
    std::unique_ptr<Gtk::Window> window;
    DynamicAssessmentForm* form = nullptr;
    bool restoringAtStart = false;
    bool inputAtStart = false;
};

TEST_F(DynamicAssessmentFormTest, TheSignOffListShowsNamesAndAnswersTheWireValue) {
    DynamicAssessmentForm::Params p;
    p.schema = Json{{"version", 1},
                    {"fields",
                     {{{"key", "notes"}, {"type", "text"}, {"label", "Notes"}},
                      {{"key", "competency_signoff"},
                       {"type", "select"},
                       {"label", "Sign-off"},
                       {"options", {"signed_off", "needs_work", "honors"}}}}}};
    open(std::move(p));
    auto* combo = dynamic_cast<Gtk::ComboBoxText*>(form->inputOf("competency_signoff"));
    ASSERT_NE(combo, nullptr);
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"signed_off", "Signed off"}, {"needs_work", "Needs work"}, {"honors", "Honors"}};
    for (const auto& [wire, name] : rows) {
        SCOPED_TRACE(wire);
        ASSERT_TRUE(combo->set_active_id(wire));
        EXPECT_EQ(std::string(combo->get_active_text()), name);
        EXPECT_EQ(form->response().value("competency_signoff", Json()), Json(wire));
    }
}

TEST_F(DynamicAssessmentFormTest, AnInvalidSubmitMarksTheFieldsFocusesTheFirstAndCallsNothing) {
    int submitted = 0;
    DynamicAssessmentForm::Params p;
    p.onSubmit = [&](Json) {
        ++submitted;
        return platform::Future<void>::ready({});
    };
    open(std::move(p));
    entry("count").set_text("seven");
    form->submit().ignore();
    viewtest::settle(loop, 2);
    EXPECT_EQ(submitted, 0);
    EXPECT_EQ(form->errors().at("preparation"), "This field is required.");
    EXPECT_EQ(form->errors().at("count"), "Enter a number.");
    EXPECT_EQ(form->errors().count("notes"), 0u);
    EXPECT_TRUE(form->inputOf("preparation")->is_focus());
    // Mending a field takes its mark away at once.
    entry("count").set_text("7");
    EXPECT_EQ(form->errors().count("count"), 0u);
    EXPECT_EQ(form->response()["count"], 7);
    dynamic_cast<Gtk::ToggleButton*>(form->inputOf("preparation"))->set_active(true);
    EXPECT_EQ(form->response()["preparation"], 1);
    form->submit().ignore();
    viewtest::settle(loop, 2);
    EXPECT_EQ(submitted, 1);
}

TEST_F(DynamicAssessmentFormTest, ADraftOutlivesTheFormAndTheStoreAndClearsOnlyAfterASubmit) {
    DynamicAssessmentForm::Params p;
    p.draftKey = "self_m1_s1";
    p.initialResponse = Json{{"notes", "from before"}, {"count", 1}};
    open(p);
    ASSERT_TRUE(waitFor([&] { return !form->restoring(); }));
    EXPECT_EQ(entry("notes").get_text(), "from before");
    typeAndWait("notes", "half done");
    ASSERT_TRUE(waitFor([&] {
        auto d = stored("self_m1_s1");
        return d && d->value("notes", "") == "half done";
    }));
    closeForm();
    reopenStore();
    // The stored answers go over the starting ones; the field takes input only after.
    open(p);
    EXPECT_TRUE(restoringAtStart);
    EXPECT_FALSE(inputAtStart);
    ASSERT_TRUE(waitFor([&] { return !form->restoring(); }));
    EXPECT_TRUE(entry("notes").is_sensitive());
    EXPECT_EQ(entry("notes").get_text(), "half done");
    EXPECT_EQ(entry("count").get_text(), "1");
}

TEST_F(DynamicAssessmentFormTest, ASubmitThatFailsKeepsTheDraftAndOneThatSucceedsClearsIt) {
    bool fail = true;
    DynamicAssessmentForm::Params p;
    p.draftKey = "self_m1_s2";
    p.initialResponse = Json{{"preparation", 3}, {"count", 2}};
    p.onSubmit = [&](Json) {
        if (fail) return platform::makeFailedFuture<void>(std::runtime_error("refused"));
        return platform::Future<void>::ready({});
    };
    open(p);
    ASSERT_TRUE(waitFor([&] { return !form->restoring(); }));
    typeAndWait("notes", "keep me");
    ASSERT_TRUE(waitFor([&] { return stored("self_m1_s2").has_value(); }));
    bool failed = false;
    form->submit().onResult([&](const std::monostate*, std::exception_ptr e) { failed = e != nullptr; });
    ASSERT_TRUE(waitFor([&] { return failed; }));
    EXPECT_FALSE(form->submitting());
    ASSERT_TRUE(stored("self_m1_s2").has_value());
    EXPECT_EQ(stored("self_m1_s2")->value("notes", ""), "keep me");
    fail = false;
    bool done = false;
    form->submit().onResult([&](const std::monostate*, std::exception_ptr e) { done = e == nullptr; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_FALSE(stored("self_m1_s2").has_value());
    // No save is left to write it back.
    loop.advance(DynamicAssessmentForm::kSaveInterval + 1s);
    loop.runUntilIdle();
    EXPECT_FALSE(stored("self_m1_s2").has_value());
}

TEST_F(DynamicAssessmentFormTest, NoDraftWithoutAKeyOrWhenReadOnly) {
    struct Counting : AssessmentDraftStorage {
        int loads = 0, saves = 0;
        platform::Future<std::optional<Json>> loadDraft(std::string) override {
            ++loads;
            return platform::makeReadyFuture(std::optional<Json>(Json{{"notes", "stored"}}));
        }
        platform::Future<void> saveDraft(std::string, Json) override {
            ++saves;
            return platform::Future<void>::ready({});
        }
        platform::Future<void> clearDraft(std::string) override { return platform::Future<void>::ready({}); }
    };
    auto counting = std::make_shared<Counting>();
    for (bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only with a key" : "no key");
        DynamicAssessmentForm::Params p;
        p.drafts = counting;
        p.readOnly = readOnly;
        if (readOnly) p.draftKey = "self_m1_s3";
        p.initialResponse = Json{{"notes", "given"}};
        open(p);
        EXPECT_FALSE(restoringAtStart);
        EXPECT_EQ(entry("notes").get_text(), "given");
        if (!readOnly) typeAndWait("notes", "typed");
        loop.advance(DynamicAssessmentForm::kSaveInterval + 1s);
        loop.runUntilIdle();
        EXPECT_EQ(counting->loads, 0);
        EXPECT_EQ(counting->saves, 0);
        if (readOnly) EXPECT_EQ(form->submitButton(), nullptr);
        closeForm();
    }
}

TEST_F(DynamicAssessmentFormTest, OneMembersDraftsAreKeptApartAndPurgedAlone) {
    const std::string a = CbdeDraftStore::userScopedKey("self", "s1", "member-a");
    const std::string b = CbdeDraftStore::userScopedKey("self", "s1", "member-b");
    EXPECT_EQ(a, "self_member-a_s1");
    for (const auto& [key, text] : {std::pair{a, "A's"}, std::pair{b, "B's"}}) {
        bool written = false;
        store->saveDraft(key, Json{{"notes", text}}).onResult([&](const std::monostate*, std::exception_ptr) { written = true; });
        ASSERT_TRUE(waitFor([&] { return written; }));
    }
    EXPECT_EQ(stored(b)->value("notes", ""), "B's");
    bool purged = false;
    store->purgeDraftsForUser("member-a").onResult([&](const std::monostate*, std::exception_ptr) { purged = true; });
    ASSERT_TRUE(waitFor([&] { return purged; }));
    EXPECT_FALSE(stored(a).has_value());
    EXPECT_EQ(stored(b)->value("notes", ""), "B's");
}

}  // namespace
}  // namespace quorvane
