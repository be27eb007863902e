#include "app/services/grpc/contract/grpc_reply.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/message_lite.h>
#include <google/protobuf/wire_format_lite.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "app/services/grpc/contract/grpc_native.h"

namespace quorvane {

namespace {

// An answer of bytes handed as one piece, as many times as it is read.
class BytesPieces final : public grpcnative::ReplyPieces {
public:
    explicit BytesPieces(const std::string& bytes) : bytes_(bytes) {}
    std::size_t size() const override { return bytes_.size(); }
    bool next(const char*& data, std::size_t& size) override {
        if (handed_ || bytes_.empty()) return false;
        handed_ = true;
        data = bytes_.data();
        size = bytes_.size();
        return true;
    }

private:
    const std::string& bytes_;
    bool handed_ = false;
};

// Protobuf takes pieces of at most INT_MAX bytes.
constexpr std::size_t kLargestPiece = INT_MAX / 2;

}  // namespace

struct GrpcReply::State {
    std::string bytes;
    std::unique_ptr<grpcnative::ReplyPieces> pieces;
    std::size_t size = 0;
    bool fromWire = false;
};

GrpcReply::GrpcReply() : GrpcReply(std::string()) {}

GrpcReply::GrpcReply(std::string bytes) : state_(std::make_shared<State>()) {
    state_->size = bytes.size();
    state_->bytes = std::move(bytes);
}

GrpcReply::GrpcReply(std::unique_ptr<grpcnative::ReplyPieces> pieces) : state_(std::make_shared<State>()) {
    state_->fromWire = true;
    state_->size = pieces ? pieces->size() : 0;
    state_->pieces = std::move(pieces);
}

std::size_t GrpcReply::size() const { return state_->size; }

bool GrpcReply::readable() const { return !state_->fromWire || state_->pieces != nullptr; }

bool GrpcReply::readInto(google::protobuf::MessageLite& message) const {
    if (!state_->fromWire) return message.ParseFromString(state_->bytes);
    if (!readable()) return false;
    Input input(*this);
    return message.ParseFromZeroCopyStream(&input) && input.complete();
}

bool GrpcReply::readInto(google::protobuf::MessageLite& message, int bytesField,
                         std::vector<std::uint8_t>& bytes) const {
    using google::protobuf::internal::WireFormatLite;
    if (!readable()) return false;
    const std::uint32_t wanted = WireFormatLite::MakeTag(bytesField, WireFormatLite::WIRETYPE_LENGTH_DELIMITED);
    std::string others;
    Input input(*this);
    {
        google::protobuf::io::CodedInputStream in(&input);
        google::protobuf::io::StringOutputStream sink(&others);
        google::protobuf::io::CodedOutputStream out(&sink);
        for (std::uint32_t tag = in.ReadTag(); tag != 0; tag = in.ReadTag()) {
            if (tag != wanted) {
                if (!WireFormatLite::SkipField(&in, tag, &out)) return false;
                continue;
            }
            std::uint32_t length = 0;
            if (!in.ReadVarint32(&length) || length > size()) return false;
            bytes.clear();
            bytes.reserve(length);
            while (length > 0) {
                const void* data = nullptr;
                int size = 0;
                if (!in.GetDirectBufferPointer(&data, &size)) return false;
                const auto take = std::min<std::uint32_t>(length, static_cast<std::uint32_t>(size));
                const auto* from = static_cast<const std::uint8_t*>(data);
                bytes.insert(bytes.end(), from, from + take);
                in.Skip(static_cast<int>(take));
                length -= take;
            }
        }
        if (!in.ConsumedEntireMessage()) return false;
    }
    return input.complete() && message.ParseFromString(others);
}

std::string GrpcReply::bytes() const {
    if (!state_->fromWire) return state_->bytes;
    std::string out;
    if (!readable()) return out;
    out.reserve(state_->size);
    Input input(*this);
    const void* data = nullptr;
    int size = 0;
    while (input.Next(&data, &size)) out.append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    return out;
}

GrpcReply::Input::Input(const GrpcReply& reply) {
    State& state = *reply.state_;
    announced_ = state.size;
    if (state.fromWire)
        pieces_ = std::move(state.pieces);
    else
        pieces_ = std::make_unique<BytesPieces>(state.bytes);
    if (!pieces_) ended_ = true;
}

GrpcReply::Input::~Input() = default;

bool GrpcReply::Input::nextPiece() {
    if (ended_) return false;
    const char* data = nullptr;
    std::size_t size = 0;
    if (!pieces_->next(data, size)) {
        ended_ = true;
        pieces_.reset();
        return false;
    }
    piece_ = data;
    pieceLeft_ = size;
    return true;
}

bool GrpcReply::Input::Next(const void** data, int* size) {
    if (backedUp_ > 0) {
        *data = piece_ - backedUp_;
        *size = backedUp_;
        lastSize_ = backedUp_;
        handed_ += backedUp_;
        backedUp_ = 0;
        return true;
    }
    while (pieceLeft_ == 0)
        if (!nextPiece()) return false;
    const std::size_t n = std::min(pieceLeft_, kLargestPiece);
    *data = piece_;
    *size = static_cast<int>(n);
    piece_ += n;
    pieceLeft_ -= n;
    lastSize_ = static_cast<int>(n);
    handed_ += static_cast<std::int64_t>(n);
    return true;
}

void GrpcReply::Input::BackUp(int count) {
    count = std::clamp(count, 0, lastSize_);
    backedUp_ = count;
    handed_ -= count;
    lastSize_ = 0;
}

bool GrpcReply::Input::Skip(int count) {
    const void* data = nullptr;
    int size = 0;
    while (count > 0) {
        if (!Next(&data, &size)) return false;
        if (size > count) {
            BackUp(size - count);
            return true;
        }
        count -= size;
    }
    return true;
}

std::int64_t GrpcReply::Input::ByteCount() const { return handed_; }

bool GrpcReply::Input::complete() const {
    return static_cast<std::size_t>(handed_) == announced_ && backedUp_ == 0;
}

}  // namespace quorvane
