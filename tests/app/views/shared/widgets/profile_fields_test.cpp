#include <gtkmm/button.h>
#include <gtkmm/entry.h>

#include "app/views/shared/widgets/profile_fields.h"
#include "app/views/shared/widgets/password_field.h"
#include "tests/app/views/shared/widgets/shared_controls_test_support.h"

namespace quorvane {
namespace {

using sharedcontrolstest::accessibleName;
using sharedcontrolstest::ControlsTest;

const CanonicalUserField& registryEntry(const char* name) {
    const CanonicalUserField* f = fieldByZephName(name);
    EXPECT_NE(f, nullptr) << name;
    return *f;
}

TEST(ProfileFieldValidators, EmailTable) {
    struct Case {
        const char* value;
        bool required;
        std::optional<std::string> expected;
    };
    const std::optional<std::string> invalid = "Enter a valid email address";
    const Case cases[] = {
        {"", false, std::nullopt},
        {"   ", false, std::nullopt},
        {"", true, "Email is required"},
        {" \t ", true, "Email is required"},
        {"jane@example.com", true, std::nullopt},
        {"  jane@example.com  ", true, std::nullopt},
        {"o'brien@example.ie", true, std::nullopt},
        {"jane.doe+perio@clinic.co.uk", false, std::nullopt},
        {"jane.example.com", false, invalid},
        {"jane@example", false, invalid},
        {"jane@example.c", false, invalid},
        {"jane@exa mple.com", false, invalid},
        {"Jane@Example.COM", false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EmailField::validateEmail(c.value, c.required, "Email"), c.expected) << '"' << c.value << '"';
}

TEST(ProfileFieldValidators, PhoneTable) {
    struct Case {
        const char* value;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"(555) 123-456", "Phone number is too short"},
        {"5-5-5-1-2-3-4-5-6", "Phone number is too short"},
        {"(555) 123-4567", std::nullopt},
        {"+1 555 123 4567", std::nullopt},
        {"+123 456 789 012 345", std::nullopt},
        {"+123 456 789 012 3456", "Phone number is too long"},
    };
    for (const Case& c : cases) EXPECT_EQ(PhoneField::validatePhone(c.value), c.expected) << '"' << c.value << '"';
}

TEST(ProfileFieldValidators, TextAndRequiredFlag) {
    EXPECT_EQ(TextFieldX::validateText("   ", true, "City"), std::optional<std::string>("City is required"));
    EXPECT_EQ(TextFieldX::validateText("   ", false, "City"), std::nullopt);
    EXPECT_EQ(TextFieldX::validateText(" Austin ", true, "City"), std::nullopt);
    // The caller's flag wins over the entry's sign-up stage, both ways.
    const auto& email = registryEntry("email");  // required at sign-up
    const auto& city = registryEntry("city");    // profile edit only
    EXPECT_TRUE(fieldRequired(email, std::nullopt));
    EXPECT_FALSE(fieldRequired(email, false));
    EXPECT_FALSE(fieldRequired(city, std::nullopt));
    EXPECT_TRUE(fieldRequired(city, true));
}

TEST(ProfileFieldValidators, ThePhoneFilterKeepsAllowedCharactersAndTwentyAtMost) {
    auto f = PhoneField::allowedCharsFormatter();
    auto edit = [&](const std::string& before, const std::string& after) {
        return f->formatEditUpdate({before, TextSelection::collapsed(static_cast<int>(before.size()))},
                                   {after, TextSelection::collapsed(static_cast<int>(after.size()))});
    };
    EXPECT_EQ(edit("", "(555) 1a2-3").text, "(555) 12-3");
    EXPECT_EQ(edit("", "(555) 1a2-3").selection, TextSelection::collapsed(10));
    EXPECT_EQ(edit("+1", "+1é").text, "+1");
    const std::string twenty = "+1 (555) 123-4567 89";
    ASSERT_EQ(twenty.size(), 20u);
    EXPECT_EQ(edit("+1 (555) 123-4567 8", twenty).text, twenty);
    EXPECT_EQ(edit(twenty, twenty + "0").text, twenty);
    EXPECT_EQ(edit("", twenty + "01").text, twenty);
}

TEST_F(ControlsTest, EmailFieldTakesItsEntryAndValidatesWhenItLosesFocus) {
    const auto& entry = registryEntry("email");
    auto* field = Gtk::make_managed<EmailField>(EmailField::Params{.entry = entry, .key = "profile.email"});
    auto* other = Gtk::make_managed<Gtk::Entry>();
    showColumn({field, other});
    // A window gives its first entry the focus once it is active, whenever
    // the display says so: the resting field is looked at with the focus
    // elsewhere.
    other->grab_focus();
    settle();
    EXPECT_TRUE(field->get_style_context()->has_class("field-tokens"));
    EXPECT_EQ(accessibleName(field->entry()), "Email");
    EXPECT_EQ(field->entry().get_input_purpose(), Gtk::INPUT_PURPOSE_EMAIL);
    EXPECT_EQ(field->autofillHints(), std::vector<std::string>{"email"});
    // Resting and empty, the label is what the field reads.
    EXPECT_EQ(field->entry().get_placeholder_text(), "Email");
    window->present();
    field->entry().grab_focus();
    settle();
    EXPECT_TRUE(field->labelFloats());
    EXPECT_EQ(field->entry().get_placeholder_text(), EmailField::kSampleHint);
    other->grab_focus();
    settle();
    EXPECT_EQ(field->errorText(), std::optional<std::string>("Email is required"));
    ASSERT_NE(find("profile.email.error"), nullptr);
    field->setText("o'brien@example.ie");
    EXPECT_TRUE(field->validate());
    settle();
    EXPECT_EQ(find("profile.email.error"), nullptr);
}

TEST_F(ControlsTest, EmailFieldTakesTheCallersValidatorAndRequiredFlag) {
    const auto& entry = registryEntry("email");
    auto* relaxed = Gtk::make_managed<EmailField>(EmailField::Params{.entry = entry, .required = false});
    auto* custom = Gtk::make_managed<EmailField>(EmailField::Params{
        .entry = entry, .validator = [](const std::string&) { return std::optional<std::string>("Taken"); }});
    showColumn({relaxed, custom});
    EXPECT_TRUE(relaxed->validate());
    EXPECT_FALSE(custom->validate());
    EXPECT_EQ(custom->errorText(), std::optional<std::string>("Taken"));
}

TEST_F(ControlsTest, PhoneFieldRefusesLettersAndATwentyFirstCharacterAsTheMemberTypes) {
    auto* field =
        Gtk::make_managed<PhoneField>(PhoneField::Params{.entry = registryEntry("phone"), .key = "profile.phone"});
    showColumn({field});
    window->present();
    field->entry().grab_focus();
    settle();
    for (guint key : {GDK_KEY_5, GDK_KEY_a, GDK_KEY_5, GDK_KEY_parenleft, GDK_KEY_x, GDK_KEY_minus})
        viewtest::sendKey(*window, loop, key);
    EXPECT_EQ(field->text(), "55(-");
    field->setText("");
    for (int i = 0; i < 21; ++i) viewtest::sendKey(*window, loop, GDK_KEY_1);
    EXPECT_EQ(field->text(), std::string(20, '1'));
    EXPECT_EQ(field->entry().get_input_purpose(), Gtk::INPUT_PURPOSE_PHONE);
    // Focused, the label floats and the entry's own hint shows.
    EXPECT_TRUE(field->labelFloats());
    EXPECT_EQ(field->entry().get_placeholder_text(), "(555) 123-4567");
    EXPECT_FALSE(field->validate());
    EXPECT_EQ(field->errorText(), std::optional<std::string>("Phone number is too long"));
}

TEST_F(ControlsTest, TextFieldXTakesLinesFromTheCallerAndCapitalisesWords) {
    const auto& city = registryEntry("city");
    auto* one = Gtk::make_managed<TextFieldX>(TextFieldX::Params{.entry = city, .required = true});
    auto* many = Gtk::make_managed<TextFieldX>(TextFieldX::Params{.entry = city, .minLines = 2, .maxLines = 4});
    showColumn({one, many});
    EXPECT_FALSE(one->multiline());
    EXPECT_TRUE(one->entry().get_input_hints() & Gtk::INPUT_HINT_UPPERCASE_WORDS);
    EXPECT_TRUE(many->multiline());
    one->setText("   ");
    EXPECT_FALSE(one->validate());
    EXPECT_EQ(one->errorText(), std::optional<std::string>("City is required"));
    EXPECT_TRUE(many->validate());
}

TEST_F(ControlsTest, APasswordFieldStartsHiddenAndItsToggleSaysWhatItWillDo) {
    InputField::Params p;
    p.label = "Password";
    p.key = "f.password";
    auto* field = Gtk::make_managed<PasswordField>(p);
    showColumn({field});
    field->setText("secret");
    EXPECT_FALSE(field->textShown());
    EXPECT_EQ(field->entry().get_invisible_char(), gunichar(0x2022));
    ASSERT_EQ(find(PasswordField::kToggleName), &field->toggle());
    EXPECT_EQ(accessibleName(field->toggle()), "Show password");
    EXPECT_EQ(field->toggle().get_tooltip_text(), "Show password");
    EXPECT_GE(field->toggle().get_allocated_width(), 48);
    EXPECT_GE(field->toggle().get_allocated_height(), 48);
    field->toggle().clicked();
    EXPECT_TRUE(field->textShown());
    EXPECT_EQ(field->toggle().get_tooltip_text(), "Hide password");
    field->toggle().clicked();
    // Disabled, the text stays hidden and the toggle does nothing.
    field->setEnabled(false);
    EXPECT_FALSE(field->toggle().get_sensitive());
    field->toggle().clicked();
    EXPECT_FALSE(field->textShown());
    EXPECT_FALSE(field->entry().get_sensitive());
}

}  // namespace
}  // namespace quorvane
