// The picker cards: how each reads its rows (table tests), the distance,
// visibility and age wording, and the card in a window under the test
// display built from its catalog item: the search and lazy-list thresholds,
// single and multiple choice, the commit that writes the ids into the
// surface's data model and sends the action once, and the settled card.
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <gtest/gtest.h>

#include "app/views/veska_chat/genui/components/case_picker.h"
#include "app/views/veska_chat/genui/components/cdt_code_picker.h"
#include "app/views/veska_chat/genui/components/colleague_picker.h"
#include "app/views/veska_chat/genui/components/practice_picker.h"
#include "app/views/veska_chat/genui/components/space_picker.h"
#include "app/views/veska_chat/genui/dental_catalog.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/genui/json_schema.h"
#include "platform/genui/surface_controller.h"
#include "platform/time/date_time.h"
#include "platform/ui/virtual_list.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/ui/ui_test_support.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

std::vector<std::string> idsOf(const std::vector<VeskaPickerOption>& options) {
    std::vector<std::string> ids;
    for (const auto& o : options) ids.push_back(o.id);
    return ids;
}

std::vector<std::string> chipsOf(const VeskaPickerOption& option) {
    std::vector<std::string> out;
    for (const auto& c : option.chips) out.push_back(c.label);
    return out;
}

Gtk::Widget* find(Gtk::Widget* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->get_name() == name) return root;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (auto* hit = find(child, name)) return hit;
    return nullptr;
}

std::size_t countPrefix(Gtk::Widget* root, const std::string& prefix) {
    if (!root) return 0;
    std::size_t n = root->get_name().rfind(prefix, 0) == 0 ? 1 : 0;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children()) n += countPrefix(child, prefix);
    return n;
}

TEST(VeskaPickerRowsTest, CaseRowsDropIdLessOnesTrimAndDefaultTheTitle) {
    const Json props{{"cases", Json::array({Json{{"caseId", "  c1 "}, {"title", "  Crown #3 "}, {"subtitle", " D2740 "}},
                                            Json{{"title", "No id"}},
                                            "not an object",
                                            Json{{"caseId", "c2"}, {"title", "   "}},
                                            Json{{"caseId", 42}, {"title", "Numbered"}}})}};
    const auto options = veskaCasePickerOptions(props, true, 0);
    EXPECT_EQ(idsOf(options), (std::vector<std::string>{"c1", "c2", "42"}));
    EXPECT_EQ(options[0].title, "Crown #3");
    EXPECT_EQ(options[0].subtitle, std::optional<std::string>("D2740"));
    EXPECT_EQ(options[1].title, "Untitled case");
    EXPECT_FALSE(options[1].subtitle);
    EXPECT_TRUE(veskaCasePickerOptions(Json{{"cases", "c1"}}, true, 0).empty());
    EXPECT_TRUE(veskaCasePickerOptions(Json::object(), true, 0).empty());
}

TEST(VeskaPickerRowsTest, RelativeTimesFollowTheWholeUnits) {
    const auto now = platform::DateTime::utc(2025, 6, 1, 12, 0, 0).microsecondsSinceEpoch();
    struct Case {
        std::optional<std::string> in;
        std::optional<std::string> out;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {"yesterday-ish", "yesterday-ish"},
        {"2025-06-02T12:00:00Z", "Just now"},
        {"2025-06-01T11:59:30Z", "Just now"},
        {"2025-06-01T11:15:00Z", "45m ago"},
        {"2025-06-01T07:00:00Z", "5h ago"},
        {"2025-05-30T12:00:00Z", "2d ago"},
        {"2025-04-17T12:00:00Z", "1mo ago"},
        {"2024-06-02T12:00:00Z", "12mo ago"},
        {"2024-04-27T12:00:00Z", "1y ago"},
    };
    for (const auto& c : cases) EXPECT_EQ(veskaPickerWhen(c.in, now), c.out) << c.in.value_or("(none)");
}

