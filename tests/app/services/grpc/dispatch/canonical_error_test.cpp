// Misses reported as a status with the backend's ErrorInfo, and the write
// result read from a response's in-band error text.
#include "app/services/grpc/dispatch/canonical_error.h"

#include <gtest/gtest.h>

#include "app/services/grpc/contract/error_info.h"
#include "app/services/grpc/contract/in_band_error.h"
#include "platform/async/test_event_loop.h"

namespace quorvane {
namespace {

GrpcStatusError statusWith(GrpcStatusCode code, std::vector<ErrorInfoDetail> infos) {
    return GrpcStatusError(code, "backend said no", encodeStatusDetails(code, "backend said no", infos));
}

GrpcStatusError backendMiss(GrpcStatusCode code = GrpcStatusCode::notFound) {
    return statusWith(code, {{"CHAT_NOT_FOUND", grpcErrorDomain(), {}}});
}

template <class T, class E>
platform::Future<T> failing(E e) {
    return platform::Future<T>::failed(std::make_exception_ptr(e));
}

TEST(CanonicalError, TheReasonComesFromTheBackendsDomainOnly) {
    auto error = statusWith(GrpcStatusCode::notFound,
                            {{"ELSEWHERE", "proxy.example", {}}, {"CHAT_NOT_FOUND", grpcErrorDomain(), {}}});
    EXPECT_EQ(canonicalErrorReason(error), "CHAT_NOT_FOUND");
    EXPECT_FALSE(canonicalErrorReason(statusWith(GrpcStatusCode::notFound, {{"X", "proxy.example", {}}})));
    EXPECT_FALSE(canonicalErrorReason(GrpcStatusError(GrpcStatusCode::notFound, "bare")));
}

TEST(CanonicalError, MissesAreNotFoundOrPermissionDeniedWithTheBackendsDetail) {
    struct Row {
        GrpcStatusError error;
        bool miss;
    };
    const std::vector<Row> rows{
        {backendMiss(GrpcStatusCode::notFound), true},
        {backendMiss(GrpcStatusCode::permissionDenied), true},
        {backendMiss(GrpcStatusCode::invalidArgument), false},
        {backendMiss(GrpcStatusCode::unavailable), false},
        {GrpcStatusError(GrpcStatusCode::notFound, "no detail"), false},
        {statusWith(GrpcStatusCode::notFound, {{"X", "proxy.example", {}}}), false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(canonicalErrorIsMiss(row.error), row.miss) << row.error.what();
        EXPECT_EQ(canonicalErrorIsMiss(std::make_exception_ptr(row.error)), row.miss);
    }
    EXPECT_FALSE(canonicalErrorIsMiss(std::make_exception_ptr(std::runtime_error("not a status"))));
    EXPECT_FALSE(canonicalErrorIsMiss(std::exception_ptr()));
}

class CanonicalCallTest : public ::testing::Test {
protected:
    template <class T>
    const T& settle(const platform::Future<T>& f) {
        loop_.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        return f.get();
    }
    platform::TestEventLoop loop_;
};

TEST_F(CanonicalCallTest, NullOnCanonicalMiss) {
    auto value = nullOnCanonicalMiss([] { return platform::makeReadyFuture(std::string("room")); });
    EXPECT_EQ(settle(value), std::optional<std::string>("room"));

    auto miss = nullOnCanonicalMiss([] { return failing<std::string>(backendMiss()); });
    EXPECT_EQ(settle(miss), std::nullopt);

    // A bare NOT_FOUND may come from anywhere: it stays an error.
    auto bare = nullOnCanonicalMiss(
        [] { return failing<std::string>(GrpcStatusError(GrpcStatusCode::notFound, "no detail")); });
    loop_.runUntilIdle();
    EXPECT_THROW(bare.get(), GrpcStatusError);

    auto other = nullOnCanonicalMiss([]() -> platform::Future<int> { throw std::runtime_error("no client"); });
    loop_.runUntilIdle();
    EXPECT_THROW(other.get(), std::runtime_error);
}

TEST_F(CanonicalCallTest, WriteChangedByInBandText) {
    struct Row {
        const char* text;
        std::optional<bool> changed;  // none: throws
        int code;                     // of the thrown status; -1: a state error
    };
    for (const Row& row : {Row{"", true, 0}, Row{"not_found", false, 0}, Row{"permission_denied", false, 0},
                           Row{"Not Found: already gone", false, 0}, Row{"invalid_argument", std::nullopt, 3},
                           Row{"already_exists:x", std::nullopt, 6}, Row{"mystery", std::nullopt, -1}}) {
        std::string text = row.text;
        auto f = grpcWriteChanged([text] { return platform::makeReadyFuture(text); });
        loop_.runUntilIdle();
        ASSERT_TRUE(f.isReady()) << row.text;
        if (row.changed) {
            EXPECT_EQ(f.get(), *row.changed) << row.text;
            continue;
        }
        try {
            f.get();
            ADD_FAILURE() << "no error for " << row.text;
        } catch (const GrpcStatusError& e) {
            EXPECT_EQ(e.codeNumber(), row.code) << row.text;
        } catch (const GrpcResponseStateError&) {
            EXPECT_EQ(row.code, -1) << row.text;
        }
    }
}

TEST_F(CanonicalCallTest, WriteChangedByStatus) {
    auto miss = grpcWriteChanged([] { return failing<std::string>(backendMiss(GrpcStatusCode::permissionDenied)); });
    EXPECT_FALSE(settle(miss));

    auto bare = grpcWriteChanged(
        [] { return failing<std::string>(GrpcStatusError(GrpcStatusCode::permissionDenied, "no detail")); });
    loop_.runUntilIdle();
    EXPECT_THROW(bare.get(), GrpcStatusError);

    auto unavailable = grpcWriteChanged(
        [] { return failing<std::string>(GrpcStatusError(GrpcStatusCode::unavailable, "down")); });
    loop_.runUntilIdle();
    EXPECT_THROW(unavailable.get(), GrpcStatusError);
}

}  // namespace
}  // namespace quorvane
