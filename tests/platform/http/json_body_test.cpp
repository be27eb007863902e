// The answer reader builds the document the library's parser builds, kinds of
// numbers and order of members included, and leaves everything else to it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/http/curl_transport.h"
#include "platform/http/json_body.h"

namespace {

using Json = nlohmann::ordered_json;
using platform::http_detail::readJsonBody;

// Equal as documents and in every value's kind (the library's == takes 1,
// 1u and 1.0 for one another).
::testing::AssertionResult sameDocument(const Json& a, const Json& b, const std::string& at = "$") {
    if (a.type() != b.type())
        return ::testing::AssertionFailure() << at << ": kind " << static_cast<int>(a.type()) << " against "
                                             << static_cast<int>(b.type());
    if (a.is_object()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": member count differs";
        auto ia = a.items().begin();
        auto ib = b.items().begin();
        for (; ia != a.items().end(); ++ia, ++ib) {
            if (ia.key() != ib.key()) return ::testing::AssertionFailure() << at << ": " << ia.key() << " against " << ib.key();
            if (auto r = sameDocument(ia.value(), ib.value(), at + "." + ia.key()); !r) return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": length differs";
        for (std::size_t i = 0; i < a.size(); ++i)
            if (auto r = sameDocument(a[i], b[i], at + "[" + std::to_string(i) + "]"); !r) return r;
        return ::testing::AssertionSuccess();
    }
    if (a.is_number_float()) {
        // Bit for bit: the reader and the library round the same text alike.
        if (a.get<double>() == b.get<double>() && std::signbit(a.get<double>()) == std::signbit(b.get<double>()))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << at << ": " << a.dump() << " against " << b.dump();
    }
    if (a != b) return ::testing::AssertionFailure() << at << ": " << a.dump() << " against " << b.dump();
    return ::testing::AssertionSuccess();
}

TEST(JsonBodyTest, ReadsWhatTheLibraryReadsToTheSameDocument) {
    const char* cases[] = {
        R"({"items":[{"id":"i1"},{"id":"i2"}]})",
        R"({})",
        R"([])",
        R"( { "a" : [ 1 , 2 ] , "b" : { } } )",
        "\t\r\n{\"x\":null}\n",
        R"({"z":1,"a":2,"m":3})",
        // A repeated name: first place, last value.
        R"({"a":1,"b":2,"a":{"c":3}})",
        R"([true,false,null])",
        R"("top-level text")",
        R"(42)",
        R"(-7)",
        R"(0)",
        R"(-0)",
        R"(18446744073709551615)",
        R"(-9223372036854775808)",
        R"(9223372036854775808)",
        R"([1.5,-0.0,2e3,2E-3,1.0e+10,0.1,3.141592653589793,1e308,5e-324])",
        R"({"s":"quote \" backslash \\ slash \/ controls \b\f\n\r\t"})",
        R"({"u":"\u0041\u00e9\u20AC\u0000end"})",
        R"({"accents":"Zoë, Ångström, 歯科, 🦷"})",
        R"({"long key that does not fit in place":"a value long enough to need its own storage"})",
        R"([[[[[[[[[[1]]]]]]]]]])",
        R"({"page":{"total":120,"next":"c2","items":[{"id":"p1","likes":3,"score":4.5,"tags":["a","b"],"author":{"name":"Dr. A","verified":true}}]}})",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        Json read;
        ASSERT_TRUE(readJsonBody(text, read));
        EXPECT_TRUE(sameDocument(read, Json::parse(text)));
    }
}