TEST(VeskaPickerRowsTest, SpaceRowsReadTheCountRoleAndVisibility) {
    const Json props{{"spaces", Json::array({Json{{"spaceId", "s1"}, {"name", "Endo"}, {"memberCount", "12"},
                                                  {"role", "co_owner"}, {"visibility", "Invite-Only"}},
                                             Json{{"spaceId", "s2"}, {"memberCount", 1}, {"visibility", "secret"}},
                                             Json{{"spaceId", "s3"}, {"memberCount", 0.9}},
                                             Json{{"spaceId", "s4"}, {"memberCount", "many"}},
                                             Json{{"name", "No id"}}})}};
    const auto options = veskaSpacePickerOptions(props);
    ASSERT_EQ(idsOf(options), (std::vector<std::string>{"s1", "s2", "s3", "s4"}));
    EXPECT_EQ(chipsOf(options[0]), (std::vector<std::string>{"You: co owner", "Invite only", "12 members"}));
    EXPECT_EQ(options[0].searchTerms, (std::vector<std::string>{"s1", "co_owner"}));
    EXPECT_EQ(options[1].title, "Untitled space");
    EXPECT_EQ(chipsOf(options[1]), (std::vector<std::string>{"secret", "1 member"}));
    EXPECT_EQ(options[1].chips[0].icon, "help");
    EXPECT_EQ(chipsOf(options[2]), (std::vector<std::string>{"0 members"}));
    EXPECT_TRUE(options[3].chips.empty());

    struct V {
        const char* in;
        const char* label;
    } visibilities[] = {{"public", "Public"}, {"Open", "Public"},        {"invite only", "Invite only"},
                        {"INVITE", "Invite only"}, {"private", "Private"}, {"closed", "Private"},
                        {"Friends Only", "Friends Only"}};
    for (const auto& v : visibilities) EXPECT_EQ(veskaSpaceVisibility(v.in).label, v.label) << v.in;
}

TEST(VeskaPickerRowsTest, PracticeIdsAreMadeUniqueAndDistancesWorded) {
    const Json props{{"practices", Json::array({Json{{"practiceId", "p1"}, {"name", "Bright Smiles"}},
                                                Json{{"practiceId", "p1"}, {"name", "Bright Smiles East"}},
                                                Json{{"practiceId", "p1#2"}, {"name", "Taken suffix"}},
                                                Json{{"npi", "1234567890"}, {"name", "Registry Dental"}},
                                                Json{{"name", "  Nameonly  "}, {"address", " 1 Main St "}},
                                                Json{{"practiceId", "p9"}}})}};
    const auto options = veskaPracticePickerOptions(props);
    EXPECT_EQ(idsOf(options), (std::vector<std::string>{"p1", "p1#2", "p1#2#2", "npi:1234567890", "Nameonly"}));
    EXPECT_EQ(chipsOf(options[3]), (std::vector<std::string>{"NPI 1234567890"}));
    EXPECT_EQ(options[4].subtitle, std::optional<std::string>("1 Main St"));

    struct D {
        Json in;
        std::optional<std::string> out;
    } distances[] = {
        {0.25, "250 m away"},   {0.0005, "1 m away"}, {3.46, "3.5 km away"}, {12.6, "13 km away"},
        {"2.5", "2.5 km away"}, {1, "1.0 km away"},   {-1, std::nullopt},     {-0.0, std::nullopt},
        {"far", std::nullopt},  {nullptr, std::nullopt},
    };
    for (const auto& d : distances) EXPECT_EQ(veskaPracticeDistanceLabel(Json{{"distanceKm", d.in}}), d.out) << d.in.dump();
    EXPECT_EQ(veskaPracticeDistanceLabel(Json::object()), std::nullopt);
}

TEST(VeskaPickerRowsTest, CodeRowsReadStagesOnlyFromAnArray) {
    const Json props{{"codes", Json::array({Json{{"code", "D2740"}, {"title", "Crown"}, {"category", "Restorative"},
                                                 {"stages", Json::array({" pre_op ", "", "final_restoration"})}},
                                            Json{{"code", "D3310"}, {"stages", "pre_op"}},
                                            Json{{"title", "No code"}}})}};
    const auto options = veskaCdtCodePickerOptions(props);
    ASSERT_EQ(idsOf(options), (std::vector<std::string>{"D2740", "D3310"}));
    EXPECT_EQ(chipsOf(options[0]), (std::vector<std::string>{"Restorative", "pre op", "final restoration"}));
    EXPECT_EQ(options[0].searchTerms, (std::vector<std::string>{"D2740", "Restorative", "pre_op", "final_restoration"}));
    EXPECT_EQ(options[1].title, "D3310");
    EXPECT_TRUE(options[1].chips.empty());
    EXPECT_TRUE(options[1].leading);
}

