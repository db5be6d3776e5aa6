#pragma once
// "Set/User Interface": refresh periods, the program preview's limits, the
// sizes of menus, toolbars and panels, which panels are shown, the dialogs'
// options and the reload options. The rows come from
// rules/UserInterfacePageRules.h, which also says what each shows and
// stores; this page only makes their widgets.
#include "kit/widgets/MySlider.h"
#include "kit/widgets/MyWidgets.h"
#include "settings_ui/registry/Form_SettingsBase.h"

#include <memory>
#include <vector>

class Form_Settings;

class Form_Settings_02UserInterface : public Form_SettingsBase, public MyBaseComp::Listener {
public:
    static constexpr const char* kTreePath = "Set/User Interface";

    explicit Form_Settings_02UserInterface(Form_Settings* dialog);
    ~Form_Settings_02UserInterface() override;

    void myRadioButtonChanged(MyBaseComp* sender, int index, bool state, int count) override;
    void mySliderValueChanged(MyBaseComp* sender) override;

    // The widgets by their index in UserInterfacePageRules::NumericRows() and
    // ChoiceRows().
    MySlider& Field(int numericRow) { return *fields[static_cast<size_t>(numericRow)]; }
    MyRadioButton& Choice(int choiceRow) { return *choices[static_cast<size_t>(choiceRow)]; }
    int FieldCount() const { return static_cast<int>(fields.size()); }
    int ChoiceCount() const { return static_cast<int>(choices.size()); }

private:
    std::vector<std::unique_ptr<MySlider>> fields;
    std::vector<std::unique_ptr<MyRadioButton>> choices;
    std::vector<std::unique_ptr<MySeparatorH>> separators;
};
