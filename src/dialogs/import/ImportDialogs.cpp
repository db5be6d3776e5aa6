/*
 * Builds an import dialog's widgets from its model's layout and keeps the two in step. The
 * constructor runs Build once, which also fills the lists tying widgets to row ids, and then Show.
 * After that, an edit arrives at a listener method, is looked up in those lists, goes to the model
 * under its id and ends in another Show, since one change may affect other controls. OK and Cancel
 * go through Close, after which the dialog may no longer exist.
 */
#include "dialogs/import/ImportDialogs.h"

#include "app/look/rules/ColorTables.h"
#include "app/windows/MyDocumentWindow.h"
#include "dialogs/import/rules/CadDialogModel.h"
#include "dialogs/import/rules/DrillDialogModel.h"
#include "dialogs/import/rules/GerberDialogModel.h"
#include "hooks/MainFormHooks.h"
#include "settings/SettingsData.h"

#include <algorithm>

using ImportDialogs::DialogRow;
using ImportDialogs::RowKind;

namespace {

juce::Rectangle<int> ToJuce(const ImportDialogs::Bounds& b)
{
    return {b.x, b.y, b.width, b.height};
}

// The extents chooser: five single-option checks at the corners and the
// centre of a 57 x 48 square, under one caption.
class ExtentsChooser : public MyBaseComp, public juce::Component {
public:
    static constexpr int kChildren = 5;

    // Each child is a separate one-option widget that reports straight to the dialog, so nothing
    // in the chooser switches the other four off; that comes from the model, through Show.
    explicit ExtentsChooser(MyBaseComp::Listener* dialog)
    {
        AttachCaptionLeft(*this);
        height = 48;
        // The order here is the option order: BuildRow registers child k as option k, so swapping
        // two places swaps what those corners select.
        static constexpr int kPlaces[kChildren][2] = {{0, 0}, {32, 0}, {16, 16}, {0, 32}, {32, 32}};
        for (int k = 0; k < kChildren; ++k) {
            MyRadioButton& child = children[k];
            child.width = 25;
            child.AddOption({}, false, false, 25);
            child.SetCheckBoxLook(false); // one corner of five (the model keeps it so)
            child.listener = dialog;
            child.setBounds(kPlaces[k][0], kPlaces[k][1], 25, 22);
            addAndMakeVisible(child);
        }
    }

    MyRadioButton children[kChildren];
};

} // namespace

ImportDialog::ImportDialog(std::unique_ptr<ImportDialogs::ImportDialogModel> dialogModel)
    : model(std::move(dialogModel))
{
    setName("Import");
    Build();
    Show();
}

ImportDialog::~ImportDialog()
{
    // The captions attached to the widgets live in the widgets; the widgets
    // go before the dialog's own members.
    placed.clear();
    owned.clear();
}

void ImportDialog::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(paletteBackground.Active()));
}

void ImportDialog::Build()
{
    const ImportDialogs::DialogLayout& layout = model->Layout();
    for (const DialogRow& row : layout.rows)
        BuildRow(row);
    setSize(layout.width, ImportDialogs::DialogHeight(layout, theSettings.displayMenuDlgSize));
}

void ImportDialog::BuildRow(const DialogRow& row)
{
    std::unique_ptr<juce::Component> component;
    switch (row.kind) {
    case RowKind::Heading:
    case RowKind::Note: {
        // Show and NoteLabel cast a Note's component back to juce::Label without a check, so this
        // type has to stay.
        auto label = std::make_unique<juce::Label>(row.id, row.caption);
        const bool heading = row.kind == RowKind::Heading;
        label->setFont(heading ? juce::Font(20.0f, juce::Font::bold) : juce::Font(13.0f));
        label->setJustificationType(juce::Justification::centredLeft);
        label->setColour(juce::Label::textColourId, KitTextColour());
        component = std::move(label);
        break;
    }
    case RowKind::Label: {
        auto label = std::make_unique<MyLabel>();
        label->setFont(juce::Font(16.0f));
        label->SetText(row.caption);
        component = std::move(label);
        break;
    }
    case RowKind::Line:
        component = std::make_unique<MySeparatorH>();
        break;
    case RowKind::Divider:
        component = std::make_unique<MySeparatorV>();
        break;
    case RowKind::Check:
    case RowKind::Radio: {
        auto options = std::make_unique<MyRadioButton>();
        // Each option one column wide (the kit makes an option as wide as
        // the widget's width): wider, each would cover the ones before it.
        options->width = std::min(row.optionWidth, row.bounds.width);
        options->height = row.bounds.height;
        options->captionLabel.setText(row.caption, juce::dontSendNotification);
        for (const juce::String& text : row.options)
            options->AddOption(text, false, row.kind == RowKind::Radio, row.optionWidth);
        if (row.drawnAsChoice)
            options->SetCheckBoxLook(false);
        options->listener = this;
        // One widget holds all of the row's options, so its own option index is already the
        // model's option number.
        optionWidgets.push_back({options.get(), row.id, 0, false});
        component = std::move(options);
        break;
    }
    case RowKind::Number: {
        auto field = std::make_unique<MySlider>();
        field->width = row.bounds.width;
        field->captionLabel.setText(row.caption, juce::dontSendNotification);
        const ImportDialogs::NumberRange& r = row.range;
        // The range goes in first because it also carries a default, and the record's value must
        // be the one that remains. The listener is attached last, so loading that value is not
        // taken for an edit by the user.
        field->SetRange(r.minimum, r.maximum, r.interval, r.step, r.span, r.defaultValue);
        field->SetValue(model->GetNumber(row.id));
        field->listener = this;
        numberWidgets.push_back({field.get(), row.id});
        component = std::move(field);
        break;
    }
    case RowKind::Extents: {
        auto chooser = std::make_unique<ExtentsChooser>(this);
        chooser->captionLabel.setText(row.caption, juce::dontSendNotification);
        // Each child has a single option, index 0, and firstOption k moves it to its place in the
        // model: a change in the third child becomes option 2 + 0 = 2.
        for (int k = 0; k < ExtentsChooser::kChildren; ++k)
            optionWidgets.push_back({&chooser->children[k], row.id, k, true});
        component = std::move(chooser);
        break;
    }
    case RowKind::Button: {
        auto button = std::make_unique<juce::TextButton>(row.caption);
        button->setComponentID(row.id);
        button->addListener(this);
        component = std::move(button);
        break;
    }
    }
    if (component == nullptr)
        return;
    component->setBounds(ToJuce(row.bounds));
    addAndMakeVisible(*component);
    // The row pointer leads into the model's layout, so those rows must stay in place while the
    // dialog lives. The component pointer is taken before the move below empties component.
    placed.push_back({&row, component.get()});
    owned.push_back(std::move(component));
}