TEST(VeskaPickerRowsTest, MatchingIsALowerCaseSubstringOfTitleSubtitleOrTerms) {
    VeskaPickerOption o{"c1", "Ceramic Crown", std::string("Upper molar"), {"case-77"}, {}, {}};
    EXPECT_TRUE(o.matches(""));
    EXPECT_TRUE(o.matches("crown"));
    EXPECT_TRUE(o.matches("MOLAR"));
    EXPECT_TRUE(o.matches("se-7"));
    EXPECT_FALSE(o.matches("implant"));
}

// A catalog item's card in the window, its actions and data written as the
// surface would take them.
class VeskaPickerUiTest : public UiTest {
protected:
    const platform::genui::CatalogItem& item(const std::string& name) {
        DentalCatalogOperations ops;
        ops.deidVerified = false;
        items_.clear();
        for (DentalItemMaker make : dentalCatalogRegistrations()) items_.push_back(make(ops));
        for (const auto& i : items_)
            if (i.name == name) return i;
        ADD_FAILURE() << name << " is not registered";
        return items_.front();
    }
    VeskaPickerShell* show(const std::string& name, Json props) {
        const auto& it = item(name);
        if (auto violation = platform::genui::validateSchema(it.dataSchema, props))
            ADD_FAILURE() << "fixture fails the schema at " << violation->path << ": " << violation->message;
        props_ = std::move(props);
        context_ = std::make_unique<platform::genui::ComponentContext>(platform::genui::ComponentContext{
            props_, "pick", name, "surface-1", {},
            [this](const std::string& action, Json context) { actions.emplace_back(action, std::move(context)); },
            data, {}, {}});
        auto* card = dynamic_cast<VeskaPickerShell*>(it.builder(*context_));
        EXPECT_TRUE(card);
        content->pack_start(*card, Gtk::PACK_SHRINK);
        window->resize(700, 700);
        window->show_all();
        pump();
        return card;
    }
    Gtk::Button* row(VeskaPickerShell* card, const std::string& id) {
        return dynamic_cast<Gtk::Button*>(find(card, "veska-picker-row-" + id));
    }
    static Json cases(int n) {
        Json rows = Json::array();
        for (int i = 0; i < n; ++i)
            rows.push_back(Json{{"caseId", "c" + std::to_string(i)}, {"title", "Case " + std::to_string(i)}});
        return Json{{"cases", rows}};
    }
    std::vector<platform::genui::CatalogItem> items_;
    Json props_;
    platform::genui::DataContext data;
    std::unique_ptr<platform::genui::ComponentContext> context_;
    std::vector<std::pair<std::string, Json>> actions;
};

TEST_F(VeskaPickerUiTest, EachPickerIsRegisteredWithItsListKeyAndDescriptions) {
    struct P {
        const char* name;
        const char* list;
        std::vector<std::string> rowRequired;
    } pickers[] = {{"CasePicker", "cases", {"caseId", "title"}},
                   {"SpacePicker", "spaces", {"spaceId", "name"}},
                   {"CdtCodePicker", "codes", {"code", "title"}},
                   {"PracticePicker", "practices", {"name"}}};
    for (const auto& p : pickers) {
        const Json schema = item(p.name).dataSchema;
        EXPECT_EQ(schema["required"], Json::array({p.list})) << p.name;
        EXPECT_EQ(schema["properties"]["multiSelect"]["description"], "Whether more than one entry may be chosen.");
        EXPECT_EQ(schema["properties"]["prompt"]["description"], "The question being asked, e.g. \"Which case?\".");
        EXPECT_EQ(schema["properties"][p.list]["items"]["required"], Json(p.rowRequired)) << p.name;
        EXPECT_TRUE(platform::genui::validateSchema(schema, Json{{p.list, Json::array()}}) == std::nullopt);
        EXPECT_TRUE(platform::genui::validateSchema(schema, Json{{p.list, "x"}}).has_value()) << p.name;
    }
    EXPECT_EQ(item("CasePicker").dataSchema["description"],
              "A list of the user's cases to choose from. The list is populated by the server from a case tool; never "
              "author it.");
    // The registration order puts the pickers after the plan stepper.
    std::vector<std::string> names;
    for (const auto& i : items_) names.push_back(i.name);
    auto at = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    EXPECT_LT(at("PlanStepper"), at("CasePicker"));
    EXPECT_LT(at("CasePicker"), at("SpacePicker"));
    EXPECT_LT(at("SpacePicker"), at("CdtCodePicker"));
    EXPECT_LT(at("CdtCodePicker"), at("PracticePicker"));
}

