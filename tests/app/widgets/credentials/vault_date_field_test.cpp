// The vault's date field: the day it shows, the clear button of an optional
// field, when it checks its value, and the picker's bounds and initial day.
#include <atk/atk.h>

#include <optional>
#include <string>
#include <vector>

#include "app/widgets/credentials/vault_date_field.h"
#include "tests/platform/ui/ui_test_support.h"

namespace quorvane {
namespace {

using platform::CivilDate;

const CivilDate kToday(2026, 5, 10);

struct FieldCase {
    const char* label;
    bool required;
    bool allowFuture;
    std::optional<std::string> value;
};

class VaultDateFieldTest : public UiTest {
protected:
    VaultDateField& make(const FieldCase& c) {
        if (field) content->remove(*field);
        VaultDateField::Params p;
        p.label = c.label;
        p.value = c.value;
        p.required = c.required;
        p.allowFuture = c.allowFuture;
        p.today = [] { return kToday; };
        p.onChanged = [this](const std::optional<std::string>& v) { changes.push_back(v); };
        field = Gtk::make_managed<VaultDateField>(std::move(p));
        content->pack_start(*field, Gtk::PACK_SHRINK);
        field->show_all();
        pump();
        return *field;
    }
    GtkWidget* find(GtkWidget* w, const std::string& name) {
        if (name == gtk_widget_get_name(w) && gtk_widget_get_mapped(w)) return w;
        if (!GTK_IS_CONTAINER(w)) return nullptr;
        GList* children = gtk_container_get_children(GTK_CONTAINER(w));
        GtkWidget* found = nullptr;
        for (GList* l = children; l && !found; l = l->next) found = find(GTK_WIDGET(l->data), name);
        g_list_free(children);
        return found;
    }
    GtkWidget* picker(const std::string& name) { return find(GTK_WIDGET(window->gobj()), name); }
    // Opens the picker and confirms the day it opens on.
    std::optional<std::string> confirmInitialDay() {
        changes.clear();
        field->button().clicked();
        pump();
        GtkWidget* confirm = picker("picker-confirm");
        EXPECT_NE(confirm, nullptr);
        if (confirm == nullptr) return std::nullopt;
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(confirm)), "Set date");
        gtk_button_clicked(GTK_BUTTON(confirm));
        pump();
        EXPECT_EQ(changes.size(), 1u);
        return changes.empty() ? std::nullopt : changes.back();
    }
    bool visible(const Gtk::Widget& w) const { return w.get_visible() && w.get_child_visible(); }

    VaultDateField* field = nullptr;
    std::vector<std::optional<std::string>> changes;
};

TEST_F(VaultDateFieldTest, ShowsTheDayWithACalendarMarkOrAClearButton) {
    struct Case {
        FieldCase field;
        const char* caption;
        const char* shown;
        bool clearable;
    };
    const Case cases[] = {
        {{"Expires on", false, true, "2027-03-04"}, "Expires on", "Mar 4, 2027", true},
        {{"Expires on", false, true, std::nullopt}, "Expires on", "", false},
        {{"Issued on", false, true, "not a date"}, "Issued on", "-", true},
        {{"Completed on", true, false, "2026-01-20"}, "Completed on *", "Jan 20, 2026", false},
        {{"Date", true, true, std::nullopt}, "Date *", "", false},
    };
    for (const Case& c : cases) {
        VaultDateField& f = make(c.field);
        EXPECT_EQ(f.captionText(), c.caption) << c.field.label;
        EXPECT_EQ(f.shownText(), c.shown) << c.field.label;
        EXPECT_EQ(visible(f.clearButton()), c.clearable) << c.field.label;
        EXPECT_EQ(visible(f.calendarMark()), !c.clearable) << c.field.label;
    }
}

TEST_F(VaultDateFieldTest, ClearPassesNone) {
    VaultDateField& f = make({"Expires on", false, true, "2027-03-04"});
    EXPECT_EQ(f.clearButton().get_tooltip_text(), "Clear");
    EXPECT_STREQ(atk_object_get_name(f.clearButton().get_accessible()->gobj()), "Clear Expires on");
    EXPECT_TRUE(f.clearButton().get_can_focus());
    f.clearButton().clicked();
    pump();
    EXPECT_EQ(changes, (std::vector<std::optional<std::string>>{std::nullopt}));
    EXPECT_FALSE(f.value());
    EXPECT_EQ(f.shownText(), "");
    EXPECT_FALSE(visible(f.clearButton()));
    EXPECT_TRUE(visible(f.calendarMark()));
}

