#pragma once
// The profile form fields driven by an entry of the profile-field registry:
// label, placeholder and whether the field is required at sign-up come from
// the entry; the look comes from FieldTokens, the same in both themes.
#include <optional>
#include <string>

#include "app/models/user/canonical_user_field.h"
#include "app/views/shared/widgets/input_field.h"

namespace quorvane {

struct FieldTokens {
    struct Border {
        unsigned color;  // 0xAARRGGBB
        int width;
        int radius;
    };
    static constexpr Border restingBorder{0xFFE7E1D5, 1, 8};
    static constexpr Border focusedBorder{0xFF3727BF, 2, 8};
    static constexpr Border errorBorder{0xFFB42318, 1, 8};
    static constexpr Border focusedErrorBorder{0xFFB42318, 1, 8};
    static constexpr unsigned hintColor = 0xFF625E76;
    static constexpr int hintSize = 14;
    static constexpr unsigned errorColor = 0xFFB42318;
    static constexpr int errorSize = 12;
    static constexpr int paddingHorizontal = 16;
    static constexpr int paddingVertical = 12;

    // The decoration of the registry-driven fields, as the field's parameters.
    static InputField::Params inputDecoration(std::optional<std::string> hint, std::string label,
                                              Gtk::Widget* trailing = nullptr,
                                              std::optional<std::string> leadingIcon = std::nullopt);
    // Gives `field` the tokens' borders, hint and error styles.
    static void applyTo(InputField& field);
};

// Whether a registry-driven field asks for a value: the caller's flag when
// given, else whether the entry is required at sign-up.
bool fieldRequired(const CanonicalUserField& entry, std::optional<bool> required);

class EmailField : public InputField {
public:
    struct Params {
        const CanonicalUserField& entry;
        std::optional<bool> required{};
        std::function<void(const std::string&)> onChanged{};
        // Replaces the built-in check.
        Validator validator{};
        Gtk::Widget* trailing = nullptr;
        std::string key{};
    };
    static constexpr const char* kSampleHint = "name@example.com";
    explicit EmailField(Params params);

    // The built-in check: a trimmed address of the usual form, or nothing
    // when the field is not required.
    static std::optional<std::string> validateEmail(const std::string& value, bool required,
                                                    const std::string& label);
};

class PhoneField : public InputField {
public:
    struct Params {
        const CanonicalUserField& entry;
        std::string key{};
    };
    static constexpr std::size_t kMaxLength = 20;
    explicit PhoneField(Params params);

    // Empty is fine; otherwise 10 to 15 digits, whatever stands between them.
    static std::optional<std::string> validatePhone(const std::string& value);
    // What typing may add: digits, "+", "-", white space and parentheses, 20 at most.
    static std::shared_ptr<const TextInputFormatter> allowedCharsFormatter();
};

class TextFieldX : public InputField {
public:
    struct Params {
        const CanonicalUserField& entry;
        std::optional<bool> required{};
        std::function<void(const std::string&)> onChanged{};
        std::optional<KeyboardType> keyboardType{};
        int minLines = 1;
        std::optional<int> maxLines = 1;
        std::string key{};
    };
    explicit TextFieldX(Params params);

    static std::optional<std::string> validateText(const std::string& value, bool required, const std::string& label);
};

}  // namespace quorvane