TEST_F(VeskaPickerUiTest, TheSearchComesAtNineOptionsAndTheLazyListAboveFifty) {
    struct T {
        int n;
        bool search;
        bool lazy;
    } table[] = {{8, false, false}, {9, true, false}, {50, true, false}, {51, true, true}, {1000, true, true}};
    for (const auto& t : table) {
        auto* card = show("CasePicker", cases(t.n));
        EXPECT_EQ(card->search() != nullptr, t.search) << t.n;
        EXPECT_EQ(find(card, "veska-picker-virtualized-list") != nullptr, t.lazy) << t.n;
        if (t.lazy) {
            auto* box = find(card, "veska-picker-virtualized-list");
            EXPECT_EQ(box->get_allocated_height(), VeskaPickerShell::kLazyHeight);
            EXPECT_LT(card->lazyList()->builtCount(), 40u) << "only rows near the box are made";
        } else {
            EXPECT_EQ(countPrefix(card, "veska-picker-row-"), static_cast<std::size_t>(t.n));
        }
        content->remove(*card);
        delete card;
    }
}

TEST_F(VeskaPickerUiTest, SearchingNarrowsTheListAndAHiddenSelectionIsStillCommitted) {
    auto* card = show("CasePicker", cases(60));
    ASSERT_TRUE(card->lazyList());
    card->toggle("c3");
    card->search()->set_text("  Case 5 ");
    pump();
    EXPECT_EQ(card->query(), "Case 5");
    // "Case 5" and "Case 50" to "Case 59": the column again.
    EXPECT_FALSE(find(card, "veska-picker-virtualized-list"));
    EXPECT_EQ(countPrefix(card, "veska-picker-row-"), 11u);
    card->search()->set_text("zzz");
    pump();
    auto* none = dynamic_cast<Gtk::Label*>(find(card, "veska-picker-no-matches"));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->get_text(), "Nothing here matches \u201Czzz\u201D.");
    ASSERT_TRUE(card->confirm());
    EXPECT_TRUE(card->confirm()->get_sensitive());
    card->confirm()->clicked();
    pump();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].first, "casePicker.select");
    EXPECT_EQ(actions[0].second, (Json{{"selectedIds", {"c3"}}}));
}

TEST_F(VeskaPickerUiTest, ASingleChoiceMovesItsSelectionAndCommitsOnce) {
    auto* card = show("CasePicker", cases(3));
    ASSERT_TRUE(card->confirm());
    EXPECT_EQ(card->confirm()->get_label(), "Continue");
    EXPECT_FALSE(card->confirm()->get_sensitive());
    row(card, "c1")->clicked();
    pump();
    EXPECT_TRUE(card->confirm()->get_sensitive());
    row(card, "c2")->clicked();
    row(card, "c2")->clicked();
    pump();
    EXPECT_EQ(card->selected(), (std::vector<std::string>{"c2"}));
    card->confirm()->clicked();
    pump();
    EXPECT_TRUE(card->settled());
    EXPECT_FALSE(card->confirm());
    EXPECT_FALSE(find(card, "veska-picker-confirm"));
    ASSERT_TRUE(find(card, "veska-picker-settled"));
    row(card, "c0")->clicked();
    card->submit();
    pump();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].second, (Json{{"selectedIds", {"c2"}}}));
    EXPECT_EQ(data.read("pick.selectedIds"), std::optional<Json>(Json{"c2"}));
    EXPECT_EQ(card->selected(), (std::vector<std::string>{"c2"}));
    viewtest::screenshotIfAsked(*window, "veska_case_picker_settled");
}

TEST_F(VeskaPickerUiTest, AMultipleChoiceCommitsInDisplayOrderWithTheGivenAction) {
    const Json props{{"multiSelect", true},
                            {"onSelectAction",
                             {{"event", {{"name", "  codes.chosen "}, {"context", {{"caseId", "c1"}, {"selectedIds", "x"}}}}}}},
                            {"codes", Json::array({Json{{"code", "D0120"}, {"title", "Check-up"}},
                                                   Json{{"code", "D2740"}, {"title", "Crown"}, {"category", "Restorative"}},
                                                   Json{{"code", "D3310"}, {"title", "Root canal"}}})}};
    auto* card = show("CdtCodePicker", props);
    EXPECT_EQ(card->confirm()->get_label(), "Use selected");
    ASSERT_TRUE(find(card, "veska-cdt-code-D2740"));
    row(card, "D3310")->clicked();
    row(card, "D0120")->clicked();
    pump();
    EXPECT_TRUE(card->confirm()->get_sensitive());
    row(card, "D0120")->clicked();
    row(card, "D3310")->clicked();
    pump();
    EXPECT_FALSE(card->confirm()->get_sensitive());
    row(card, "D3310")->clicked();
    row(card, "D0120")->clicked();
    pump();
    card->confirm()->clicked();
    pump();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].first, "codes.chosen");
    EXPECT_EQ(actions[0].second, (Json{{"caseId", "c1"}, {"selectedIds", {"D0120", "D3310"}}}));
    viewtest::screenshotIfAsked(*window, "veska_cdt_code_picker_settled");
}

