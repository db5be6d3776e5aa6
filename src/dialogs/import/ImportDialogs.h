#pragma once
// The import option dialogs: Form_DlgCAD (DXF, HPGL/PLT), Form_DlgGerber
// and Form_DlgNCDrill. Each edits one option record in place through its
// model (rules/*DialogModel.h), which holds every rule; the component builds
// the kit's widgets from the model's layout, hands each user edit to the
// model and then shows the model's option states and enabled controls
// again, without notifications.
//
// OK closes the window that holds the dialog with result 2 unless the model
// refuses (a field out of range, named in a message; the dialog stays
// open), Cancel with 1; the window's close button gives 0. The record
// outlives the dialog. Texts are shown as written, without the translator.
// Message thread only.
#include "kit/widgets/MySlider.h"
#include "kit/widgets/MyWidgets.h"
#include "converters/options/ImportOptions.h"
#include "dialogs/import/rules/ImportDialogModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class ImportDialog : public juce::Component, public MyBaseComp::Listener, public juce::Button::Listener {
public:
    static constexpr int kClosedByWindow = 0;
    static constexpr int kCancel = 1;
    static constexpr int kOk = 2;

    ~ImportDialog() override;

    ImportDialogs::ImportDialogModel& Model() const { return *model; }

    // The widget of a control (null when the layout has none): the option
    // row of a check or radio id (the extents chooser's child k for "Extents"
    // option k), the number field of a number id, the button "OK" or
    // "Cancel", the label of a note id.
    MyRadioButton* OptionRow(const juce::String& id, int option = 0) const;
    MySlider* NumberField(const juce::String& id) const;
    juce::TextButton* Button(const juce::String& id) const;
    juce::Label* NoteLabel(const juce::String& id) const;
    // Every component the layout placed, in layout order, with its row.
    struct Placed {
        const ImportDialogs::DialogRow* row;
        juce::Component* component;
    };
    const std::vector<Placed>& PlacedComponents() const { return placed; }

    // The result the dialog closed with, -1 before (outside a window the
    // dialog only records it).
    int GetCloseResult() const { return closeResult; }

    void myRadioButtonChanged(MyBaseComp* sender, int index, bool state, int count) override;
    void mySliderValueChanged(MyBaseComp* sender) override;
    void buttonClicked(juce::Button* button) override;
    void paint(juce::Graphics& g) override;

protected:
    explicit ImportDialog(std::unique_ptr<ImportDialogs::ImportDialogModel> model);

private:
    // Where an option widget's options land in the model: its id and the
    // option number of its first option (the extents chooser has one widget
    // per option).
    struct OptionWidget {
        MyRadioButton* widget;
        juce::String id;
        int firstOption;
        bool onePerOption;
    };
    struct NumberWidget {
        MySlider* widget;
        juce::String id;
    };

    void Build();
    void BuildRow(const ImportDialogs::DialogRow& row);
    void Show();
    void Close(int result);

    std::unique_ptr<ImportDialogs::ImportDialogModel> model;
    std::vector<std::unique_ptr<juce::Component>> owned;
    std::vector<Placed> placed;
    std::vector<OptionWidget> optionWidgets;
    std::vector<NumberWidget> numberWidgets;
    int closeResult = -1;
};

class Form_DlgCAD : public ImportDialog {
public:
    explicit Form_DlgCAD(ImportCADOptions& record);
};

class Form_DlgGerber : public ImportDialog {
public:
    explicit Form_DlgGerber(ImportGerberOptions& record);
};

// Reads the file's number format before it is built.
class Form_DlgNCDrill : public ImportDialog {
public:
    explicit Form_DlgNCDrill(ImportNCDrillOptions& record);
};
