#include <gtest/gtest.h>

#include <string>

#include "app/utils/regex.h"
#include "app/services/error_reporting/route_template.h"
#include "app/services/error_reporting/sentry_scrubbing.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/error_reporting/text_bounds.h"
#include "tests/app/services/error_reporting/test_routes.h"

using quorvane::SentryService;
namespace scrubbing = quorvane::scrubbing;

namespace {

struct TextCase {
    const char* name;
    std::string input;
    std::string expected;
};

std::string caseName(const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; }

std::string words(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? " w" : "w") + std::to_string(i);
    return s;
}

}  // namespace

class ScrubMessage : public ::testing::TestWithParam<TextCase> {};

TEST_P(ScrubMessage, Rewrites) { EXPECT_EQ(SentryService::scrubMessage(GetParam().input), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Table, ScrubMessage,
    ::testing::Values(
        TextCase{"phoneWithBlanks", "Invalid phone 555 010 9999 for user", "Invalid phone <redacted-phone> for user"},
        TextCase{"isoDate", "2024-01-15", "<redacted-phone>"},
        TextCase{"versionStays", "upgrade to 1.2.3 done", "upgrade to 1.2.3 done"},
        TextCase{"jsonObjectGreedy", "Server said {a} and {b}", "Server said <redacted-json>"},
        TextCase{"jsonObjectInArray", "got [{\"id\":1}] back", "got [<redacted-json>] back"},
        TextCase{"jsonArray", "got [\"a\", \"b\"] back", "got <redacted-json> back"},
        TextCase{"email", "mail jane.doe@example.com now", "mail <redacted-email> now"},
        TextCase{"shortTailStays", "Upload failed: disk full", "Upload failed: disk full"},
        TextCase{"thirteenWordsRedacted", "Failed: " + words(13), "Failed: <redacted-text>"},
        TextCase{"twelveWordsStay", "Failed: " + words(12), "Failed: " + words(12)},
        TextCase{"tailOf120Stays", "Failed: " + std::string(120, 'x'), "Failed: " + std::string(120, 'x')},
        TextCase{"tailOf121Redacted", "Failed: " + std::string(121, 'x'), "Failed: <redacted-text>"},
        TextCase{"lastSeparatorCounts", "a: b: " + words(13), "a: b: <redacted-text>"},
        TextCase{"cutTo200", std::string(250, 'a'), std::string(200, 'a')},
        TextCase{"firstLineOnly", "first line\nsecond jane@example.com", "first line"},
        TextCase{"carriageReturnEndsLine", "first\rsecond", "first"},
        // A path is its known pattern or nothing of it.
        TextCase{"assessmentAndQuery", "/api/cases/7/assessments?response_json={\"q1\":\"yes\"}&x=1", "<unmatched>"},
        TextCase{"queryRunRemoved", "GET /cases/42?id=42 failed", "GET /cases/:caseId failed"},
        TextCase{"homeFolder", "open /home/rokafor/Documents/xray.txt", "open <unmatched>"},
        TextCase{"otherHost", "see https://files.drokafor-clinic.com/s/Zq8x?sig=1 now", "see https://<host>/<unmatched> now"},
        TextCase{"apiHostKept", "GET https://api.example.com/cases/42 failed", "GET https://api.example.com/cases/:caseId failed"},
        // Wider detectors.
        TextCase{"phoneAtSentenceEnd", "call 503-555-0142.", "call <redacted-phone>."},
        TextCase{"phoneWithExtension", "call 503-555-0142x12 now", "call <redacted-phone> now"},
        TextCase{"phoneWithSpacedExtension", "call 503.555.0142 ext. 12", "call <redacted-phone>"},
        TextCase{"digitsAfterUnderscore", "user jane_5035550142 failed", "user jane_<redacted-number> failed"},
        TextCase{"digitsAfterLetters", "chart MRN12345678901", "chart MRN<redacted-number>"},
        TextCase{"sevenDigits", "MRN 4471923", "MRN <redacted-number>"},
        TextCase{"dateOfBirthSlashes", "DOB 01/15/1980", "DOB <redacted-date>"},
        TextCase{"dateOfBirthNextToName", "Doe1980-01-15", "Doe<redacted-date>"},
        TextCase{"emailWithoutTld", "from jane.doe@clinic today", "from <redacted-email> today"},
        TextCase{"handle", "shared by @janedoe", "shared by <redacted-handle>"},
        TextCase{"jwt", "bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJqYW5lIn0.c2ln", "bearer <redacted-token>"},
        TextCase{"opaqueKey", "key AKIA7Q2W9E4R6T8Y0U1I", "key <redacted-token>"},
        // One word.
        TextCase{"localNumber", "call 555-0142 now", "call <redacted-phone> now"},
        TextCase{"localNumberWithPoint", "555.0142", "<redacted-phone>"},
        TextCase{"monthNameGlued", "DOB 15Jan1980", "DOB <redacted-date>"},
        TextCase{"monthNameFirst", "born Jan 15, 1980 here", "born <redacted-date> here"},
        TextCase{"monthNameLong", "3 September 79", "<redacted-date>"},
        TextCase{"twoDigitYearPoints", "dob 01.15.80", "dob <redacted-date>"},
        TextCase{"shortChartAfterColon", "MRN:447192", "MRN:<redacted-number>"},
        TextCase{"shortChartAfterHyphen", "open chart-88213 failed", "open chart-<redacted-number> failed"},
        TextCase{"chartNumberSign", "Chart #8821", "Chart #<redacted-number>"},
        TextCase{"toothAfterName", "Okafor-tooth-14-MOD", "<redacted-text>"},
        TextCase{"toothBeforeName", "x tooth14-Okafor y", "x <redacted-text> y"},
        TextCase{"wordsThatLookCloseStay", "decoded 12 bytes in 250 ms, tooth 14 chart ready",
                 "decoded 12 bytes in 250 ms, tooth 14 chart ready"},
        TextCase{"gluedToText", "xyz555-0142 a15Jan1980 901.15.80 vMRN:447192 jane.doeOkafor-tooth-14-MOD",
                 "xyz<redacted-phone> a<redacted-date> <redacted-phone> vMRN:<redacted-number> <redacted-text>"},
        TextCase{"chartLine", "Chart of Jane Doe, DOB 01/15/1980, MRN 4471923",
                 "Chart of Jane Doe, DOB <redacted-date>, MRN <redacted-number>"},
        TextCase{"releaseStays", "quorvane@1.4.0+42 started", "quorvane@1.4.0+42 started"},
        TextCase{"questionWithoutEqualsStays", "what? really", "what? really"},
        TextCase{"storageLink",
                 "see https://storage.googleapis.com/bucket/p.jpg?X-Goog-Signature=abc",
                 "see <redacted-gcs>"},
        TextCase{"inlineJpeg", "img /9j/" + std::string(60, 'A') + " end", "img <redacted-base64> end"},
        TextCase{"trimmed", "   padded   ", "padded"},
        TextCase{"noBreakSpaceInPhone", "call 555\u00a0010\u00a09999", "call <redacted-phone>"},
        // Removing a query run joins the digits around it into a new number.
        TextCase{"joinedDigitsCaught", "12345 ?x=y 6789", "<redacted-phone>"},
        // Cutting at 200 must not leave a number that was safe only because of
        // what followed it.
        TextCase{"cutDigitsCaught", std::string(190, 'a') + " 123-456 78z",
                 (std::string(190, 'a') + " <redacted-phone>").substr(0, 200)}),
    caseName);

TEST(ScrubMessage, RefusesTextItCannotScanWhole) {
    EXPECT_EQ(SentryService::scrubMessage(std::string(70000, 'a')), "<redacted-text>");
}

TEST(ScrubMessage, RepairsInvalidUtf8) {
    std::string out = SentryService::scrubMessage(std::string("bad \xff byte"));
    EXPECT_EQ(out, "bad \xEF\xBF\xBD byte");
}

TEST(ScrubMessage, CountsUtf16UnitsAndNeverSplitsACharacter) {
    // 199 units of 'a' and one astral character (two units): 201 units.
    std::string text = std::string(199, 'a') + "\U0001F600";
    EXPECT_EQ(SentryService::scrubMessage(text), std::string(199, 'a'));
}

class Scrub : public ::testing::TestWithParam<TextCase> {};
TEST_P(Scrub, Rewrites) { EXPECT_EQ(SentryService::scrub(GetParam().input), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(
    Table, Scrub,
    ::testing::Values(
        TextCase{"storageLink", "at http://storage.googleapis.com/b/o.png end", "at <redacted-gcs> end"},
        TextCase{"storageLinkStopsAtQuote", "\"https://x.storage.googleapis.com/a\" b", "\"<redacted-gcs>\" b"},
        TextCase{"otherHostStays", "at https://example.com/a.png", "at https://example.com/a.png"},
        TextCase{"shortBase64Stays", "/9j/AAAA", "/9j/AAAA"},
        TextCase{"assessmentKeepsPathAndKey", "/cases/9/assessments/2?response_json={\"a\":1}",
                 "/cases/9/assessments/2?response_json=<redacted-assessment-response>"},
        TextCase{"emailUntouched", "jane@example.com", "jane@example.com"}),
    caseName);

TEST(Scrub, StorageHostIsAConfigurationValue) {
    SentryService::setStorageHost("files.example.org");
    EXPECT_EQ(SentryService::scrub("x https://files.example.org/a?sig=1 y"), "x <redacted-gcs> y");
    EXPECT_EQ(SentryService::scrub("x https://storage.googleapis.com/a y"), "x https://storage.googleapis.com/a y");
    SentryService::setStorageHost("storage.googleapis.com");
}

TEST(StripQuery, RemovesRunsWithAnEqualsSign) {
    EXPECT_EQ(scrubbing::stripQuery("/a?b=1&c=2 and /d?e"), "/a and /d?e");
}

struct OptCase {
    const char* name;
    std::optional<std::string> input;
    std::optional<std::string> expected;
};
std::string optName(const ::testing::TestParamInfo<OptCase>& info) { return info.param.name; }

class BoundedLine : public ::testing::TestWithParam<OptCase> {};
TEST_P(BoundedLine, Bounds) { EXPECT_EQ(scrubbing::boundedLine(GetParam().input), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(Table, BoundedLine,
                         ::testing::Values(OptCase{"none", std::nullopt, std::nullopt},
                                           OptCase{"empty", "   ", std::nullopt},
                                           OptCase{"firstLine", " a b \nc", "a b"},
                                           OptCase{"cut", std::string(300, 'x'), std::string(200, 'x')}),
                         optName);

class DiagnosticToken : public ::testing::TestWithParam<OptCase> {};
TEST_P(DiagnosticToken, AcceptsTokensOnly) {
    EXPECT_EQ(scrubbing::safeDiagnosticToken(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Table, DiagnosticToken,
    ::testing::Values(OptCase{"none", std::nullopt, std::nullopt}, OptCase{"plain", "release_1.2", "release_1.2"},
                      OptCase{"allPunctuation", "a$b:c@1+e<f>g-h.i_j", "a$b:c@1+e<f>g-h.i_j"},
                      OptCase{"routeTemplate", "/cases/:caseId", "/cases/:caseId"},
                      OptCase{"undeclaredTemplate", "/jobs/:jobId", std::nullopt},
                      OptCase{"emailWithoutTld", "jane.doe@clinic", std::nullopt},
                      OptCase{"digitsAfterUnderscore", "jane_5035550142", std::nullopt},
                      OptCase{"mrn", "MRN12345678901", std::nullopt},
                      OptCase{"dateOfBirth", "01/15/1980", std::nullopt},
                      OptCase{"jwt", "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJqYW5lIn0.c2ln", std::nullopt},
                      OptCase{"concretePath", "/reset-password/Zq8xTOKENv3", std::nullopt},
                      OptCase{"homePath", "/home/jane/chart.cpp", std::nullopt},
                      OptCase{"windowsPath", "C:\\Users\\jane", std::nullopt},
                      OptCase{"blank", "two words", std::nullopt}, OptCase{"empty", "", std::nullopt},
                      OptCase{"tooLong", std::string(161, 'a'), std::nullopt},
                      OptCase{"exactly160", std::string(160, 'a'), std::string(160, 'a')},
                      OptCase{"trailingNewline", "abc\n", std::nullopt},
                      OptCase{"email", "jane.doe@example.com", std::nullopt},
                      OptCase{"phoneDigits", "5550109999", std::nullopt},
                      OptCase{"phoneWithExtension", "503-555-0142x12", std::nullopt},
                      OptCase{"date", "2024-01-15", std::nullopt}),
    optName);

class FunctionName : public ::testing::TestWithParam<OptCase> {};
TEST_P(FunctionName, KeepsSymbolsOnly) {
    EXPECT_EQ(scrubbing::safeFunctionName(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Table, FunctionName,
    ::testing::Values(
        OptCase{"plain", "main", "main"},
        OptCase{"qualifiedWithParameters", "quorvane::UserRepository::getUsers(std::string const&) const",
                "quorvane::UserRepository::getUsers"},
        OptCase{"templateArguments", "std::vector<int, std::allocator<int> >::push_back(int const&)",
                "std::vector<>::push_back"},
        OptCase{"lambda", "quorvane::Foo::bar()::{lambda(int)#1}::operator()(int) const",
                "quorvane::Foo::bar::{lambda#1}::operator"},
        OptCase{"anonymousNamespace", "(anonymous namespace)::helper(int)", "{anonymous}::helper"},
        OptCase{"operatorLess", "quorvane::operator<(A const&, A const&)", "quorvane::operator"},
        OptCase{"cloneSuffix", "foo(int) [clone .cold]", "foo"},
        OptCase{"twoLines", "main\nother", std::nullopt},
        OptCase{"tooLong", std::string(201, 'f'), std::nullopt},
        OptCase{"name", "Jane Doe", std::nullopt},
        OptCase{"email", "jane.doe@example.com", std::nullopt},
        OptCase{"path", "/home/jane/app", std::nullopt}),
    optName);

class SourceFile : public ::testing::TestWithParam<OptCase> {};
TEST_P(SourceFile, KeepsTheBareName) {
    EXPECT_EQ(scrubbing::safeSourceFile(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Table, SourceFile,
                         ::testing::Values(OptCase{"windowsPath", "C:\\src\\app\\lib\\main.cpp", "main.cpp"},
                                           OptCase{"homePath", "/home/jane.doe/src/case_repository.cpp",
                                                   "case_repository.cpp"},
                                           OptCase{"header", "a/b/c.H", "c.H"},
                                           OptCase{"notSource", "photo of patient.jpg", std::nullopt},
                                           OptCase{"image", "/tmp/scan.jpg", std::nullopt},
                                           OptCase{"none", std::nullopt, std::nullopt}),
                         optName);

class BaseName : public ::testing::TestWithParam<OptCase> {};
TEST_P(BaseName, ReducesPaths) { EXPECT_EQ(scrubbing::safeBaseName(GetParam().input), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(Table, BaseName,
                         ::testing::Values(OptCase{"sharedObject", "/home/jane.doe/.local/lib/libapp.so", "libapp.so"},
                                           OptCase{"bare", "libc.so.6", "libc.so.6"},
                                           OptCase{"program", "/usr/bin/quorvane", "quorvane"},
                                           OptCase{"homeFolder", "/home/rokafor", std::nullopt},
                                           OptCase{"plainWord", "/opt/drokafor", std::nullopt},
                                           OptCase{"blank", "/x/my file.so", std::nullopt},
                                           OptCase{"linkToken", "https://x.example/reset/Zq8xTOKENv3", std::nullopt},
                                           OptCase{"email", "/x/jane@example.com", std::nullopt}),
                         optName);

class RouteText : public ::testing::TestWithParam<OptCase> {};
TEST_P(RouteText, KeepsTemplatesOnly) {
    EXPECT_EQ(scrubbing::safeRouteText(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Table, RouteText,
    ::testing::Values(OptCase{"template", "/reset-password/:correspondenceId", "/reset-password/:correspondenceId"},
                      OptCase{"concreteToken", "/reset-password/Xy7q2ZtokenABC", "/reset-password/:correspondenceId"},
                      OptCase{"numericId", "/cases/42?tab=photos", "/cases/:caseId"},
                      OptCase{"queryWithoutEquals", "/search?x", "/search"},
                      OptCase{"fragment", "/help/faq#billing", "/help/faq"},
                      OptCase{"url", "https://app.example.com/activate/abc123?k=v", "/activate/:token"},
                      OptCase{"emailSegment", "/users/jane@example.com", "/users/:userId"},
                      // A handle is built from a person's names: only its pattern travels.
                      OptCase{"handle", "/profile/janedoe", "/profile/:handle"},
                      OptCase{"handleWithPrefix", "/@rosalind-okafor", "/@:handle"},
                      OptCase{"shortLink", "/c/Zq8x", "<unmatched>"},
                      OptCase{"homeFolder", "/home/rokafor/notes", "<unmatched>"},
                      OptCase{"undeclaredTemplate", "/jobs/:jobId", "<unmatched>"},
                      OptCase{"routeName", "help-faq", "help-faq"},
                      OptCase{"nameWithBlank", "Jane Doe", std::nullopt},
                      OptCase{"none", std::nullopt, std::nullopt}),
    optName);

class SpanText : public ::testing::TestWithParam<OptCase> {};
TEST_P(SpanText, KeepsMethodAndTemplate) {
    EXPECT_EQ(scrubbing::safeSpanText(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Table, SpanText,
    ::testing::Values(OptCase{"httpSpan", "GET https://api.example.com/cases/42?include=x",
                              "GET https://api.example.com/cases/:caseId"},
                      OptCase{"apiHostAnyCase", "GET https://API.Example.com:443/cases/42",
                              "GET https://api.example.com:443/cases/:caseId"},
                      OptCase{"otherHost", "GET https://cdn.drokafor.com/cases/42", "GET https://<host>/cases/:caseId"},
                      OptCase{"userInfoDropped", "GET https://jane:pw@api.example.com/cases/1",
                              "GET https://api.example.com/cases/:caseId"},
                      OptCase{"unmatchedPath", "GET https://api.example.com/u/janedoe", "GET https://api.example.com/<unmatched>"},
                      OptCase{"pathOnly", "/users/7/photos#top", "/users/:userId/photos"},
                      OptCase{"operation", "db.query", "db.query"},
                      OptCase{"storage", "PUT https://storage.googleapis.com/b/o?X-Goog-Signature=1", "PUT <redacted-gcs>"},
                      OptCase{"freeText", "load chart of Jane Doe", std::nullopt},
                      OptCase{"email", "mail jane@example.com", std::nullopt},
                      OptCase{"none", std::nullopt, std::nullopt}),
    optName);

class TypeName : public ::testing::TestWithParam<OptCase> {};
TEST_P(TypeName, KeepsSymbols) { EXPECT_EQ(scrubbing::safeTypeName(GetParam().input), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(Table, TypeName,
                         ::testing::Values(OptCase{"std", "std::runtime_error", "std::runtime_error"},
                                           OptCase{"own", "quorvane::SanitizedTransportFailure",
                                                   "SanitizedTransportFailure"},
                                           OptCase{"template", "std::_Nested_exception<std::runtime_error>",
                                                   "std::_Nested_exception<>"},
                                           OptCase{"freeText", "Patient Jane Doe", std::nullopt}),
                         optName);

struct TemplateCase {
    const char* name;
    const char* input;
    std::optional<std::string> expected;
};

class RouteTemplateOf : public ::testing::TestWithParam<TemplateCase> {};
TEST_P(RouteTemplateOf, KnownPatternOrUnmatched) {
    EXPECT_EQ(quorvane::routeTemplateOf(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Table, RouteTemplateOf,
    ::testing::Values(TemplateCase{"root", "/", "/"}, TemplateCase{"fixed", "/help/faq", "/help/faq"},
                      TemplateCase{"parameter", "/cases/Zq8x", "/cases/:caseId"},
                      TemplateCase{"mostFixedSegmentsWin", "/cases/9/photos", "/cases/:caseId/photos"},
                      TemplateCase{"patternIsItsOwnInstance", "/cases/:caseId", "/cases/:caseId"},
                      TemplateCase{"trailingSlash", "/cases/9/", "/cases/:caseId"},
                      TemplateCase{"prefixNeedsAValue", "/@", "<unmatched>"},
                      TemplateCase{"emptySegmentIsNoValue", "/cases//photos", "<unmatched>"},
                      TemplateCase{"lowerCaseWordsAreNotEnough", "/help/janedoe", "<unmatched>"},
                      TemplateCase{"urlHostDropped", "https://storage.example.com/cases/1?sig=1", "/cases/:caseId"},
                      TemplateCase{"relative", "cases/1", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RouteTemplateOf, EndpointTemplatesAreKnownOnceAdded) {
    EXPECT_EQ(quorvane::routeTemplateOf("/spaces/s-1/polls/p-2/vote"), "<unmatched>");
    quorvane::addRoutePatterns({"/spaces/:spaceId/polls/:pollId/vote"});
    EXPECT_EQ(quorvane::routeTemplateOf("/spaces/s-1/polls/p-2/vote"), "/spaces/:spaceId/polls/:pollId/vote");
    quorvane::resetRoutePatterns();
    quorvane::addRoutePatterns(error_reporting_test::testRoutePatterns());
}

TEST(UrlTemplateOf, OnlyTheApiAndReportingHostsKeepTheirName) {
    EXPECT_EQ(quorvane::urlTemplateOf("https://api.example.com/cases/1"), "https://api.example.com/cases/:caseId");
    EXPECT_EQ(quorvane::urlTemplateOf("https://o1.ingest.example.net/api/1/envelope/"), "https://<host>/<unmatched>");
    quorvane::setErrorReportingHost("o1.ingest.example.net");
    EXPECT_EQ(quorvane::urlTemplateOf("https://o1.ingest.example.net/cases/1"), "https://o1.ingest.example.net/cases/:caseId");
    quorvane::setErrorReportingHost("");
    EXPECT_EQ(quorvane::urlTemplateOf("HTTP://evil.example.org"), "http://<host>/");
    EXPECT_FALSE(quorvane::urlTemplateOf("ftp://api.example.com/x"));
}

TEST(ArgumentFreeRouteSettings, CarriesTheTemplateAndNoArguments) {
    using RS = SentryService::RouteSettings;
    EXPECT_FALSE(SentryService::argumentFreeRouteSettings(std::nullopt).has_value());
    auto withPattern = SentryService::argumentFreeRouteSettings(
        RS{"reset-password", "/reset-password/:correspondenceId", {{"correspondenceId", "abc123"}}});
    ASSERT_TRUE(withPattern);
    EXPECT_EQ(withPattern->name, "/reset-password/:correspondenceId");
    EXPECT_TRUE(withPattern->arguments.empty());
    auto concrete = SentryService::argumentFreeRouteSettings(RS{"/cases/42?tab=photos", std::nullopt, {}});
    EXPECT_EQ(concrete->name, "/cases/:caseId");
    // A pattern no router declared, a route name and the router's own error
    // page without a pattern are all unmatched.
    EXPECT_EQ(SentryService::argumentFreeRouteSettings(RS{"x", "/jobs/:jobId", {}})->name, "<unmatched>");
    EXPECT_EQ(SentryService::argumentFreeRouteSettings(RS{"profile", std::nullopt, {}})->name, "<unmatched>");
    auto unnamed = SentryService::argumentFreeRouteSettings(RS{std::nullopt, std::nullopt, {{"a", 1}}});
    ASSERT_TRUE(unnamed);
    EXPECT_FALSE(unnamed->name.has_value());
    EXPECT_TRUE(unnamed->arguments.empty());
}

TEST(Regex, DialectDetails) {
    quorvane::Regex endOnly("^a$");
    EXPECT_FALSE(endOnly.found("a\n"));
    quorvane::Regex blank("^\\s$");
    EXPECT_TRUE(blank.found("\u3000"));
    EXPECT_THROW(quorvane::Regex("("), std::invalid_argument);
    quorvane::Regex empty("x*");
    EXPECT_EQ(empty.replaceAll("aé", "-"), "-a-é-");
}

TEST(TextBounds, TrimAndCount) {
    namespace tb = quorvane::text_bounds;
    EXPECT_EQ(tb::trim("\u00a0 x y \u2028"), "x y");
    EXPECT_EQ(tb::utf16Length("a\U0001F600"), 3u);
    EXPECT_EQ(tb::wordCount("  a  b\tc "), 3u);
    EXPECT_EQ(tb::cutUtf16("ab\U0001F600", 3), "ab");
}