TEST_F(VeskaPickerUiTest, NoOptionsShowTheEmptyTextAndNoButton) {
    struct E {
        const char* name;
        Json props;
        const char* text;
    } table[] = {{"SpacePicker", Json{{"spaces", Json::array()}},
                  "You are not in any spaces yet. Join or create one, then ask again."},
                 {"PracticePicker", Json{{"practices", Json::array({Json{{"practiceId", "p"}, {"name", " "}}})}},
                  "No practices matched. Try the practice name or its NPI number."}};
    for (const auto& e : table) {
        auto* card = show(e.name, e.props);
        auto* empty = find(card, "veska-picker-empty");
        ASSERT_TRUE(empty) << e.name;
        std::string shown;
        for (auto* child : dynamic_cast<Gtk::Box*>(empty)->get_children())
            if (auto* l = dynamic_cast<Gtk::Label*>(child); l && !dynamic_cast<MIcon*>(child)) shown = l->get_text();
        EXPECT_EQ(shown, e.text);
        EXPECT_FALSE(card->confirm());
        EXPECT_FALSE(find(card, "veska-picker-confirm"));
        content->remove(*card);
        delete card;
    }
}

TEST(VeskaColleaguePickerRowsTest, PeopleRowsJoinCredentialsAndShowTheHandleOrTheOrganisation) {
    const Json props{{"people", Json::array({Json{{"userId", "u1"}, {"displayName", "Dana Reyes"}, {"credentials", "DDS"},
                                                  {"handle", "dana_reyes"}, {"orgName", "Bright Smiles"}},
                                             Json{{"userId", "u2"}, {"orgName", "Harbor School"}},
                                             Json{{"displayName", "No id"}}})}};
    const auto options = veskaColleaguePickerOptions(props, {"new@clinic.org"});
    ASSERT_EQ(idsOf(options), (std::vector<std::string>{"u1", "u2", "email:new@clinic.org"}));
    EXPECT_EQ(options[0].title, "Dana Reyes, DDS");
    EXPECT_EQ(options[0].subtitle, std::optional<std::string>("@dana_reyes"));
    EXPECT_EQ(chipsOf(options[0]), (std::vector<std::string>{"Bright Smiles"}));
    EXPECT_TRUE(options[0].matches("dana_re") && options[0].matches("smiles") && options[0].matches("dds"));
    EXPECT_EQ(options[1].title, "Unnamed colleague");
    EXPECT_EQ(options[1].subtitle, std::optional<std::string>("Harbor School"));
    EXPECT_TRUE(options[1].chips.empty());
    EXPECT_EQ(options[2].subtitle, std::optional<std::string>("Not on Quorvane yet. They will be invited."));
    EXPECT_TRUE(options[2].matches("clinic"));

    struct E {
        const char* in;
        bool ok;
    } shapes[] = {{"a@b.co", true},       {"first.last@x.dental", true}, {"a@b", false},  {"a@b.c", false},
                  {"a b@c.org", false},   {"a@@c.org", false},           {"a@b@c.org", false}, {"@c.org", false}};
    for (const auto& e : shapes) EXPECT_EQ(veskaLooksLikeEmail(e.in), e.ok) << e.in;
}

