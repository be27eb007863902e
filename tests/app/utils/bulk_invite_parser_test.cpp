// Pasted addresses and CSV rows read into draft rows, and the rows judged
// for a space, as tables of the cases that decide how a text is read.
#include "app/utils/bulk_invite_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane {
namespace {

using Issue = BulkInviteRowIssue;
using Source = BulkInviteAccessSource;

struct Expected {
    std::string email;
    std::optional<std::string> first{};
    std::optional<std::string> last{};
    std::optional<MemberTypeCopy> type{};
    std::optional<std::string> access{};
    std::optional<std::string> typeText{};
};

void expectRows(const std::string& input, const std::vector<Expected>& expected) {
    const auto rows = parseBulkInviteInput(input);
    ASSERT_EQ(rows.size(), expected.size()) << input;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        const auto& e = expected[i];
        EXPECT_EQ(r.email, e.email) << input << " row " << i;
        EXPECT_EQ(r.firstName, e.first) << input << " row " << i;
        EXPECT_EQ(r.lastName, e.last) << input << " row " << i;
        EXPECT_EQ(r.memberType, e.type) << input << " row " << i;
        EXPECT_EQ(r.access, e.access) << input << " row " << i;
        EXPECT_EQ(r.memberTypeText, e.typeText) << input << " row " << i;
    }
}