// Declined texts are the library's to read or refuse; what the library
// refuses the reader never accepts.
TEST(JsonBodyTest, LeavesMalformedAndUncommonTextsToTheLibrary) {
    struct Case {
        std::string text;
        bool libraryReads;
    };
    const Case cases[] = {
        {"", false},
        {"   ", false},
        {"{", false},
        {R"({"a":1,})", false},
        {R"([1,])", false},
        {R"({"a" 1})", false},
        {R"({a:1})", false},
        {R"({"a":1} x)", false},
        {R"({"a":1}{})", false},
        {R"(01)", false},
        {R"(-)", false},
        {R"(1.)", false},
        {R"(.5)", false},
        {R"(1e)", false},
        {R"(+1)", false},
        {R"(tru)", false},
        {R"(nul)", false},
        {"\"tab\tinside\"", false},
        {R"("bad \x escape")", false},
        {R"("\u12G4")", false},
        {"\"\xC3\"", false},              // a cut sequence
        {"\"\xC0\x80\"", false},          // an overlong form
        {"\"\xED\xA0\x80\"", false},      // an encoded surrogate
        {"\"\xF4\x90\x80\x80\"", false},  // past U+10FFFF
        {"\"\xFF\"", false},
        {R"({"a":1} // note)", false},
        {R"(1e400)", false},
        // Surrogate pairs, numbers past 64 bits, a marked start and very deep
        // nesting the library reads itself.
        {R"("\ud83e\uddb7")", true},
        {R"(18446744073709551616)", true},
        {R"(-9223372036854775809)", true},
        {"\xEF\xBB\xBF{\"a\":1}", true},
        {std::string(100, '[') + std::string(100, ']'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Json read;
        EXPECT_FALSE(readJsonBody(c.text, read));
        EXPECT_EQ(!Json::parse(c.text, nullptr, false).is_discarded(), c.libraryReads);
    }
}

// Through the answer's decoding: what the reader declines still arrives as
// the library reads it, and what neither reads arrives as text.
TEST(JsonBodyTest, AnswersDecodeWhicheverParserReadsThem) {
    using platform::ResponseType;
    using platform::http_detail::decodeBody;
    auto pair = decodeBody(ResponseType::json, "application/json", R"({"emoji":"\ud83e\uddb7","n":18446744073709551616})");
    ASSERT_TRUE(pair.isJson());
    EXPECT_TRUE(sameDocument(*pair.json(), Json::parse(R"({"emoji":"\ud83e\uddb7","n":18446744073709551616})")));

    auto plain = decodeBody(ResponseType::json, "application/json; charset=utf-8", R"({"id":"i1","n":-3})");
    ASSERT_TRUE(plain.isJson());
    EXPECT_TRUE(sameDocument(*plain.json(), Json::parse(R"({"id":"i1","n":-3})")));

    auto broken = decodeBody(ResponseType::json, "application/json", R"({"id":)");
    ASSERT_TRUE(broken.isText());
    EXPECT_EQ(*broken.text(), R"({"id":)");
}

}  // namespace

// A shared document reads as the one given, lives as long as any holder,
// and goes whatever its depth: past the reader's own depth the library
// takes the rest apart without a stack of ours.
TEST(JsonBodyTest, ASharedDocumentIsTheOneGivenAndGoesAtAnyDepth) {
    const Json given = Json::parse(R"({"items":[{"id":"i1","tags":["a",{"b":[]}]},{"id":"i2"}],"n":3,"e":{}})");
    auto shared = platform::http_detail::shareDocument(Json(given));
    auto other = shared;
    shared.reset();
    ASSERT_TRUE(other);
    EXPECT_EQ(*other, given);
    other.reset();

    for (int depth : {1, 64, 65, 100000}) {
        Json deep = Json::array();
        Json* at = &deep;
        for (int i = 1; i < depth; ++i) {
            at->push_back(Json::object({{"k", Json::array()}}));
            at = &(*at)[0]["k"];
        }
        at->push_back("leaf");
        auto doc = platform::http_detail::shareDocument(std::move(deep));
        const Json* read = doc.get();
        for (int i = 1; i < std::min(depth, 3); ++i) read = &(*read)[0]["k"];
        EXPECT_TRUE(read->is_array()) << depth;
        doc.reset();
    }
}