TEST_F(VeskaPickerUiTest, AddedAddressesAreCheckedSelectedAndCommittedApart) {
    const auto& it = item("ColleaguePicker");
    props_ = Json{{"prompt", "Who should see it?"},
                  {"multiSelect", true},
                  {"allowEmailEntry", true},
                  {"people", Json::array({Json{{"userId", "u1"}, {"displayName", "Dana Reyes"}}})}};
    ASSERT_FALSE(platform::genui::validateSchema(it.dataSchema, props_));
    EXPECT_TRUE(platform::genui::validateSchema(it.dataSchema, Json{{"people", Json::array()}}).has_value())
        << "the prompt is required";
    context_ = std::make_unique<platform::genui::ComponentContext>(platform::genui::ComponentContext{
        props_, "who", "ColleaguePicker", "surface-1", {},
        [this](const std::string& action, Json context) { actions.emplace_back(action, std::move(context)); }, data, {}, {}});
    auto* picker = dynamic_cast<VeskaColleaguePicker*>(it.builder(*context_));
    ASSERT_TRUE(picker);
    content->pack_start(*picker, Gtk::PACK_SHRINK);
    window->show_all();
    pump();
    ASSERT_TRUE(picker->emailField() && picker->addButton());
    struct Step {
        const char* typed;
        const char* help;
    } steps[] = {{"   ", "Enter an email address to invite."},
                 {"sam@clinic", "That does not look like an email address."},
                 {"  Sam@Clinic.ORG ", "Format is checked here. Whether this address can be invited is decided when the invite is sent."},
                 {"sam@clinic.org", "That address is already on the list."}};
    for (const auto& step : steps) {
        picker->emailField()->set_text(step.typed);
        picker->addButton()->clicked();
        pump();
        EXPECT_EQ(picker->helpLine()->get_text(), step.help) << step.typed;
    }
    EXPECT_EQ(picker->emails(), (std::vector<std::string>{"sam@clinic.org"}));
    auto& card = picker->card();
    EXPECT_EQ(card.selected(), (std::vector<std::string>{"email:sam@clinic.org"}));
    ASSERT_TRUE(card.confirm() && card.confirm()->get_sensitive());
    viewtest::screenshotIfAsked(*window, "veska_colleague_picker");
    // A person ticked after the address still commits first.
    row(&card, "u1")->clicked();
    pump();
    card.confirm()->clicked();
    pump();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].first, "colleaguePicker.select");
    EXPECT_EQ(actions[0].second, (Json{{"selectedIds", {"u1"}}, {"emails", {"sam@clinic.org"}}}));
    EXPECT_EQ(data.read("who.emails"), std::optional<Json>(Json{"sam@clinic.org"}));
    EXPECT_FALSE(picker->emailField()->is_visible());
}

TEST_F(VeskaPickerUiTest, InSingleChoiceAnAddedAddressTakesTheSelectionAndOnlyPeopleSendNoEmails) {
    const auto& it = item("ColleaguePicker");
    props_ = Json{{"prompt", "Who?"},
                  {"allowEmailEntry", true},
                  {"people", Json::array({Json{{"userId", "u1"}, {"displayName", "Dana"}}})}};
    context_ = std::make_unique<platform::genui::ComponentContext>(platform::genui::ComponentContext{
        props_, "who", "ColleaguePicker", "surface-1", {},
        [this](const std::string& action, Json context) { actions.emplace_back(action, std::move(context)); }, data, {}, {}});
    auto* picker = dynamic_cast<VeskaColleaguePicker*>(it.builder(*context_));
    ASSERT_TRUE(picker);
    content->pack_start(*picker, Gtk::PACK_SHRINK);
    window->show_all();
    pump();
    auto& card = picker->card();
    row(&card, "u1")->clicked();
    picker->emailField()->set_text("kim@school.edu");
    picker->emailField()->activate();
    pump();
    EXPECT_EQ(card.selected(), (std::vector<std::string>{"email:kim@school.edu"}));
    row(&card, "u1")->clicked();
    pump();
    card.confirm()->clicked();
    pump();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].second, (Json{{"selectedIds", {"u1"}}}));
    EXPECT_FALSE(data.read("who.emails"));
}

TEST_F(VeskaPickerUiTest, SpaceTicksAFocusedRowAndEnterCommits) {
    auto* card = show("SpacePicker", Json{{"multiSelect", true},
                                          {"spaces", Json::array({Json{{"spaceId", "s1"}, {"name", "Endo"}},
                                                                  Json{{"spaceId", "s2"}, {"name", "Implants"}}})}});
    giveWindowFocus();
    row(card, "s2")->grab_focus();
    key(GDK_KEY_Return);
    EXPECT_TRUE(actions.empty()) << "nothing ticked yet";
    key(GDK_KEY_space);
    EXPECT_EQ(card->selected(), (std::vector<std::string>{"s2"}));
    key(GDK_KEY_Return);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].first, "spacePicker.select");
    EXPECT_EQ(actions[0].second, (Json{{"selectedIds", {"s2"}}}));
    EXPECT_TRUE(card->settled());
}

}  // namespace
}  // namespace quorvane