TEST_F(VaultDateFieldTest, APastOnlyDayIsCheckedAtOnceTheRestWhenTheFormAsks) {
    // A stored future day on a past-only field is refused before anything is pressed.
    VaultDateField& stored = make({"Completed on", true, false, "2026-05-11"});
    EXPECT_TRUE(visible(stored.errorLabel()));
    EXPECT_EQ(stored.errorLabel().get_text(), "Completed on can't be in the future");
    stored.setValue("2026-05-10");
    EXPECT_FALSE(visible(stored.errorLabel())) << "checked again on every change";

    VaultDateField& empty = make({"Completed on", true, false, std::nullopt});
    EXPECT_FALSE(visible(empty.errorLabel())) << "an empty field waits for its form";
    EXPECT_FALSE(empty.validate());
    EXPECT_EQ(empty.errorLabel().get_text(), "Completed on is required");

    VaultDateField& date = make({"Date", true, true, std::nullopt});
    EXPECT_FALSE(date.validate());
    EXPECT_EQ(date.errorLabel().get_text(), "Date is required");
    date.setValue("2040-01-01");
    EXPECT_FALSE(visible(date.errorLabel())) << "a change takes down what the form's check showed";
    EXPECT_FALSE(date.check());

    // Neither required nor past-only: never checked.
    VaultDateField& expires = make({"Expires on", false, true, std::nullopt});
    EXPECT_TRUE(expires.validate());
    EXPECT_FALSE(visible(expires.errorLabel()));
}

TEST_F(VaultDateFieldTest, ThePickerOpensOnTheFieldsDayBroughtIntoItsRange) {
    struct Case {
        FieldCase field;
        const char* picked;
    };
    const Case cases[] = {
        {{"Completed on", true, false, std::nullopt}, "2026-05-10"},
        {{"Completed on", true, false, "2026-03-02"}, "2026-03-02"},
        {{"Completed on", true, false, "2099-01-01"}, "2026-05-10"},
        {{"Expires on", false, true, "2099-01-01"}, "2056-01-01"},
        {{"Issued on", false, true, "1900-06-01"}, "1950-01-01"},
    };
    for (const Case& c : cases) {
        make(c.field);
        EXPECT_EQ(confirmInitialDay(), std::optional<std::string>(c.picked)) << c.field.label << " " << c.field.value.value_or("");
        EXPECT_EQ(field->value(), std::optional<std::string>(c.picked));
    }
}

TEST_F(VaultDateFieldTest, TomorrowCannotBeChosenForAPastOnlyFieldAndCancelChangesNothing) {
    make({"Completed on", true, false, "2026-05-09"});
    field->button().clicked();
    pump();
    GtkWidget* tomorrow = nullptr;
    GtkWidget* today = nullptr;
    std::vector<GtkWidget*> stack{GTK_WIDGET(window->gobj())};
    while (!stack.empty()) {
        GtkWidget* w = stack.back();
        stack.pop_back();
        if (std::string(gtk_widget_get_name(w)) == "date-picker-day" && gtk_widget_get_child_visible(w)) {
            const char* name = atk_object_get_name(gtk_widget_get_accessible(w));
            if (name && std::string(name) == "Monday, May 11, 2026") tomorrow = w;
            if (name && std::string(name) == "Sunday, May 10, 2026") today = w;
        }
        if (GTK_IS_CONTAINER(w)) {
            GList* children = gtk_container_get_children(GTK_CONTAINER(w));
            for (GList* l = children; l; l = l->next) stack.push_back(GTK_WIDGET(l->data));
            g_list_free(children);
        }
    }
    ASSERT_NE(tomorrow, nullptr);
    ASSERT_NE(today, nullptr);
    EXPECT_FALSE(gtk_widget_get_sensitive(tomorrow));
    EXPECT_TRUE(gtk_widget_get_sensitive(today));
    GtkWidget* cancel = picker("picker-cancel");
    ASSERT_NE(cancel, nullptr);
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(cancel)), "Cancel");
    gtk_button_clicked(GTK_BUTTON(cancel));
    pump();
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(field->value(), std::optional<std::string>("2026-05-09"));
    EXPECT_EQ(picker("picker-confirm"), nullptr);
}

}  // namespace
}  // namespace quorvane
