#include <gtest/gtest.h>

#include <string>

#include "app/services/error_reporting/regex.h"
#include "app/services/error_reporting/route_template.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/error_reporting/text_bounds.h"

using quorvane::SentryService;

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
        TextCase{"assessmentAndQuery", "/api/cases/7/assessments?response_json={\"q1\":\"yes\"}&x=1",
                 "/api/cases/7/assessments"},
        TextCase{"queryRunRemoved", "GET /cases?id=42 failed", "GET /cases failed"},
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
        TextCase{"cutDigitsCaught", std::string(190, 'a') + " 1234567890123z",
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
    EXPECT_EQ(SentryService::_stripQuery("/a?b=1&c=2 and /d?e"), "/a and /d?e");
}

struct OptCase {
    const char* name;
    std::optional<std::string> input;
    std::optional<std::string> expected;
};
std::string optName(const ::testing::TestParamInfo<OptCase>& info) { return info.param.name; }

class BoundedLine : public ::testing::TestWithParam<OptCase> {};
TEST_P(BoundedLine, Bounds) { EXPECT_EQ(SentryService::_boundedLine(GetParam().input), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(Table, BoundedLine,
                         ::testing::Values(OptCase{"none", std::nullopt, std::nullopt},
                                           OptCase{"empty", "   ", std::nullopt},
                                           OptCase{"firstLine", " a b \nc", "a b"},
                                           OptCase{"cut", std::string(300, 'x'), std::string(200, 'x')}),
                         optName);

class DiagnosticToken : public ::testing::TestWithParam<OptCase> {};
TEST_P(DiagnosticToken, AcceptsTokensOnly) {
    EXPECT_EQ(SentryService::_safeDiagnosticToken(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Table, DiagnosticToken,
    ::testing::Values(OptCase{"none", std::nullopt, std::nullopt}, OptCase{"plain", "release_1.2", "release_1.2"},
                      OptCase{"allPunctuation", "a$b:c@d+e<f>g-h.i_j", "a$b:c@d+e<f>g-h.i_j"},
                      OptCase{"routeTemplate", "/cases/:caseId", "/cases/:caseId"},
                      OptCase{"concretePath", "/reset-password/Zq8xTOKENv3", std::nullopt},
                      OptCase{"homePath", "/home/jane/chart.cpp", std::nullopt},
                      OptCase{"windowsPath", "C:\\Users\\jane", std::nullopt},
                      OptCase{"blank", "two words", std::nullopt}, OptCase{"empty", "", std::nullopt},
                      OptCase{"tooLong", std::string(161, 'a'), std::nullopt},
                      OptCase{"exactly160", std::string(160, 'a'), std::string(160, 'a')},
                      OptCase{"trailingNewline", "abc\n", std::nullopt},
                      OptCase{"email", "jane.doe@example.com", std::nullopt},
                      OptCase{"phoneDigits", "5550109999", std::nullopt},
                      OptCase{"date", "2024-01-15", std::nullopt}),
    optName);

class FunctionName : public ::testing::TestWithParam<OptCase> {};
TEST_P(FunctionName, KeepsSymbolsOnly) {
    EXPECT_EQ(SentryService::_safeFunctionName(GetParam().input), GetParam().expected);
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
    EXPECT_EQ(SentryService::_safeSourceFile(GetParam().input), GetParam().expected);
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
TEST_P(BaseName, ReducesPaths) { EXPECT_EQ(SentryService::_safeBaseName(GetParam().input), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(Table, BaseName,
                         ::testing::Values(OptCase{"sharedObject", "/home/jane.doe/.local/lib/libapp.so", "libapp.so"},
                                           OptCase{"bare", "libc.so.6", "libc.so.6"},
                                           OptCase{"program", "/usr/bin/quorvane", "quorvane"},
                                           OptCase{"blank", "/x/my file.so", std::nullopt},
                                           OptCase{"linkToken", "https://x.example/reset/Zq8xTOKENv3", std::nullopt},
                                           OptCase{"email", "/x/jane@example.com", std::nullopt}),
                         optName);

class RouteText : public ::testing::TestWithParam<OptCase> {};
TEST_P(RouteText, KeepsTemplatesOnly) {
    EXPECT_EQ(SentryService::_safeRouteText(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Table, RouteText,
    ::testing::Values(OptCase{"template", "/reset-password/:correspondenceId", "/reset-password/:correspondenceId"},
                      OptCase{"concreteToken", "/reset-password/Xy7q2ZtokenABC", "/reset-password/:param"},
                      OptCase{"numericId", "/cases/42?tab=photos", "/cases/:param"},
                      OptCase{"queryWithoutEquals", "/search?x", "/search"},
                      OptCase{"fragment", "/help/faq#billing", "/help/faq"},
                      OptCase{"url", "https://app.example.com/activate/abc123?k=v", "/activate/:param"},
                      OptCase{"emailSegment", "/users/jane@example.com", "/users/:param"},
                      OptCase{"routeName", "help-faq", "help-faq"},
                      OptCase{"nameWithBlank", "Jane Doe", std::nullopt},
                      OptCase{"none", std::nullopt, std::nullopt}),
    optName);

class SpanText : public ::testing::TestWithParam<OptCase> {};
TEST_P(SpanText, KeepsMethodAndTemplate) {
    EXPECT_EQ(SentryService::_safeSpanText(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Table, SpanText,
    ::testing::Values(OptCase{"httpSpan", "GET https://api.example.com/cases/42?include=x",
                              "GET https://api.example.com/cases/:param"},
                      OptCase{"pathOnly", "/users/7/photos#top", "/users/:param/photos"},
                      OptCase{"operation", "db.query", "db.query"},
                      OptCase{"storage", "PUT https://storage.googleapis.com/b/o?X-Goog-Signature=1", "PUT <redacted-gcs>"},
                      OptCase{"freeText", "load chart of Jane Doe", std::nullopt},
                      OptCase{"email", "mail jane@example.com", std::nullopt},
                      OptCase{"none", std::nullopt, std::nullopt}),
    optName);

class TypeName : public ::testing::TestWithParam<OptCase> {};
TEST_P(TypeName, KeepsSymbols) { EXPECT_EQ(SentryService::_safeTypeName(GetParam().input), GetParam().expected); }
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

class PathTemplate : public ::testing::TestWithParam<TemplateCase> {};
TEST_P(PathTemplate, Reduces) { EXPECT_EQ(quorvane::pathTemplateOf(GetParam().input), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(
    Table, PathTemplate,
    ::testing::Values(TemplateCase{"root", "/", "/"}, TemplateCase{"words", "/help/guide", "/help/guide"},
                      TemplateCase{"uuid", "/users/2f1e9c1a-8f7b-4c4e-9a55-0d1c2b3a4f5e/roles", "/users/:param/roles"},
                      TemplateCase{"mixedCase", "/u/JaneDoe", "/u/:param"},
                      TemplateCase{"percent", "/s/j%40x.com", "/s/:param"},
                      TemplateCase{"parameter", "/cases/:caseId", "/cases/:caseId"},
                      TemplateCase{"hostDropped", "https://storage.example.com/bucket/obj?sig=1", "/bucket/obj"},
                      TemplateCase{"trailingSlash", "/cases/", "/cases/"},
                      TemplateCase{"relative", "cases/1", std::nullopt},
                      TemplateCase{"longWord", "/abcdefghijklmnopqrstuvwxyzabcdefghijklmnopq", "/:param"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArgumentFreeRouteSettings, CarriesTheTemplateAndNoArguments) {
    using RS = SentryService::RouteSettings;
    EXPECT_FALSE(SentryService::argumentFreeRouteSettings(std::nullopt).has_value());
    auto withPattern = SentryService::argumentFreeRouteSettings(
        RS{"/reset-password/abc123", "/reset-password/:correspondenceId", {{"correspondenceId", "abc123"}}});
    ASSERT_TRUE(withPattern);
    EXPECT_EQ(withPattern->name, "/reset-password/:correspondenceId");
    EXPECT_TRUE(withPattern->arguments.empty());
    auto concrete = SentryService::argumentFreeRouteSettings(RS{"/cases/42?tab=photos", std::nullopt, {}});
    EXPECT_EQ(concrete->name, "/cases/:param");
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