TEST(BulkInviteSplit, SeparatorsQuotesAndTrimming) {
    const std::pair<const char*, std::vector<std::string>> rows[] = {
        {"a,b;c\td", {"a", "b", "c", "d"}},
        {"", {""}},
        {"a,", {"a", ""}},
        {" a , b ", {"a", "b"}},
        {"\"Doe, Jane\",x", {"Doe, Jane", "x"}},
        {"ab\"c,d\"e", {"abc,de"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\"unclosed, to the end", {"unclosed, to the end"}},
        {"\"  padded  \"", {"padded"}},
    };
    for (const auto& [line, cells] : rows) EXPECT_EQ(splitCsvLine(line), cells) << line;
}

TEST(BulkInviteParse, HeaderLines) {
    expectRows("", {});
    expectRows(" \n\t\n", {});
    expectRows("Email;First;Last\njane@school.edu;Jane;Doe\n\nraj@school.edu;Raj",
               {{"jane@school.edu", "Jane", "Doe"}, {"raj@school.edu", "Raj"}});
    // Spellings of the header, and the first of two e-mail columns.
    expectRows("E-Mail,e_mail,Member-Type,Space Role\nA@X.EDU,b@x.edu,student,admin",
               {{"a@x.edu", {}, {}, MemberTypeCopy::dentalStudent, "admin"}});
    // A line shorter than the header has nothing for the missing columns.
    expectRows("email,first name,last name,type\nshort@x.edu", {{"short@x.edu"}});
    // An empty e-mail with other cells is an invalid row; an all-empty line is skipped.
    expectRows("email,name\n,Jane Doe\n,,\n", {{"", "Jane", "Doe"}});
    // A full name with a comma, and one of three words.
    expectRows("email,name\na@x.edu,\"Doe, Jane\"\nb@x.edu,Mary Ann Smith\nc@x.edu,Cher",
               {{"a@x.edu", "Jane", "Doe"}, {"b@x.edu", "Mary Ann", "Smith"}, {"c@x.edu", "Cher"}});
    // A type column holding an access word, and one naming nothing.
    expectRows("email,type,access\na@x.edu,admin,\nb@x.edu,manager,member\nc@x.edu,,Dentist",
               {{"a@x.edu", {}, {}, {}, "admin"},
                {"b@x.edu", {}, {}, {}, "member", "manager"},
                {"c@x.edu", {}, {}, MemberTypeCopy::dentist}});
    // A header after a byte-order mark is still a header.
    expectRows("\xEF\xBB\xBF" "email,first\r\nx@y.co,Ann\r\n", {{"x@y.co", "Ann"}});
}

TEST(BulkInviteParse, HeaderlessCsvAndAddressLists) {
    // A first line without an e-mail column is no header: read like the rest.
    expectRows("jane@school.edu,Jane,Van der Berg Smith,student,admin\nraj@school.edu,\"Doe, Raj\"",
               {{"jane@school.edu", "Jane", "Van der Berg Smith", MemberTypeCopy::dentalStudent, "admin"},
                {"raj@school.edu", "Raj", "Doe"}});
    // The first type word is the type; a later one is a name like any other.
    expectRows("Staff dentist,x@y.co,Assistant Professor",
               {{"x@y.co", "Assistant", "Professor", MemberTypeCopy::dentalStaff, {}}});
    expectRows("x@y.co;Admin;Kim", {{"x@y.co", "Kim", {}, {}, "admin"}});
    // Addresses only, one a line or separated by commas, semicolons and blanks.
    expectRows("a@x.edu\nb@x.edu, c@x.edu;d@x.edu  e@x.edu\r\rf@x.edu",
               {{"a@x.edu"}, {"b@x.edu"}, {"c@x.edu"}, {"d@x.edu"}, {"e@x.edu"}, {"f@x.edu"}});
    // A display name before a bracketed address goes, with blank-separated
    // addresses before it back to the last comma.
    expectRows("Jane Doe <Jane@X.edu>, raj@x.edu", {{"jane@x.edu"}, {"raj@x.edu"}});
    expectRows("a@x.edu b@x.edu Jane <jane@x.edu>; c@x.edu", {{"jane@x.edu"}, {"c@x.edu"}});
    expectRows("MAILTO:A@B.CO", {{"a@b.co"}});
}

TEST(BulkInviteRules, AddressesAccessAndMemberTypes) {
    const std::string local(243, 'a');
    const std::string at255 = local + "@example.edu";  // 243 + 12
    ASSERT_EQ(at255.size(), 255u);
    const std::pair<std::string, bool> emails[] = {
        {"jane@school.edu", true}, {"jane@school", false},     {"jane@@school.edu", false},
        {"ja ne@school.edu", false}, {"@school.edu", false},   {"jane@.edu", false},
        {"jane@school.", false},   {at255, false},             {at255.substr(1), true},
        {"", false},
    };
    for (const auto& [email, valid] : emails) EXPECT_EQ(isValidInviteEmail(email), valid) << email;
    EXPECT_EQ(normalizeInviteEmail("  MAILTO:Jane.Doe@School.EDU "), "jane.doe@school.edu");
    EXPECT_EQ(normalizeInviteEmail("mailto: jane@school.edu"), " jane@school.edu");
    EXPECT_FALSE(isValidInviteEmail(normalizeInviteEmail("mailto: jane@school.edu")));
    EXPECT_EQ(normalizeInviteEmail("Jane <JANE@school.edu>"), "jane@school.edu");
    // A text longer than any address is not an address, but a long name before one is only a name.
    const std::string overlong = std::string(800, 'A') + "@school.edu";
    EXPECT_EQ(normalizeInviteEmail(overlong), "");
    EXPECT_EQ(normalizeInviteEmail(std::string(800, 'x') + " <Jane@School.edu>"), "jane@school.edu");
    const auto rows = parseBulkInviteInput(overlong);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].raw, overlong) << "the row keeps its text as given";
    EXPECT_FALSE(isValidInviteEmail(rows[0].email));

    EXPECT_EQ(parseBulkAccess(std::string_view(" Administrator ")), "admin");
    EXPECT_EQ(parseBulkAccess(std::string_view("MEMBER")), "member");
    EXPECT_EQ(parseBulkAccess(std::string_view("manager")), std::nullopt);
    EXPECT_EQ(parseBulkAccess(std::nullopt), std::nullopt);

    const std::pair<const char*, std::optional<MemberTypeCopy>> types[] = {
        {"dental student", MemberTypeCopy::dentalStudent}, {"Dental_Resident", MemberTypeCopy::dentalResident},
        {"Assistant Professor", MemberTypeCopy::faculty},  {"dean", MemberTypeCopy::faculty},
        {"Clinical instructor", MemberTypeCopy::faculty},  {"Chief resident", MemberTypeCopy::dentalResident},
        {"student", MemberTypeCopy::dentalStudent},        {"Staff dentist", MemberTypeCopy::dentalStaff},
        {"Dental assistant", MemberTypeCopy::dentalStaff}, {"dentist", MemberTypeCopy::dentist},
        {"Dental Hygienist", MemberTypeCopy::dentalHygienist}, {"Specialist", MemberTypeCopy::specialist},
        {"Orthodontist", std::nullopt},                    {"hygienist", std::nullopt},
        {"manager", std::nullopt},                         {"  ", std::nullopt},
    };
    for (const auto& [text, type] : types) EXPECT_EQ(parseBulkMemberType(std::string_view(text)), type) << text;
}

