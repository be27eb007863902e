#include "app/views/shared/widgets/profile_fields.h"

#include <gtkmm/entry.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/textview.h>

#include <regex>

#include "app/config/theme/color.h"
#include "app/utils/unicode_text.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

std::string borderCss(const FieldTokens::Border& b, int padH, int padV) {
    // A wider border takes its extra width from the padding, so the text keeps its place.
    const int extra = b.width - 1;
    return "border: " + std::to_string(b.width) + "px solid " + Color(b.color).css() +
           "; border-radius: " + std::to_string(b.radius) + "px; padding: " + std::to_string(padV - extra) + "px " +
           std::to_string(padH - extra) + "px;";
}

void ensureFieldTokenStyles() {
    static bool done = false;
    if (done) return;
    using T = FieldTokens;
    const int h = T::paddingHorizontal, v = T::paddingVertical;
    const std::string css =
        ".field-tokens .c-input { " + borderCss(T::restingBorder, h, v) + " }\n" +
        ".field-tokens .c-input.focused { " + borderCss(T::focusedBorder, h, v) + " }\n" +
        ".field-tokens .c-input.error { " + borderCss(T::errorBorder, h, v) + " }\n" +
        ".field-tokens .c-input.error.focused { " + borderCss(T::focusedErrorBorder, h, v) + " }\n" +
        ".field-tokens .c-input entry placeholder { font-size: " + std::to_string(T::hintSize) +
        "px; color: " + Color(T::hintColor).css() + "; }\n" +
        ".field-tokens .error-line label { font-size: " + std::to_string(T::errorSize) +
        "px; color: " + Color(T::errorColor).css() + "; }\n" +
        ".field-tokens .error-line .m-icon { color: " + Color(T::errorColor).css() + "; }\n";
    done = platform::addStylesAboveTheme(css.c_str());
}

bool isAllowedPhoneChar(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '(' || c == ')' || c == ' ' || c == '\t' ||
           c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Keeps what the phone field allows, then at most 20 characters: a longer
// proposal over a full field leaves the field as it was.
class PhoneCharsFormatter final : public TextInputFormatter {
public:
    TextEditingValue formatEditUpdate(const TextEditingValue& oldValue,
                                      const TextEditingValue& newValue) const override {
        TextEditingValue out;
        int caret = newValue.selection.extentOffset;
        int kept = 0;
        int index = 0;
        for (char c : newValue.text) {
            // Every allowed character is one byte, so byte and character offsets agree on them.
            const bool lead = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            if (isAllowedPhoneChar(c)) {
                out.text.push_back(c);
                if (index < newValue.selection.extentOffset) ++kept;
            }
            if (lead) ++index;
        }
        caret = kept;
        if (out.text.size() > PhoneField::kMaxLength) {
            if (text::codePointCount(oldValue.text) >= PhoneField::kMaxLength) return oldValue;
            out.text.resize(PhoneField::kMaxLength);
        }
        caret = std::min<int>(caret, static_cast<int>(out.text.size()));
        out.selection = TextSelection::collapsed(caret);
        return out;
    }
};

void noSuggestions(Gtk::Entry& e) {
    e.set_input_hints(e.get_input_hints() | Gtk::INPUT_HINT_NO_SPELLCHECK);
}

InputField::Params emailParams(EmailField::Params& p) {
    const std::string label(p.entry.label);
    auto params = FieldTokens::inputDecoration(std::string(p.entry.hint.value_or(EmailField::kSampleHint)), label,
                                               p.trailing, "email_outlined");
    params.keyboardType = KeyboardType::email;
    params.autofillHints = {"email"};
    params.onChanged = std::move(p.onChanged);
    params.key = p.key;
    const bool required = fieldRequired(p.entry, p.required);
    params.validator = p.validator ? std::move(p.validator) : InputField::Validator([required, label](const std::string& v) {
        return EmailField::validateEmail(v, required, label);
    });
    return params;
}

InputField::Params phoneParams(const PhoneField::Params& p) {
    auto params = FieldTokens::inputDecoration(std::string(p.entry.hint.value_or("(555) 123-4567")),
                                               std::string(p.entry.label), nullptr, "phone_outlined");
    params.keyboardType = KeyboardType::phone;
    params.autofillHints = {"telephoneNumber"};
    params.inputFormatters = {PhoneField::allowedCharsFormatter()};
    params.validator = [](const std::string& v) { return PhoneField::validatePhone(v); };
    params.key = p.key;
    return params;
}

InputField::Params textParams(TextFieldX::Params& p) {
    const std::string label(p.entry.label);
    std::optional<std::string> hint;
    if (p.entry.hint) hint = std::string(*p.entry.hint);
    auto params = FieldTokens::inputDecoration(hint, label);
    params.keyboardType = p.keyboardType;
    params.minLines = p.minLines;
    params.maxLines = p.maxLines;
    params.onChanged = std::move(p.onChanged);
    params.key = p.key;
    const bool required = fieldRequired(p.entry, p.required);
    params.validator = [required, label](const std::string& v) { return TextFieldX::validateText(v, required, label); };
    return params;
}

}  // namespace

