#pragma once
// Hand-made wire bytes: fields a sender of another version might add, so
// tests can check what a reader does with numbers it does not know.
#include <cstdint>
#include <string>
#include <string_view>

namespace wire {

inline std::string varint(std::uint64_t v) {
    std::string out;
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
    return out;
}

inline std::string tag(int number, int wireType) {
    return varint((static_cast<std::uint64_t>(number) << 3) | wireType);
}

// Field `number` as a varint.
inline std::string varintField(int number, std::uint64_t value) { return tag(number, 0) + varint(value); }

// Field `number` as length-delimited bytes (a string or an embedded message).
inline std::string bytesField(int number, std::string_view bytes) {
    return tag(number, 2) + varint(bytes.size()) + std::string(bytes);
}

// Field `number` as a 64-bit fixed value.
inline std::string fixed64Field(int number, std::uint64_t value) {
    std::string out = tag(number, 1);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// One field of every wire type under numbers no message of the contract uses.
inline std::string unknownFields() {
    return varintField(901, 7) + bytesField(902, "later") + fixed64Field(903, 0x0102030405060708ull);
}

template <class M>
M decode(const std::string& bytes, bool* ok = nullptr) {
    M m;
    bool parsed = m.ParseFromString(bytes);
    if (ok) *ok = parsed;
    return m;
}

template <class M>
M roundTrip(const M& m) {
    return decode<M>(m.SerializeAsString());
}

}  // namespace wire

#include <google/protobuf/unknown_field_set.h>

#include <set>

namespace wire {

// The field numbers present at the top level of encoded bytes.
inline std::set<int> fieldNumbers(const std::string& bytes) {
    google::protobuf::UnknownFieldSet fields;
    std::set<int> out;
    if (!fields.ParseFromString(bytes)) return out;
    for (int i = 0; i < fields.field_count(); ++i) out.insert(fields.field(i).number());
    return out;
}

}  // namespace wire
