#pragma once
// The "Procedure" section of the Create Case page: twelve category chips,
// an optional code, and the tooth site the category or code calls for. It
// keeps no choice of its own: it shows the page's value and hands every
// change back as a new value.
#include <gtkmm/box.h>

#include <functional>
#include <string>

#include "app/views/cases/procedure/case_procedure.h"

namespace quorvane {

class CdtCodePicker;
class ToothSitePicker;

class CaseProcedureField : public Gtk::Box {
public:
    using OnChanged = std::function<void(const CaseProcedure&)>;
    CaseProcedureField(CaseProcedure value, OnChanged onChanged);
    ~CaseProcedureField() override;

    // The page's new value.
    void setValue(const CaseProcedure& value);
    const CaseProcedure& value() const { return value_; }
    CdtCodePicker& codePicker() { return *picker_; }
    ToothSitePicker* sitePicker() const { return sitePicker_; }
    // "case-procedure-site-<mode>-<code>", or empty without a site picker.
    const std::string& siteKey() const { return siteKey_; }

private:
    void reflect();
    void report(const CaseProcedure& next);

    CaseProcedure value_;
    OnChanged onChanged_;
    Gtk::Widget* chips_ = nullptr;
    CdtCodePicker* picker_ = nullptr;
    Gtk::Box siteSlot_{Gtk::ORIENTATION_VERTICAL};
    ToothSitePicker* sitePicker_ = nullptr;
    std::string siteKey_;
    Gtk::Box errorSlot_{Gtk::ORIENTATION_VERTICAL};
    std::string errorText_;
};

}  // namespace quorvane
