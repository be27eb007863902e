// The rubric form in a real window over the device's draft table in a real
// SQLite file, on the virtual clock: each field kind's validation, focus on
// the first invalid field, a draft that outlives the form and the store, no
// draft without a key or when read-only, the draft kept when submit fails,
// and one member's drafts kept apart from another's.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/combobox.h>
#include <gtkmm/entry.h>
#include <gtkmm/textview.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>
#include <gdk/gdkkeysyms.h>
#include <atk/atk.h>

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
    const Json longtext{{"key", "k"}, {"type", "longtext"}, {"max_chars", 3}};
    const std::vector<Row> rows = {
        {required, std::nullopt, "This field is required."},
        {required, Json("   "), "This field is required."},
        {required, Json("ok"), std::nullopt},
        {Json{{"key", "k"}, {"type", "text"}}, std::nullopt, std::nullopt},
        // A critical question is required whatever its flag says.
        {Json{{"key", "k"}, {"type", "select"}, {"critical", true}, {"options", {"a"}}}, std::nullopt,
         "This field is required."},
        // A question of a type this client does not know never blocks.
        {Json{{"key", "k"}, {"type", "rating"}, {"required", true}}, std::nullopt, std::nullopt},
        {longtext, Json("four"), "Must be 3 characters or fewer."},
        {longtext, Json("abc"), std::nullopt},
        // Outside the basic plane one character is two UTF-16 units.
        {longtext, Json("ab\xF0\x9F\x98\x80"), "Must be 3 characters or fewer."},
        {longtext, Json("a\xF0\x9F\x98\x80"), std::nullopt},
        {Json{{"key", "k"}, {"type", "text"}, {"max_chars", 3}}, Json("longer"), std::nullopt},
        {Json{{"key", "k"}, {"type", "number"}}, Json("1-2"), "Must be a number."},
        {Json{{"key", "k"}, {"type", "number"}}, Json(" 12 "), std::nullopt},
        {Json{{"key", "k"}, {"type", "number"}}, Json(2.5), std::nullopt},
        {Json{{"key", "k"}, {"type", "number"}, {"required", true}}, Json(0), std::nullopt},
        {Json{{"key", "k"}, {"type", "date"}}, Json("2026-02-30"), std::nullopt},
        {Json{{"key", "k"}, {"type", "likert5"}}, Json(6), "Rating must be between 1 and 5."},
        {Json{{"key", "k"}, {"type", "likert5"}}, Json(0.5), "Rating must be between 1 and 5."},
        {Json{{"key", "k"}, {"type", "likert5"}}, Json(5.9), std::nullopt},
        {Json{{"key", "k"}, {"type", "likert5"}}, Json("4"), std::nullopt},
        {Json{{"key", "k"}, {"type", "likert5"}, {"required", true}}, Json(3), std::nullopt},
        {Json{{"key", "k"}, {"type", "select"}, {"options", {"a", "b"}}}, Json("c"), "Selected value is not allowed."},
        {Json{{"key", "k"}, {"type", "select"}, {"options", {"a", "b"}}}, Json(""), std::nullopt},
        {Json{{"key", "k"}, {"type", "multiselect"}, {"options", {"a"}}, {"required", true}}, Json::array(),
         "This field is required."},
        {Json{{"key", "k"}, {"type", "multiselect"}, {"options", {"a"}}}, Json::array({"a", 1}),
         "One or more selections are not allowed."},
        {Json{{"key", "k"}, {"type", "multiselect"}, {"options", {"a"}}}, Json::array({"b"}),
         "One or more selections are not allowed."},
        {Json{{"key", "k"}, {"type", "multiselect"}, {"options", {"a"}}, {"required", true}}, Json("a"), std::nullopt},
        {Json{{"key", "k"}, {"type", "boolean"}, {"required", true}}, Json(false), std::nullopt},
        {Json{{"key", "k"}, {"type", "boolean"}, {"required", true}}, std::nullopt, "This field is required."},
        {Json{{"key", "k"}, {"type", "boolean"}}, Json("yes"), std::nullopt},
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

// Every label text under `w`, in order.
void labelTexts(Gtk::Widget* w, std::vector<std::string>& out) {
    if (auto* l = dynamic_cast<Gtk::Label*>(w)) out.push_back(l->get_text());
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (Gtk::Widget* child : c->get_children()) labelTexts(child, out);
}

bool hasText(Gtk::Widget* w, const std::string& text) {
    std::vector<std::string> texts;
    labelTexts(w, texts);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::string atkName(Gtk::Widget* w) {
    const char* name = atk_object_get_name(gtk_widget_get_accessible(w->gobj()));
    return name ? name : "";
}

bool sendKey(Gtk::Widget& w, guint keyval, bool press = true) {
    GdkEvent* e = gdk_event_new(press ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    e->key.window = GDK_WINDOW(g_object_ref(w.get_window()->gobj()));
    e->key.keyval = keyval;
    e->key.time = GDK_CURRENT_TIME;
    const bool handled = gtk_widget_event(w.gobj(), e);
    gdk_event_free(e);
    return handled;
}

TEST(CbdeFormResponseReaders, EachReaderTakesWhatItsTypeAllows) {
    const auto r = CbdeFormResponse::fromJson(Json{{"n", 3},
                                                   {"d", 2.75},
                                                   {"t", "4.5"},
                                                   {"bad", "1-2"},
                                                   {"yes", "TRUE"},
                                                   {"b", false},
                                                   {"list", Json::array({"a", 2, nullptr})},
                                                   {"text", "hi"}});
    EXPECT_EQ(r.readString("n"), "3");
    EXPECT_EQ(r.readString("b"), "false");
    EXPECT_EQ(r.readString("none"), std::nullopt);
    EXPECT_EQ(r.readBool("yes"), true);
    EXPECT_EQ(r.readBool("b"), false);
    EXPECT_EQ(r.readBool("text"), std::nullopt);
    EXPECT_EQ(r.readBool("n"), std::nullopt);
    EXPECT_EQ(r.readNumber("t"), 4.5);
    EXPECT_EQ(r.readNumber("d"), 2.75);
    EXPECT_EQ(r.readNumber("bad"), std::nullopt);
    EXPECT_EQ(r.readNumber("b"), std::nullopt);
    EXPECT_EQ(r.readInt("d"), 2);
    EXPECT_EQ(r.readInt("t"), 4);
    EXPECT_EQ(r.readInt("n"), 3);
    EXPECT_EQ(r.readStringList("list"), (std::vector<std::string>{"a", "2", "null"}));
    EXPECT_TRUE(r.readStringList("text").empty());
    // Insertion order is kept; setting none removes; the original stays.
    const auto added = r.setValue("z", Json("last")).setValue("n", Json(nullptr));
    EXPECT_EQ(added.toJson().items().begin().key(), "d");
    EXPECT_EQ((--added.toJson().end()).key(), "z");
    EXPECT_EQ(r.readInt("n"), 3);
    EXPECT_TRUE(CbdeFormResponse::fromJson(Json::array({1})).toJson().empty());
}

TEST(AssessmentReferenceText, EachAnswerKindIsWrittenItsWay) {
    const auto likert = CbdeFieldSchema::fromJson(
        Json{{"key", "s"}, {"type", "likert5"}, {"scale_labels", {"Poor", "Fair", "Okay", "Good", "Great"}}});
    const auto bare = CbdeFieldSchema::fromJson(Json{{"key", "s"}, {"type", "likert5"}});
    const auto text = CbdeFieldSchema::fromJson(Json{{"key", "t"}, {"type", "text"}});
    EXPECT_EQ(assessmentReferenceText(text, Json(true)), "Yes");
    EXPECT_EQ(assessmentReferenceText(text, Json(false)), "No");
    EXPECT_EQ(assessmentReferenceText(text, Json::array({"a", "b"})), "a, b");
    EXPECT_EQ(assessmentReferenceText(likert, Json(4)), "4 / 5 (Good)");
    EXPECT_EQ(assessmentReferenceText(likert, Json(7)), "7 / 5");
    EXPECT_EQ(assessmentReferenceText(bare, Json(4.6)), "4 / 5");
    EXPECT_EQ(assessmentReferenceText(text, Json(12)), "12");
}

TEST(AssessmentSignoffRule, TheBlockAndTheBannerFollowTheCriticalItems) {
    const auto schema = CbdeFormSchema::fromJson(Json{
        {"fields",
         {{{"key", "asepsis"}, {"type", "select"}, {"label", "Asepsis"}, {"options", {"ok", "breach"}},
           {"critical", true}, {"critical_fail_values", {"breach"}}},
          {{"key", "margins"}, {"type", "select"}, {"label", "Margins"}, {"options", {"ok", "open"}},
           {"critical", true}, {"critical_fail_values", {"open"}}},
          {{"key", "competency_signoff"}, {"type", "select"}, {"label", "Sign-off"},
           {"options", {"signed_off", "needs_work", "honors"}}}}}});
    auto r = CbdeFormResponse::fromJson(Json{{"asepsis", "breach"}, {"margins", "ok"}, {"competency_signoff", "honors"}});
    EXPECT_TRUE(assessmentSignoffBlocked(schema, r, false));
    EXPECT_FALSE(assessmentSignoffBlocked(schema, r, true));
    EXPECT_EQ(validateAssessment(schema, r).at("competency_signoff"), kSignoffBlockedMessage);
    EXPECT_EQ(assessmentCriticalBanner(schema, r),
              "Sign-off disabled: a critical item failed\n- Asepsis\nRecord this assessment as Needs work.");
    r = r.setValue("margins", Json("open"));
    EXPECT_EQ(assessmentCriticalBanner(schema, r),
              "Sign-off disabled: 2 critical items failed\n- Asepsis\n- Margins\nRecord this assessment as Needs work.");
    r = r.setValue("competency_signoff", Json("needs_work"));
    EXPECT_FALSE(assessmentSignoffBlocked(schema, r, false));
    EXPECT_TRUE(validateAssessment(schema, r).empty());
    r = r.setValue("competency_signoff", Json(nullptr));
    EXPECT_FALSE(assessmentSignoffBlocked(schema, r, false));
    EXPECT_TRUE(assessmentCriticalBanner(schema, r));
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
    DynamicAssessmentForm& open(DynamicAssessmentForm::Params p, int width = 600) {
        p.schema = p.schema.empty() ? schema() : p.schema;
        if (!p.drafts) p.drafts = store;
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 600);
        form = Gtk::make_managed<DynamicAssessmentForm>(std::move(p));
        // Before the loop runs: a draft is still being read.
        restoringAtStart = form->restoring();
        if (auto* notes = form->inputOf("notes")) inputAtStart = notes->is_sensitive();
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
    auto* combo = dynamic_cast<Gtk::ComboBox*>(form->inputOf("competency_signoff"));
    ASSERT_NE(combo, nullptr);
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"signed_off", "Signed off"}, {"needs_work", "Needs work"}, {"honors", "Honors"}};
    for (const auto& [wire, name] : rows) {
        SCOPED_TRACE(wire);
        ASSERT_TRUE(combo->set_active_id(wire));
        Glib::ustring shown;
        combo->get_active()->get_value(1, shown);
        EXPECT_EQ(shown.raw(), name);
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
    entry("count").set_text("1-2");
    // Nothing is shown before the first press of submit.
    EXPECT_FALSE(form->shownMessageOf("count"));
    form->submit().ignore();
    viewtest::settle(loop, 2);
    EXPECT_EQ(submitted, 0);
    EXPECT_EQ(form->errors().at("preparation"), "This field is required.");
    EXPECT_EQ(form->errors().at("count"), "Must be a number.");
    EXPECT_EQ(form->shownMessageOf("count"), "Must be a number.");
    EXPECT_EQ(form->errors().count("notes"), 0u);
    EXPECT_TRUE(form->inputOf("preparation")->is_focus());
    // Mending a field takes its mark away at once.
    entry("count").set_text("7");
    EXPECT_EQ(form->errors().count("count"), 0u);
    EXPECT_EQ(form->response()["count"], 7);
    dynamic_cast<Gtk::Button*>(form->scaleButtons("preparation")[0])->clicked();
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
        // Read-only shows the value without an editor.
        if (readOnly) EXPECT_TRUE(hasText(form->questionOf("notes"), "given"));
        else EXPECT_EQ(entry("notes").get_text(), "given");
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

Json signoffSchema() {
    return Json{{"version", 1},
                {"fields",
                 {{{"key", "asepsis"}, {"type", "select"}, {"label", "Asepsis"}, {"options", {"ok", "breach"}},
                   {"critical", true}, {"critical_fail_values", {"breach"}}},
                  {{"key", "margins"}, {"type", "select"}, {"label", "Margins"}, {"options", {"ok", "open"}},
                   {"critical", true}, {"critical_fail_values", {"open"}}},
                  {{"key", "competency_signoff"}, {"type", "select"}, {"label", "Sign-off"}, {"required", true},
                   {"options", {"signed_off", "needs_work", "honors"}}}}}};
}

TEST_F(DynamicAssessmentFormTest, AFailedCriticalItemBlocksTheSignOffAtOnceAndAnnouncesTheBanner) {
    DynamicAssessmentForm::Params p;
    p.schema = signoffSchema();
    p.initialResponse = Json{{"asepsis", "breach"}, {"margins", "ok"}, {"competency_signoff", "honors"}};
    open(std::move(p));
    // Shown before any submit.
    EXPECT_EQ(form->shownMessageOf("competency_signoff"), kSignoffBlockedMessage);
    EXPECT_FALSE(form->shownMessageOf("asepsis"));
    EXPECT_EQ(form->bannerText(),
              "Sign-off disabled: a critical item failed\n- Asepsis\nRecord this assessment as Needs work.");
    auto* banner = viewtest::findAll(form, "cbde-critical-signoff-block").at(0);
    EXPECT_EQ(atkName(banner), *form->bannerText());
    EXPECT_FALSE(form->optionEnabled("competency_signoff", "signed_off"));
    EXPECT_FALSE(form->optionEnabled("competency_signoff", "honors"));
    EXPECT_TRUE(form->optionEnabled("competency_signoff", "needs_work"));
    EXPECT_TRUE(form->optionEnabled("asepsis", "ok"));
    auto* margins = dynamic_cast<Gtk::ComboBox*>(form->inputOf("margins"));
    margins->set_active_id("open");
    EXPECT_EQ(form->bannerText(),
              "Sign-off disabled: 2 critical items failed\n- Asepsis\n- Margins\nRecord this assessment as Needs work.");
    EXPECT_EQ(atkName(banner), *form->bannerText());
    // A disabled option cannot be picked, not even by the keyboard.
    auto* signoff = dynamic_cast<Gtk::ComboBox*>(form->inputOf("competency_signoff"));
    signoff->set_active_id("signed_off");
    EXPECT_EQ(form->response()["competency_signoff"], "honors");
    signoff->set_active_id("needs_work");
    EXPECT_EQ(form->response()["competency_signoff"], "needs_work");
    EXPECT_FALSE(form->shownMessageOf("competency_signoff"));
    EXPECT_TRUE(form->errors().empty());
    margins->set_active_id("ok");
    dynamic_cast<Gtk::ComboBox*>(form->inputOf("asepsis"))->set_active_id("ok");
    EXPECT_FALSE(form->bannerText());
    EXPECT_TRUE(form->optionEnabled("competency_signoff", "signed_off"));
}

TEST_F(DynamicAssessmentFormTest, ReadOnlyShowsValuesWithoutTheBannerOrTheRule) {
    DynamicAssessmentForm::Params p;
    p.schema = signoffSchema();
    p.readOnly = true;
    p.initialResponse = Json{{"asepsis", "breach"}, {"competency_signoff", "signed_off"}};
    window = std::make_unique<Gtk::Window>();
    form = Gtk::make_managed<DynamicAssessmentForm>(std::move(p));
    window->add(*form);
    window->show_all();
    viewtest::settle(loop);
    EXPECT_FALSE(form->bannerText());
    EXPECT_EQ(form->errors().count("competency_signoff"), 0u);
    EXPECT_TRUE(hasText(form->questionOf("competency_signoff"), "Signed off"));
    EXPECT_TRUE(hasText(form->questionOf("margins"), "Not answered"));
    EXPECT_EQ(form->submitButton(), nullptr);
}

TEST_F(DynamicAssessmentFormTest, TheScaleAnswersArrowsAndDigitsOnceAPressAndNamesItsButtons) {
    DynamicAssessmentForm::Params p;
    p.schema = Json{{"fields",
                     {{{"key", "prep"}, {"type", "likert5"}, {"label", "Preparation"},
                       {"scale_labels", {"Poor", "Fair", "Okay", "Good", "Great"}}},
                      {{"key", "plain"}, {"type", "likert5"}, {"label", "Plain"}}}}};
    open(std::move(p));
    Gtk::Widget& scale = *form->inputOf("prep");
    EXPECT_TRUE(hasText(form->questionOf("prep"), "1: Poor  ·  5: Great"));
    EXPECT_TRUE(sendKey(scale, GDK_KEY_Right));
    EXPECT_EQ(form->response()["prep"], 4);
    // A held key repeats its press; the repeat changes nothing.
    EXPECT_TRUE(sendKey(scale, GDK_KEY_Right));
    EXPECT_EQ(form->response()["prep"], 4);
    sendKey(scale, GDK_KEY_Right, false);
    sendKey(scale, GDK_KEY_Right);
    sendKey(scale, GDK_KEY_Right, false);
    sendKey(scale, GDK_KEY_Up);
    sendKey(scale, GDK_KEY_Up, false);
    EXPECT_EQ(form->response()["prep"], 5);
    EXPECT_TRUE(hasText(form->questionOf("prep"), "5: Great"));
    sendKey(scale, GDK_KEY_2);
    sendKey(scale, GDK_KEY_2, false);
    EXPECT_EQ(form->response()["prep"], 2);
    sendKey(scale, GDK_KEY_Down);
    sendKey(scale, GDK_KEY_Down, false);
    sendKey(scale, GDK_KEY_Left);
    sendKey(scale, GDK_KEY_Left, false);
    EXPECT_EQ(form->response()["prep"], 1);
    EXPECT_FALSE(sendKey(scale, GDK_KEY_a));
    // Unanswered, left starts from 3.
    EXPECT_TRUE(sendKey(*form->inputOf("plain"), GDK_KEY_Left));
    EXPECT_EQ(form->response()["plain"], 2);
    const auto buttons = form->scaleButtons("prep");
    ASSERT_EQ(buttons.size(), 5u);
    EXPECT_EQ(atkName(buttons[0]), "Preparation, Poor, 1 of 5, currently selected");
    EXPECT_EQ(atkName(buttons[3]), "Preparation, Good, 4 of 5");
    EXPECT_EQ(atkName(form->scaleButtons("plain")[1]), "Plain, 2, 2 of 5, currently selected");
    EXPECT_EQ(buttons[3]->get_tooltip_text(), "Good");
    int w = 0, h = 0;
    buttons[0]->get_size_request(w, h);
    EXPECT_GE(w, 48);
    EXPECT_GE(h, 48);
}

TEST_F(DynamicAssessmentFormTest, TheScaleLiesInARowWhenWideAndInAColumnWhenNarrow) {
    DynamicAssessmentForm::Params p;
    p.schema = Json{{"fields", {{{"key", "prep"}, {"type", "likert5"}, {"label", "Preparation"}}}}};
    open(p);
    viewtest::settle(loop);
    EXPECT_TRUE(form->scaleInRow("prep"));
    closeForm();
    open(p, 200);
    viewtest::settle(loop);
    EXPECT_LT(form->inputOf("prep")->get_allocated_width(), 320);
    EXPECT_FALSE(form->scaleInRow("prep"));
}

TEST_F(DynamicAssessmentFormTest, TheNumberFieldKeepsItsCharactersAndAnswersByWhatParses) {
    open({});
    auto& count = entry("count");
    count.set_text("12a");
    EXPECT_EQ(count.get_text(), "12");
    EXPECT_EQ(form->response()["count"], 12);
    EXPECT_TRUE(form->response()["count"].is_number_integer());
    count.set_text("1.5");
    EXPECT_EQ(form->response()["count"], 1.5);
    count.set_text("1-2");
    EXPECT_EQ(form->response()["count"], "1-2");
    form->submit().ignore();
    viewtest::settle(loop, 2);
    EXPECT_EQ(form->shownMessageOf("count"), "Must be a number.");
    count.set_text("");
    EXPECT_FALSE(form->response().contains("count"));
}

TEST_F(DynamicAssessmentFormTest, ADraftIsLaidOverTheInitialAnswers) {
    bool written = false;
    store->saveDraft("self_m1_s9", Json{{"notes", "x"}}).onResult([&](const std::monostate*, std::exception_ptr) {
        written = true;
    });
    ASSERT_TRUE(waitFor([&] { return written; }));
    DynamicAssessmentForm::Params p;
    p.draftKey = "self_m1_s9";
    p.initialResponse = Json{{"notes", "y"}, {"count", 4}};
    open(std::move(p));
    ASSERT_TRUE(waitFor([&] { return !form->restoring(); }));
    EXPECT_EQ(form->response(), (Json{{"notes", "x"}, {"count", 4}}));
    EXPECT_EQ(entry("notes").get_text(), "x");
}

TEST_F(DynamicAssessmentFormTest, AChangeNotYetWrittenIsSavedWhenTheFormGoesAway) {
    DynamicAssessmentForm::Params p;
    p.draftKey = "self_m1_s10";
    open(p);
    ASSERT_TRUE(waitFor([&] { return !form->restoring(); }));
    entry("notes").set_text("typed just now");
    closeForm();
    ASSERT_TRUE(waitFor([&] {
        auto d = stored("self_m1_s10");
        return d && d->value("notes", "") == "typed just now";
    }));
    // A member change abandons the draft: nothing is written for the gone member.
    p.draftKey = "self_m1_s11";
    open(p);
    ASSERT_TRUE(waitFor([&] { return !form->restoring(); }));
    entry("notes").set_text("not for the next member");
    form->abandonDraft();
    closeForm();
    loop.advance(DynamicAssessmentForm::kSaveInterval + 1s);
    viewtest::settle(loop);
    EXPECT_FALSE(stored("self_m1_s11").has_value());
}

TEST_F(DynamicAssessmentFormTest, AnUnknownTypeShowsTheNoticeKeepsItsAnswerAndNeverBlocks) {
    std::optional<Json> sent;
    DynamicAssessmentForm::Params p;
    p.schema = Json{{"fields", {{{"key", "r"}, {"type", "rating"}, {"label", "Shade match"}, {"required", true}}}}};
    p.initialResponse = Json{{"r", 3}};
    p.onSubmit = [&](Json answers) {
        sent = answers;
        return platform::Future<void>::ready({});
    };
    open(std::move(p));
    EXPECT_TRUE(hasText(form->questionOf("r"),
                        "\"Shade match\" can't be shown in this version. Update Quorvane to answer it."));
    form->submit().ignore();
    viewtest::settle(loop, 2);
    ASSERT_TRUE(sent);
    EXPECT_EQ(*sent, (Json{{"r", 3}}));
}

TEST_F(DynamicAssessmentFormTest, QuestionsAreNamedForAssistiveTechnologyWithTheirMarks) {
    DynamicAssessmentForm::Params p;
    p.schema = Json{{"fields",
                     {{{"key", "a"}, {"type", "select"}, {"label", "Asepsis"}, {"options", {"ok", "breach"}},
                       {"critical", true}, {"critical_fail_values", {"breach"}}, {"hint", "Gloves and field"},
                       {"epa_domain", "care_plan"}},
                      {{"key", "n"}, {"type", "text"}, {"label", "Notes"}}}}};
    p.epaLabelFor = [](const std::string& code) { return EpaFramework::defaults().labelFor(code); };
    p.referenceResponse = Json{{"a", "breach"}};
    open(std::move(p));
    EXPECT_EQ(atkName(form->questionOf("a")), "Asepsis, required");
    EXPECT_EQ(std::string(atk_object_get_description(gtk_widget_get_accessible(form->questionOf("a")->gobj()))),
              "Gloves and field");
    EXPECT_EQ(atkName(form->questionOf("n")), "Notes");
    EXPECT_EQ(atkName(viewtest::findAll(form, "cbde-critical-badge").at(0)), "Critical item");
    EXPECT_TRUE(hasText(form->questionOf("a"), "EPA: Care Plan"));
    EXPECT_TRUE(hasText(form->questionOf("a"), "Learner self-assessment: breach"));
}

TEST_F(DynamicAssessmentFormTest, ALongAnswerCountsUtf16UnitsAndAReportedOverlongDraftShows) {
    DynamicAssessmentForm::Params p;
    p.schema = Json{{"fields", {{{"key", "story"}, {"type", "longtext"}, {"label", "Story"}, {"max_chars", 3}}}}};
    p.initialResponse = Json{{"story", "ab\xF0\x9F\x98\x80"}};
    open(std::move(p));
    form->submit().ignore();
    viewtest::settle(loop, 2);
    EXPECT_EQ(form->shownMessageOf("story"), "Must be 3 characters or fewer.");
    EXPECT_TRUE(hasText(form->questionOf("story"), "4/3"));
}

TEST_F(DynamicAssessmentFormTest, PurgeTakesOnlyTheMembersOwnScopedRows) {
    const std::vector<std::string> names = {
        CbdeDraftStore::userScopedKey("self", "s1", "u1"),
        CbdeDraftStore::userScopedKey("faculty", "s1", "u1"),
        CbdeDraftStore::userScopedKey("calibration", "r1_slot", "u1"),
        CbdeDraftStore::userScopedKey("gradequeue", "pending", "u1"),
        CbdeDraftStore::userScopedKey("self", "s1", "u10"),
        // Another member's calibration draft whose round id holds "_u1_".
        CbdeDraftStore::userScopedKey("calibration", "round_u1_x_slot", "u2"),
        "not_scoped_u1_row",
    };
    for (const auto& name : names) {
        bool written = false;
        store->saveDraft(name, Json{{"x", 1}}).onResult([&](const std::monostate*, std::exception_ptr) { written = true; });
        ASSERT_TRUE(waitFor([&] { return written; }));
    }
    std::int64_t counted = -1;
    store->countForUser("u1").onResult([&](const std::int64_t* n, std::exception_ptr) { counted = n ? *n : -2; });
    ASSERT_TRUE(waitFor([&] { return counted != -1; }));
    EXPECT_EQ(counted, 4);
    bool purged = false;
    store->purgeDraftsForUser("u1").onResult([&](const std::monostate*, std::exception_ptr) { purged = true; });
    ASSERT_TRUE(waitFor([&] { return purged; }));
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(stored(names[i]).has_value(), i >= 4);
    }
    purged = false;
    store->purgeDraftsForUser("").onResult([&](const std::monostate*, std::exception_ptr) { purged = true; });
    ASSERT_TRUE(waitFor([&] { return purged; }));
    EXPECT_TRUE(stored(names[4]).has_value());
    // An empty map round-trips as one.
    bool written = false;
    store->saveDraft("self_u3_s", Json::object()).onResult([&](const std::monostate*, std::exception_ptr) { written = true; });
    ASSERT_TRUE(waitFor([&] { return written; }));
    EXPECT_EQ(stored("self_u3_s"), Json::object());
}

}  // namespace
}  // namespace quorvane