TEST(BulkInviteRules, DomainsWithAtSignsAndSubdomains) {
    const std::vector<std::string> domains{" @School.EDU ", ""};
    const std::pair<const char*, bool> rows[] = {
        {"a@school.edu", true},       {"a@dent.school.edu", true}, {"a@x.y.school.edu", true},
        {"a@myschool.edu", false},    {"a@school.edu.com", false}, {"a@", false},
        {"no-at-sign", false},
    };
    for (const auto& [email, on] : rows) EXPECT_EQ(isInviteEmailOnDomain(email, domains), on) << email;
    EXPECT_TRUE(isInviteEmailOnDomain("a@anywhere.com", {}));
    EXPECT_TRUE(isInviteEmailOnDomain("a@anywhere.com", {" ", ""}));
    EXPECT_EQ(inviteEmailDomain("A@B@Example.COM"), "example.com");
    EXPECT_EQ(inviteEmailDomain("a@"), std::nullopt);
}

std::vector<BulkInvitePreviewRow> preview(const std::string& input, bool course = false, bool school = true,
                                          std::optional<MemberTypeCopy> defaultType = MemberTypeCopy::dentalStudent,
                                          std::unordered_set<std::string> members = {},
                                          std::unordered_set<std::string> pending = {},
                                          std::vector<std::string> domains = {}) {
    const std::vector<MemberTypeCopy> offered{MemberTypeCopy::faculty, MemberTypeCopy::dentalResident,
                                              MemberTypeCopy::dentalStudent, MemberTypeCopy::dentalStaff};
    return buildBulkInvitePreview(domains, offered, "member", defaultType, course, school, members, pending,
                                  parseBulkInviteInput(input));
}

TEST(BulkInvitePreview, RepeatsMembersAndPendingInvitations) {
    auto issues = [](const std::vector<BulkInvitePreviewRow>& rows) {
        std::vector<Issue> out;
        for (const auto& r : rows) out.push_back(r.issue);
        return out;
    };
    EXPECT_EQ(issues(preview("a@x.edu\nA@X.EDU\nbad\nbad")),
              (std::vector<Issue>{Issue::none, Issue::duplicate, Issue::invalidEmail, Issue::invalidEmail}));
    EXPECT_EQ(issues(preview("m@x.edu, m@x.edu, p@x.edu", false, true, MemberTypeCopy::dentalStudent,
                             {" M@x.edu "}, {"P@X.edu"})),
              (std::vector<Issue>{Issue::alreadyMember, Issue::duplicate, Issue::alreadyInvited}));
    // A type named in the row but not offered here, and one that names nothing.
    EXPECT_EQ(issues(preview("email,type\na@x.edu,dentist\nb@x.edu,manager\nc@x.edu,")),
              (std::vector<Issue>{Issue::unsupportedMemberType, Issue::unsupportedMemberType, Issue::none}));
    // Without a default type a row without one is sendable.
    const auto none = preview("a@x.edu", false, false, std::nullopt);
    EXPECT_EQ(none.front().issue, Issue::none);
    EXPECT_EQ(none.front().memberType, std::nullopt);
}

TEST(BulkInvitePreview, FacultyAccessFollowsTheCourseOrTheSchoolUnlessTheRowSays) {
    struct Row {
        const char* input;
        bool course, school;
        std::string access;
        Source source;
    };
    const Row rows[] = {
        {"a@x.edu,faculty", true, true, "admin", Source::courseFaculty},
        {"a@x.edu,faculty", false, true, "member", Source::schoolFaculty},
        {"a@x.edu,faculty,member", true, true, "member", Source::row},
        {"a@x.edu,student", true, true, "member", Source::sheetDefault},
        {"a@x.edu,faculty", false, false, "member", Source::sheetDefault},
    };
    for (const Row& r : rows) {
        const auto p = preview(r.input, r.course, r.school);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p.front().access, r.access) << r.input << r.course << r.school;
        EXPECT_EQ(p.front().accessSource, r.source) << r.input << r.course << r.school;
    }
}

TEST(BulkInvitePreview, OffDomainIsMarkedForValidAddressesOnly) {
    const auto p = preview("a@school.edu\nb@gmail.com\nbad", false, true, MemberTypeCopy::dentalStudent, {}, {},
                           {"@school.edu"});
    ASSERT_EQ(p.size(), 3u);
    EXPECT_FALSE(p[0].offDomain);
    EXPECT_TRUE(p[1].offDomain);
    EXPECT_FALSE(p[2].offDomain);
}

// One 1 MiB line ending in "<" is read whole, within the engine's limits.
TEST(BulkInviteParse, OneLongLineEndingInAnAngleBracketIsOneAddress) {
    const std::string line = std::string(1 << 20, 'a') + "<";
    const auto rows = parseBulkInviteInput(line);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(isValidInviteEmail(rows.front().email));
}

}  // namespace
}  // namespace quorvane
