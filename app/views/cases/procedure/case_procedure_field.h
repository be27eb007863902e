#pragma once
// The "Procedure" section of the Create Case page: twelve category chips,
// an optional code, and the tooth site the category or code calls for. It
// keeps no choice of its own: it shows the page's value and hands every
// change back as a new value.
#include <gtkmm/box.h>

#include <functional>
#include <string>

#include "app/views/cases/procedure/case_procedure.h"
#include "app/views/cases/procedure/tooth_site_picker.h"

namespace quorvane {

class CdtCodePicker;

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
    // Both slots keep the height of their tallest content from the start,
    // so a pick never moves the fields below under the member's pointer.
    ReservedHeightBox siteSlot_;
    ToothSitePicker* sitePicker_ = nullptr;
    std::string siteKey_;
    ReservedHeightBox errorSlot_;
    std::string errorText_;
};

}  // namespace quorvane
