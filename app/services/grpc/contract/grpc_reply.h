#pragma once
// A unary call's answer on its way through the interceptors to the client
// that decodes it. An answer from the wire holds gRPC's own received pieces,
// read once, straight into the decoded message, so a large answer is never
// copied out first; one made of bytes (a fake, a replay) holds those and may
// be read again. Copies share one answer.
#include <google/protobuf/io/zero_copy_stream.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace google::protobuf {
class MessageLite;
}

namespace quorvane {

namespace grpcnative {
class ReplyPieces;
}

class GrpcReply {
public:
    GrpcReply();
    // NOLINTNEXTLINE(google-explicit-constructor): an answer is its bytes
    GrpcReply(std::string bytes);
    explicit GrpcReply(std::unique_ptr<grpcnative::ReplyPieces> pieces);

    // The answer's length in bytes.
    std::size_t size() const;
    // False once an answer from the wire was read.
    bool readable() const;

    // Decodes the answer into `message`: false when it does not decode or
    // was read already.
    bool readInto(google::protobuf::MessageLite& message) const;
    // The same, except that the bytes field numbered `bytesField` goes
    // straight from the answer into `bytes` (the last one when it comes more
    // than once) and stays empty in `message`: a file of many megabytes is
    // never held twice over.
    bool readInto(google::protobuf::MessageLite& message, int bytesField, std::vector<std::uint8_t>& bytes) const;
    // The answer's bytes; an answer from the wire is read by this.
    std::string bytes() const;

    // The answer as a protobuf input stream, for a reader that decodes it
    // piece by piece itself. Each piece is released once the stream moved
    // past it.
    class Input final : public google::protobuf::io::ZeroCopyInputStream {
    public:
        explicit Input(const GrpcReply& reply);
        ~Input() override;
        Input(const Input&) = delete;
        Input& operator=(const Input&) = delete;

        bool Next(const void** data, int* size) override;
        void BackUp(int count) override;
        bool Skip(int count) override;
        std::int64_t ByteCount() const override;

        // Every byte the answer announced was handed, none missing.
        bool complete() const;

    private:
        bool nextPiece();

        std::unique_ptr<grpcnative::ReplyPieces> pieces_;
        std::size_t announced_ = 0;
        const char* piece_ = nullptr;
        std::size_t pieceLeft_ = 0;
        int lastSize_ = 0;
        int backedUp_ = 0;
        std::int64_t handed_ = 0;
        bool ended_ = false;
    };

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace quorvane
