#include "app/services/grpc/contract/grpc_reply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/services/grpc/contract/grpc_native.h"
#include "vorn/v1/cbde_service.pb.h"

namespace quorvane {
namespace {

using vorn::v1::ExportCalibrationRoundResponse;

// An answer handed in pieces of the given sizes (the last repeated), each
// released when the next is asked for, as gRPC's slices are. Records how
// far `watched` had grown, into `grownAt`, each time a piece was asked for.
class SplitPieces final : public grpcnative::ReplyPieces {
public:
    SplitPieces(std::string bytes, std::vector<std::size_t> sizes, std::size_t announced = std::string::npos,
                const std::vector<std::uint8_t>* watched = nullptr, std::vector<std::size_t>* grownAt = nullptr)
        : bytes_(std::move(bytes)),
          sizes_(std::move(sizes)),
          watched_(watched),
          grownAt_(grownAt),
          announced_(announced == std::string::npos ? bytes_.size() : announced) {}
    std::size_t size() const override { return announced_; }
    bool next(const char*& data, std::size_t& size) override {
        if (watched_) grownAt_->push_back(watched_->size());
        live_.clear();
        if (at_ >= bytes_.size()) return false;
        const std::size_t n = std::min(sizes_[std::min(piece_++, sizes_.size() - 1)], bytes_.size() - at_);
        live_ = bytes_.substr(at_, n);  // a copy of its own, gone at the next call
        at_ += n;
        data = live_.data();
        size = live_.size();
        return true;
    }
private:
    std::string bytes_;
    std::vector<std::size_t> sizes_;
    const std::vector<std::uint8_t>* watched_;
    std::vector<std::size_t>* grownAt_;
    std::size_t announced_;
    std::string live_;
    std::size_t at_ = 0;
    std::size_t piece_ = 0;
};

GrpcReply fromWire(std::string bytes, std::vector<std::size_t> sizes) {
    return GrpcReply(std::make_unique<SplitPieces>(std::move(bytes), std::move(sizes)));
}

ExportCalibrationRoundResponse evidence(std::size_t fileBytes) {
    ExportCalibrationRoundResponse reply;
    std::string file(fileBytes, '\0');
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 31 % 251);
    reply.set_content_type("application/pdf");
    reply.set_file(file);
    reply.set_file_name("round-7.pdf");
    return reply;
}

TEST(GrpcReply, AnAnswerInAnyPiecesDecodesAsAWhole) {
    const ExportCalibrationRoundResponse sent = evidence(70000);
    const std::string wire = sent.SerializeAsString();
    const std::vector<std::vector<std::size_t>> splits{{wire.size()}, {1}, {3, 7}, {65536}, {2, 40000, 5}};
    for (const auto& split : splits) {
        SCOPED_TRACE(testing::PrintToString(split));
        ExportCalibrationRoundResponse whole;
        ASSERT_TRUE(fromWire(wire, split).readInto(whole));
        EXPECT_EQ(whole.SerializeAsString(), wire);

        ExportCalibrationRoundResponse rest;
        std::vector<std::uint8_t> file;
        ASSERT_TRUE(fromWire(wire, split).readInto(rest, ExportCalibrationRoundResponse::kFileFieldNumber, file));
        EXPECT_EQ(std::string(file.begin(), file.end()), sent.file());
        EXPECT_TRUE(rest.file().empty());
        EXPECT_EQ(rest.file_name(), "round-7.pdf");
        EXPECT_EQ(rest.content_type(), "application/pdf");

        EXPECT_EQ(fromWire(wire, split).bytes(), wire);
    }
}

TEST(GrpcReply, TheFileGrowsAsThePiecesGo) {
    const std::string wire = evidence(1 << 20).SerializeAsString();
    std::vector<std::uint8_t> file;
    std::vector<std::size_t> grownAt;
    GrpcReply reply(std::make_unique<SplitPieces>(wire, std::vector<std::size_t>{16384}, std::string::npos, &file, &grownAt));
    ExportCalibrationRoundResponse rest;
    ASSERT_TRUE(reply.readInto(rest, ExportCalibrationRoundResponse::kFileFieldNumber, file));
    ASSERT_EQ(file.size(), 1u << 20);
    // Not gathered first and copied after: most of the file was in when the
    // last pieces were asked for.
    ASSERT_GE(grownAt.size(), 64u);
    EXPECT_GT(grownAt[grownAt.size() - 2], file.size() * 9 / 10);
    EXPECT_TRUE(std::is_sorted(grownAt.begin(), grownAt.end()));
}

TEST(GrpcReply, TheLastCopyOfTheFileFieldHolds) {
    ExportCalibrationRoundResponse first;
    first.set_file("first file");
    ExportCalibrationRoundResponse second;
    second.set_file("second");
    second.set_error("late");
    const std::string wire = first.SerializeAsString() + second.SerializeAsString();
    ExportCalibrationRoundResponse rest;
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(fromWire(wire, {4}).readInto(rest, ExportCalibrationRoundResponse::kFileFieldNumber, file));
    EXPECT_EQ(std::string(file.begin(), file.end()), "second");
    EXPECT_EQ(rest.error(), "late");
}

TEST(GrpcReply, ABrokenAnswerDoesNotDecode) {
    const std::string wire = evidence(5000).SerializeAsString();
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t announced;
    };
    // A length field claiming far more than the answer holds.
    std::string huge("\x12\xff\xff\xff\x7f", 5);
    const Case cases[] = {
        {"cut inside the file", wire.substr(0, wire.size() / 2), std::string::npos},
        {"cut inside a tag", wire + "\x22", std::string::npos},
        {"fewer bytes than announced", wire, wire.size() + 10},
        {"a length beyond the answer", huge, std::string::npos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportCalibrationRoundResponse whole;
        EXPECT_FALSE(GrpcReply(std::make_unique<SplitPieces>(c.bytes, std::vector<std::size_t>{700}, c.announced))
                         .readInto(whole));
        ExportCalibrationRoundResponse rest;
        std::vector<std::uint8_t> file;
        EXPECT_FALSE(GrpcReply(std::make_unique<SplitPieces>(c.bytes, std::vector<std::size_t>{700}, c.announced))
                         .readInto(rest, ExportCalibrationRoundResponse::kFileFieldNumber, file));
        EXPECT_LE(file.capacity(), c.bytes.size());
    }
}

TEST(GrpcReply, AnAnswerFromTheWireIsReadOnceAndAnAnswerOfBytesAgain) {
    const std::string wire = evidence(100).SerializeAsString();
    const GrpcReply wired = fromWire(wire, {10});
    const GrpcReply copy = wired;  // copies share the one answer
    ExportCalibrationRoundResponse reply;
    EXPECT_TRUE(wired.readable());
    EXPECT_EQ(wired.size(), wire.size());
    EXPECT_TRUE(copy.readInto(reply));
    EXPECT_FALSE(wired.readable());
    EXPECT_FALSE(wired.readInto(reply));
    EXPECT_EQ(wired.bytes(), "");

    const GrpcReply bytes(wire);
    EXPECT_TRUE(bytes.readInto(reply));
    EXPECT_TRUE(bytes.readInto(reply));
    EXPECT_EQ(bytes.bytes(), wire);
    EXPECT_TRUE(GrpcReply().readInto(reply));  // an empty answer is an empty message
}

}  // namespace
}  // namespace quorvane
