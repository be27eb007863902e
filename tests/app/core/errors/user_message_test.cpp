#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

#include "app/core/errors/user_message.h"
#include "platform/async/errors.h"
#include "platform/http/vexo_exception.h"

using quorvane::looksTechnical;
using quorvane::userMessageFor;

namespace {

const std::string kFallback = "Couldn't send your request. Please try again.";
const std::string kConnection = "Check your connection and try again.";

std::exception_ptr response(int status, nlohmann::ordered_json body = nlohmann::ordered_json::object()) {
    platform::Response r;
    r.statusCode = status;
    r.data = platform::ResponseData::fromJson(body);
    return std::make_exception_ptr(platform::VexoException::badResponse(platform::RequestOptions(), r));
}

std::exception_ptr kind(platform::VexoExceptionType k) {
    return std::make_exception_ptr(platform::VexoException(k, platform::RequestOptions()));
}

// "A server sentence xxx…" of exactly `length` characters.
std::string sentence(std::size_t length) { return "A server sentence " + std::string(length - 18, 'x'); }

struct MessageCase {
    const char* name;
    std::function<std::exception_ptr()> error;
    std::string expected;
};

}  // namespace

class UserMessageFor : public ::testing::TestWithParam<MessageCase> {};

TEST_P(UserMessageFor, ChoosesTheWords) { EXPECT_EQ(userMessageFor(GetParam().error(), kFallback), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Table, UserMessageFor,
    ::testing::Values(
        MessageCase{"serverSentence", [] { return response(404, {{"message", "Case not found because it was deleted"}}); },
                    "Case not found because it was deleted"},
        MessageCase{"serverCode", [] { return response(404, {{"message", "not_found"}}); },
                    "We couldn't find that. It may have been removed."},
        MessageCase{"errorEntryWhenMessageUnfit",
                    [] { return response(400, {{"message", "x"}, {"error", "  That handle is taken  "}}); },
                    "That handle is taken"},
        MessageCase{"sentenceOf160", [] { return response(400, {{"message", sentence(160)}}); }, sentence(160)},
        MessageCase{"sentenceOf161", [] { return response(400, {{"message", sentence(161)}}); },
                    "Some of that information isn't valid. Please check it and try again."},
        MessageCase{"twoCharacters", [] { return response(409, {{"message", "OK"}}); },
                    "That conflicts with a recent change. Refresh and try again."},
        MessageCase{"oneWord", [] { return response(409, {{"message", "Conflicted"}}); },
                    "That conflicts with a recent change. Refresh and try again."},
        MessageCase{"technicalServerText", [] { return response(500, {{"message", "NullPointerException at Foo"}}); },
                    "Something went wrong on our end. Please try again."},
        MessageCase{"nonTextMessage", [] { return response(422, {{"message", 42}}); },
                    "Some of that information isn't valid. Please check it and try again."},
        MessageCase{"status401", [] { return response(401); }, "Your session has expired. Please sign in again."},
        MessageCase{"status403", [] { return response(403); }, "You don't have access to this."},
        MessageCase{"status422", [] { return response(422); },
                    "Some of that information isn't valid. Please check it and try again."},
        MessageCase{"status429", [] { return response(429); }, "Too many attempts. Please wait a moment and try again."},
        MessageCase{"status502", [] { return response(502); }, "Something went wrong on our end. Please try again."},
        MessageCase{"status418", [] { return response(418); }, kFallback},
        MessageCase{"unknownWithoutResponse", [] { return kind(platform::VexoExceptionType::unknown); }, kConnection},
        MessageCase{"badResponseWithoutResponse", [] { return kind(platform::VexoExceptionType::badResponse); },
                    kConnection},
        MessageCase{"cancelled", [] { return kind(platform::VexoExceptionType::cancel); }, kFallback},
        MessageCase{"connectionTimeout", [] { return kind(platform::VexoExceptionType::connectionTimeout); }, kConnection},
        MessageCase{"sendTimeout", [] { return kind(platform::VexoExceptionType::sendTimeout); }, kConnection},
        MessageCase{"receiveTimeout", [] { return kind(platform::VexoExceptionType::receiveTimeout); }, kConnection},
        MessageCase{"badCertificate", [] { return kind(platform::VexoExceptionType::badCertificate); }, kConnection},
        MessageCase{"connectionError", [] { return kind(platform::VexoExceptionType::connectionError); }, kConnection},
        MessageCase{"awaitTimeout", [] { return std::make_exception_ptr(platform::TimeoutError()); }, kConnection},
        MessageCase{"technicalException",
                    [] { return std::make_exception_ptr(std::runtime_error("Exception: Upload failed")); }, kFallback},
        MessageCase{"humanException",
                    [] { return std::make_exception_ptr(std::runtime_error("  Your invite has already been used.  ")); },
                    "Your invite has already been used."},
        MessageCase{"programmingError",
                    [] { return std::make_exception_ptr(std::logic_error("Your invite has already been used.")); },
                    kFallback},
        MessageCase{"notAnException", [] { return std::make_exception_ptr(42); }, kFallback},
        MessageCase{"nothing", [] { return std::exception_ptr(); }, kFallback}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UserMessageFor, DefaultFallbackIsTheGenericSentence) {
    EXPECT_EQ(userMessageFor(kind(platform::VexoExceptionType::cancel)), "Something went wrong. Please try again.");
}

struct TechCase {
    const char* name;
    std::string text;
    bool technical;
};

class LooksTechnical : public ::testing::TestWithParam<TechCase> {};

TEST_P(LooksTechnical, Decides) { EXPECT_EQ(looksTechnical(GetParam().text), GetParam().technical); }

INSTANTIATE_TEST_SUITE_P(
    Table, LooksTechnical,
    ::testing::Values(
        TechCase{"empty", "   ", true}, TechCase{"sentence", "Your invite has already been used.", false},
        TechCase{"exceptionMarker", "Exception: Upload failed", true},
        TechCase{"markerAnyCase", "an EXCEPTION happened here", true}, TechCase{"url", "see https://x.example", true},
        TechCase{"httpUrl", "see http://x.example", true}, TechCase{"httpClientType", "a VexoException was raised", true},
        TechCase{"errorColon", "error: disk", true}, TechCase{"stacktrace", "see the stacktrace", true},
        TechCase{"stackTrace", "see the stack trace", true}, TechCase{"socket", "socket closed early", true},
        TechCase{"nullCheck", "Null check operator used", true}, TechCase{"badState", "Bad state: no element", true},
        TechCase{"invalidArgument", "Invalid argument(s) given", true},
        TechCase{"instanceOf", "Instance of Foo here", true}, TechCase{"unhandled", "unhandled thing", true},
        TechCase{"failedToGet", "failed to get the list", true}, TechCase{"failedToFetch", "Failed to fetch it", true},
        TechCase{"unexpected", "Unexpected character", true}, TechCase{"noSuchMethod", "NoSuchMethod on it", true},
        TechCase{"typeError", "a TypeError occurred", true}, TechCase{"typeQuote", "type 'int' is wrong", true},
        TechCase{"subtype", "it is not a subtype of that", true},
        TechCase{"ownNamespace", "thrown by quorvane::CaseRepository now", true},
        TechCase{"stdNamespace", "a std::bad_alloc here", true}, TechCase{"sourceFile", "in case_page.cpp line", true},
        TechCase{"statusCode", "bad statusCode here", true}, TechCase{"statusCodeWords", "the status code was bad", true},
        TechCase{"jsonOpening", "got {\"a\": 1}", true}, TechCase{"frameZero", "at #0 main", true},
        TechCase{"frameNumber", "see #12 frame", true}, TechCase{"leadingTypeName", "FormatException something", true},
        TechCase{"leadingErrorName", "StateError thing", true}, TechCase{"httpWord", "the HTTP call broke", true},
        TechCase{"statusColon", "got status: bad", true}, TechCase{"room404", "Room 404 is booked", true},
        TechCase{"room5030", "Room 5030 is booked", false}, TechCase{"error503", "Error 503 from server", true},
        TechCase{"lineFeed", "first line\nsecond line", true}, TechCase{"trimmedLineFeed", "one line\n", false},
        TechCase{"lowercaseHttp", "http is fine in words", false}, TechCase{"number300", "We have 300 seats", false}),
    [](const auto& info) { return std::string(info.param.name); });
