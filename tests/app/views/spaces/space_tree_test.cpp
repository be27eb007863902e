// The space tree, its categories, plural labels, practice-location order and
// the My-spaces split, as tables; the two per-member memories over a real
// preferences file, across a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "app/views/spaces/utils/recent_practice_location_store.h"
#include "app/views/spaces/utils/space_expansion_store.h"
#include "app/views/spaces/utils/space_tree.h"
#include "platform/async/test_event_loop.h"
#include "platform/prefs/file_preferences.h"

namespace quorvane {
namespace {

SpaceModel treeSpace(std::string id, std::string name, std::optional<std::string> parent = std::nullopt,
                     std::optional<SubspaceKind> kind = std::nullopt) {
    SpaceModel s;
    s.id = std::move(id);
    s.name = std::move(name);
    s.parentSpaceId = std::move(parent);
    s.subspaceKind = kind;
    return s;
}

SpaceModel templated(SpaceModel s, std::optional<std::string> templateId, std::optional<std::string> templateName,
                     bool demo = false) {
    s.templateId = std::move(templateId);
    s.templateName = std::move(templateName);
    s.isDemo = demo;
    return s;
}

std::vector<std::string> idsOf(const std::vector<SpaceModel>& spaces) {
    std::vector<std::string> out;
    for (const auto& s : spaces) out.push_back(s.id);
    return out;
}

std::vector<std::string> rootsOf(const std::vector<SpaceTreeGroup>& groups) {
    std::vector<std::string> out;
    for (const auto& g : groups) out.push_back(g.root.id);
    return out;
}

std::vector<std::string> labelsOf(const std::vector<CategorySection>& sections) {
    std::vector<std::string> out;
    for (const auto& s : sections) out.push_back(s.label);
    return out;
}

TEST(SpaceTree, RootsByNameChildrenByKindThenNameOneLevelOnly) {
    const auto tree = buildSpaceTree({
        treeSpace("z", "zeta"),
        treeSpace("b", "B", "z", SubspaceKind::course),
        treeSpace("a", "A", "z"),
        treeSpace("c", "C", "z", SubspaceKind::practiceLocation),
        treeSpace("a2", "a", "z", SubspaceKind::course),
        treeSpace("orphan", "Beta", "gone"),
        treeSpace("grandchild", "Deep", "b"),
        treeSpace("alpha", "Alpha"),
    });
    // A space whose parent is not in the list is a root; a grandchild is left out.
    EXPECT_EQ(rootsOf(tree), (std::vector<std::string>{"alpha", "orphan", "z"}));
    EXPECT_TRUE(tree[0].children.empty());
    EXPECT_EQ(idsOf(tree[2].children), (std::vector<std::string>{"a2", "b", "a", "c"}));
    EXPECT_TRUE(buildSpaceTree({}).empty());
}

TEST(SpaceTree, PracticeLocationsGroupFromTwo) {
    struct Row {
        std::vector<SpaceModel> children;
        bool grouped;
        std::vector<std::string> direct;
        std::vector<std::string> locations;
    } rows[] = {
        {{treeSpace("l1", "One", "p", SubspaceKind::practiceLocation), treeSpace("c", "Course", "p", SubspaceKind::course)},
         false,
         {"l1", "c"},
         {"l1"}},
        {{treeSpace("l1", "One", "p", SubspaceKind::practiceLocation), treeSpace("c", "Course", "p", SubspaceKind::course),
          treeSpace("l2", "Two", "p", SubspaceKind::practiceLocation)},
         true,
         {"c"},
         {"l1", "l2"}},
        {{}, false, {}, {}},
    };
    for (const Row& r : rows) {
        SpaceTreeGroup g{treeSpace("p", "Practice"), r.children};
        EXPECT_EQ(g.groupsPracticeLocations(), r.grouped);
        EXPECT_EQ(idsOf(g.directChildren()), r.direct);
        EXPECT_EQ(idsOf(g.practiceLocations()), r.locations);
    }
}

TEST(SpaceTree, CategoriesByRankThenLabelLabelFromTheFirstRoot) {
    const auto tree = buildSpaceTree({
        templated(treeSpace("club", "Club"), "study_club", "Study Club"),
        templated(treeSpace("loose", "Loose"), std::nullopt, std::nullopt),
        templated(treeSpace("school", "School"), "dental_school", "Dental School"),
        templated(treeSpace("dso2", "A DSO"), "dso", std::nullopt),
        templated(treeSpace("dso1", "B DSO"), "dso", "Dental Service Organization"),
        templated(treeSpace("assoc", "Assoc"), "specialty_association", "Association"),
        templated(treeSpace("practice", "Practice"), "private_practice", "Private Practice"),
    });
    const auto sections = groupByCategory(tree);
    // The first root of the "dso" bucket has no template name: "Other", even
    // though a later one has a name.
    EXPECT_EQ(labelsOf(sections), (std::vector<std::string>{"Dental School", "Private Practice", "Study Club",
                                                            "Association", "Other", "Other"}));
    EXPECT_EQ(sections[3].templateId, std::optional<std::string>("specialty_association"));
    EXPECT_EQ(sections[4].templateId, std::optional<std::string>("dso"));
    EXPECT_EQ(rootsOf(sections[4].groups), (std::vector<std::string>{"dso2", "dso1"}));
    EXPECT_EQ(sections[4].orgCount(), 2u);
    EXPECT_EQ(sections[5].templateId, std::nullopt);
    EXPECT_TRUE(groupByCategory({}).empty());
}

TEST(SpaceTree, PluralLabels) {
    const std::pair<const char*, const char*> rows[] = {
        {"Dental School", "Dental Schools"}, {"Other", "Others"},       {"Academy", "Academies"},
        {"Day", "Days"},                     {"Church", "Churches"},    {"Box", "Boxes"},
        {"Wish", "Wishes"},                  {"Quiz", "Quizes"},        {"Study Club", "Study Clubs"},
        {"", ""},                            {"Trailing ", "Trailing "}, {"y", "ys"},
        {"ACADEMY", "ACADEMies"},            {"Dental  Clinic", "Dental  Clinics"},
    };
    for (const auto& [in, out] : rows) EXPECT_EQ(pluralizeCategoryLabel(in), out) << in;
}

TEST(SpaceTree, PracticeLocationsByNameTheRecentFirst) {
    const std::vector<SpaceModel> locations = {treeSpace("z", "Zephyr"), treeSpace("a", "aurora"),
                                               treeSpace("m", "Midtown")};
    EXPECT_EQ(idsOf(orderPracticeLocations(locations, std::nullopt)), (std::vector<std::string>{"a", "m", "z"}));
    EXPECT_EQ(idsOf(orderPracticeLocations(locations, std::string("z"))), (std::vector<std::string>{"z", "a", "m"}));
    EXPECT_EQ(idsOf(orderPracticeLocations(locations, std::string("elsewhere"))),
              (std::vector<std::string>{"a", "m", "z"}));
    // A copy: the list given stays as it was.
    EXPECT_EQ(idsOf(locations), (std::vector<std::string>{"z", "a", "m"}));
}

TEST(SpaceTree, MySpacesSplitsDemosAndCoversThemByTemplate) {
    struct Row {
        const char* name;
        std::vector<SpaceModel> spaces;
        std::vector<std::string> sectionLabels;
        std::vector<std::string> visible;
        std::vector<std::string> all;
        bool covered;
    } rows[] = {
        {"only demos",
         {templated(treeSpace("ds", "Sample School"), "dental_school", "Dental School", true),
          templated(treeSpace("dc", "Sample Club"), "study_club", "Study Club", true)},
         {},
         {"ds", "dc"},
         {"ds", "dc"},
         false},
        {"a real school covers the sample school",
         {templated(treeSpace("ds", "Sample School"), "dental_school", "Dental School", true),
          templated(treeSpace("dc", "Sample Club"), "study_club", "Study Club", true),
          templated(treeSpace("um", "Michigan"), "dental_school", "Dental School")},
         {"Dental School"},
         {"dc"},
         {"ds", "dc"},
         false},
        {"a real child's template covers too; a sample without a template stays",
         {templated(treeSpace("ds", "Sample School"), "dental_school", "Dental School", true),
          templated(treeSpace("dx", "Sample Thing"), std::nullopt, std::nullopt, true),
          templated(treeSpace("org", "Org"), "org_root", "Organization"),
          templated(treeSpace("kid", "Campus", "org"), "dental_school", "Dental School")},
         {"Organization"},
         {"dx"},
         {"ds", "dx"},
         false},
        {"every sample covered",
         {templated(treeSpace("dc", "Sample Club"), "study_club", "Study Club", true),
          templated(treeSpace("club", "Real Club"), "study_club", "Study Club")},
         {"Study Club"},
         {},
         {"dc"},
         true},
        {"nothing", {}, {}, {}, {}, false},
    };
    for (const Row& r : rows) {
        const MySpacesLayout layout = buildMySpacesLayout(buildSpaceTree(r.spaces));
        EXPECT_EQ(labelsOf(layout.sections), r.sectionLabels) << r.name;
        EXPECT_EQ(rootsOf(layout.visibleDemos), r.visible) << r.name;
        EXPECT_EQ(rootsOf(layout.allDemos), r.all) << r.name;
        EXPECT_EQ(layout.allDemosCovered(), r.covered) << r.name;
    }
    // A demo child of a real space leaves the real group.
    SpaceModel demoChild = treeSpace("sample-course", "Sample Course", "um", SubspaceKind::course);
    demoChild.isDemo = true;
    const MySpacesLayout layout = buildMySpacesLayout(buildSpaceTree(
        {templated(treeSpace("um", "Michigan"), "dental_school", "Dental School"), demoChild,
         treeSpace("course", "Real Course", "um", SubspaceKind::course)}));
    ASSERT_EQ(layout.sections.size(), 1u);
    EXPECT_EQ(idsOf(layout.sections[0].groups[0].children), std::vector<std::string>{"course"});
}

class SpaceMemoryStores : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "space-stores-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        ASSERT_NE(::mkdtemp(buf.data()), nullptr);
        root = buf.data();
        path = root + "/preferences.json";
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    std::shared_ptr<platform::FilePreferences> open() {
        platform::FilePreferences::Options options;
        options.path = path;
        auto f = platform::FilePreferences::open(options);
        for (int i = 0; i < 500 && !f.isReady(); ++i) {
            loop.runUntilIdle();
            if (!f.isReady()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(f.isReady());
        return f.get();
    }
    // Lets the writes that were started, and not awaited, reach the file.
    void flush() {
        for (int i = 0; i < 50; ++i) {
            loop.runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    platform::TestEventLoop loop;
    std::string root, path;
};

TEST_F(SpaceMemoryStores, AnExpandedRowSurvivesARestartUnderItsMembersKey) {
    {
        auto prefs = open();
        SpaceExpansionStore store(prefs, std::string("m1"));
        // Without a stored flag: open exactly when the row has one child.
        EXPECT_TRUE(store.isExpanded("school", 1));
        EXPECT_FALSE(store.isExpanded("school", 0));
        EXPECT_FALSE(store.isExpanded("school", 3));
        EXPECT_TRUE(store.isSampleSpacesExpanded(true));
        store.setExpanded("school", true);
        store.setExpanded(SpaceExpansionStore::clinicsRowKey("school"), false);
        store.setSampleSpacesExpanded(false);
        RecentPracticeLocationStore recent(prefs, std::string("m1"));
        EXPECT_EQ(recent.recentFor("practice"), std::nullopt);
        recent.remember("practice", "aurora");
        flush();
    }
    auto prefs = open();
    EXPECT_EQ(prefs->getBool("spacesExpanded:m1:school"), true);
    EXPECT_EQ(prefs->getBool("spacesExpanded:m1:school#clinics"), false);
    EXPECT_EQ(prefs->getBool("spacesExpanded:m1:#sampleSpaces"), false);
    EXPECT_EQ(prefs->getString("recentPracticeLocation:m1:practice"), std::optional<std::string>("aurora"));
    SpaceExpansionStore again(prefs, std::string("m1"));
    EXPECT_TRUE(again.isExpanded("school", 3));
    EXPECT_FALSE(again.isExpanded("school#clinics", 1));
    EXPECT_FALSE(again.isSampleSpacesExpanded(true));
    EXPECT_EQ(RecentPracticeLocationStore(prefs, std::string("m1")).recentFor("practice"),
              std::optional<std::string>("aurora"));
    // Another member, and no member at all, read and write their own keys.
    SpaceExpansionStore other(prefs, std::string("m2"));
    EXPECT_FALSE(other.isExpanded("school", 3));
    EXPECT_EQ(RecentPracticeLocationStore(prefs, std::string("m2")).recentFor("practice"), std::nullopt);
    SpaceExpansionStore anon(prefs, std::nullopt);
    EXPECT_EQ(anon.memberKey(), "anon");
    anon.setExpanded("school", true);
    flush();
    EXPECT_EQ(prefs->getBool("spacesExpanded:anon:school"), true);
    EXPECT_FALSE(other.isExpanded("school", 3));
}

}  // namespace
}  // namespace quorvane