void ImportDialog::Show()
{
    for (const OptionWidget& o : optionWidgets) {
        // Every option is read again, since the model may have changed one the user did not touch.
        for (int k = 0; k < o.widget->GetOptionCount(); ++k)
            o.widget->SetOptionState(k, model->IsOn(o.id, o.firstOption + k));
        o.widget->setEnabled(model->IsEnabled(o.id));
    }
    // Number values are not written back here: BuildRow loads them once, and from then on they
    // pass from the field to the model.
    for (const NumberWidget& n : numberWidgets)
        n.widget->setEnabled(model->IsEnabled(n.id));
    for (const Placed& p : placed)
        if (p.row->kind == RowKind::Note)
            static_cast<juce::Label*>(p.component)->setText(model->Note(p.row->id), juce::dontSendNotification);
}

MyRadioButton* ImportDialog::OptionRow(const juce::String& id, int option) const
{
    // For a widget that holds a whole row, option is ignored; it tells apart just the widgets
    // registered one per option.
    for (const OptionWidget& o : optionWidgets)
        if (o.id == id && (!o.onePerOption || o.firstOption == option))
            return o.widget;
    return nullptr;
}

MySlider* ImportDialog::NumberField(const juce::String& id) const
{
    for (const NumberWidget& n : numberWidgets)
        if (n.id == id)
            return n.widget;
    return nullptr;
}

juce::TextButton* ImportDialog::Button(const juce::String& id) const
{
    for (const Placed& p : placed)
        if (p.row->kind == RowKind::Button && p.row->id == id)
            return static_cast<juce::TextButton*>(p.component);
    return nullptr;
}

juce::Label* ImportDialog::NoteLabel(const juce::String& id) const
{
    for (const Placed& p : placed)
        if (p.row->kind == RowKind::Note && p.row->id == id)
            return static_cast<juce::Label*>(p.component);
    return nullptr;
}

void ImportDialog::myRadioButtonChanged(MyBaseComp* sender, int index, bool state, int)
{
    for (const OptionWidget& o : optionWidgets)
        if (static_cast<MyBaseComp*>(o.widget) == sender) {
            // index counts within the widget, so firstOption is added to get the model's number.
            // Show runs inside this callback and therefore relies on SetOptionState not reporting
            // back.
            model->OptionChanged(o.id, o.firstOption + index, state);
            Show();
            return;
        }
}

void ImportDialog::mySliderValueChanged(MyBaseComp* sender)
{
    for (const NumberWidget& n : numberWidgets)
        if (static_cast<MyBaseComp*>(n.widget) == sender) {
            model->NumberChanged(n.id, n.widget->GetValue());
            Show();
            return;
        }
}

void ImportDialog::buttonClicked(juce::Button* button)
{
    if (button == Button("OK")) {
        // An empty text means the model has no objection.
        const juce::String refusal = model->Refusal();
        if (refusal.isNotEmpty()) {
            MainFormHooks::ShowMessage("Korvander Import", refusal);
            return;
        }
        Close(kOk);
    } else if (button == Button("Cancel")) {
        // Nothing is undone here; the caller learns of the cancel from the result.
        Close(kCancel);
    }
}

void ImportDialog::Close(int result)
{
    // Recorded first, because this object is gone once the window has closed; without a window,
    // recording is all that happens.
    closeResult = result;
    if (MyDocumentWindow* window = FindDocumentWindow(this))
        window->CloseWithResult(result); // deletes this dialog: nothing may follow
}

// The model is complete before ImportDialog's constructor body runs, so Build can use its layout
// at once; the same holds for the two dialogs below.
Form_DlgCAD::Form_DlgCAD(ImportCADOptions& record)
    : ImportDialog(std::make_unique<ImportDialogs::CadDialogModel>(record))
{
}

Form_DlgGerber::Form_DlgGerber(ImportGerberOptions& record)
    : ImportDialog(std::make_unique<ImportDialogs::GerberDialogModel>(record))
{
}

Form_DlgNCDrill::Form_DlgNCDrill(ImportNCDrillOptions& record)
    : ImportDialog(std::make_unique<ImportDialogs::DrillDialogModel>(record))
{
}
