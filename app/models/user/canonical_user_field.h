#pragma once
// The registry of profile fields from which form fields take their labels,
// placeholders and required flags.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvane {

enum class FieldStage : std::uint8_t { requiredAtSignup, optionalAtSignup, profileEditOnly, deprecated };

enum class FieldType : std::uint8_t { email, password, text, phone, integer, dropdown, autocomplete, boolean };

struct CanonicalUserField {
    std::string_view zephName;  // the UserModel field name
    std::string_view wireKey;   // the snake_case key
    std::string_view label;
    std::optional<std::string_view> hint;
    FieldStage stage;
    FieldType inputType;
    std::optional<std::string_view> note;

    // Every entry, in registry order.
    static const std::vector<CanonicalUserField>& registry();
};

// The entry whose zephName equals `name` exactly; none otherwise.
const CanonicalUserField* fieldByZephName(std::string_view name);

}  // namespace quorvane