InputField::Params FieldTokens::inputDecoration(std::optional<std::string> hint, std::string label,
                                                Gtk::Widget* trailing, std::optional<std::string> leadingIcon) {
    InputField::Params p;
    p.label = std::move(label);
    p.hint = std::move(hint);
    p.suffixIcon = trailing;
    p.prefixIcon = std::move(leadingIcon);
    p.hintFontSize = hintSize;
    return p;
}

void FieldTokens::applyTo(InputField& field) {
    ensureFieldTokenStyles();
    field.get_style_context()->add_class("field-tokens");
}

bool fieldRequired(const CanonicalUserField& entry, std::optional<bool> required) {
    if (required) return *required;
    return entry.stage == FieldStage::requiredAtSignup;
}

EmailField::EmailField(Params p) : InputField(emailParams(p)) {
    FieldTokens::applyTo(*this);
    noSuggestions(entry());
}

std::optional<std::string> EmailField::validateEmail(const std::string& value, bool required,
                                                     const std::string& label) {
    // Apostrophes are common in local parts (o'brien@...); the shared validator takes them too.
    static const std::regex kEmail(R"(^[A-Za-z0-9._%+'\-]+@[A-Za-z0-9.\-]+\.[A-Za-z]{2,}$)");
    const std::string v = text::trim(value);
    if (!v.empty()) {
        if (!std::regex_match(v, kEmail)) return std::string("Enter a valid email address");
        return std::nullopt;
    }
    if (required) return label + " is required";
    return std::nullopt;
}

PhoneField::PhoneField(Params p) : InputField(phoneParams(p)) {
    FieldTokens::applyTo(*this);
    noSuggestions(entry());
}

std::optional<std::string> PhoneField::validatePhone(const std::string& value) {
    const std::string v = text::trim(value);
    if (v.empty()) return std::nullopt;
    const std::size_t digits = text::digitsOf(v).size();
    if (digits < 10) return std::string("Phone number is too short");
    if (digits > 15) return std::string("Phone number is too long");
    return std::nullopt;
}

std::shared_ptr<const TextInputFormatter> PhoneField::allowedCharsFormatter() {
    static const auto formatter = std::make_shared<const PhoneCharsFormatter>();
    return formatter;
}

TextFieldX::TextFieldX(Params p) : InputField(textParams(p)) {
    FieldTokens::applyTo(*this);
    if (multiline()) {
        textView()->set_input_hints(textView()->get_input_hints() | Gtk::INPUT_HINT_UPPERCASE_WORDS);
    } else {
        entry().set_input_hints(entry().get_input_hints() | Gtk::INPUT_HINT_UPPERCASE_WORDS);
    }
}

std::optional<std::string> TextFieldX::validateText(const std::string& value, bool required,
                                                    const std::string& label) {
    if (!required || !text::trim(value).empty()) return std::nullopt;
    return label + " is required";
}

}  // namespace quorvane
