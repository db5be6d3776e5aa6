// "widgets": every widget of the kit in each of its states on one page, with
// the look-and-feel's own drawings (title bar, toolbar with button images,
// progress bars, a bar slider) below.
#include "kit/look/ButtonImage.h"
#include "kit/look/rules/ColorTables.h"
#include "kit/snapshot/SnapshotPage.h"
#include "kit/widgets/MyAddressWidgets.h"
#include "kit/widgets/MyColorPicker.h"
#include "kit/widgets/MyControllerScan.h"
#include "kit/widgets/MyProgressBar.h"
#include "kit/widgets/MySlider.h"
#include "kit/widgets/MyWidgets.h"
#include "settings/SettingsData.h"

#include <cmath>
#include <limits>

namespace UiSnapshot {

namespace {

// Builds a page of live widgets at absolute positions. The constructor makes sure a global
// controller list exists, fills the two columns through Column, whose running y moves down with
// each widget, and then places the look-and-feel row below the longer column, so that row has to
// come last. Colours of headings and button images are read during construction, while paint reads
// the background each time, so the active colour set should be chosen before the page is made.
constexpr int kPageWidth = 1080;
constexpr int kPageHeight = 720;
constexpr int kRowSpacing = 6;
// NaN compares unequal to everything, itself included, so code that looks for this marker needs
// std::isnan, not ==.
constexpr double kNoDefault = std::numeric_limits<double>::quiet_NaN();

juce::MemoryBlock StarPathData()
{
    // The star is centred on 0,0 and so reaches into negative coordinates; that does no harm,
    // because BuildButtonImages fits the finished drawable into its cell.
    juce::Path star;
    star.addStar({0, 0}, 5, 8.0f, 20.0f);
    juce::MemoryOutputStream out;
    star.writePathToStream(out);
    return out.getMemoryBlock();
}

juce::MemoryBlock ArrowPathData()
{
    juce::Path arrow;
    arrow.addArrow({0, 20, 40, 20}, 8.0f, 22.0f, 16.0f);
    juce::MemoryOutputStream out;
    arrow.writePathToStream(out);
    return out.getMemoryBlock();
}

// A column of captioned widgets; captions go left of the column's x.
class Column {
public:
    Column(juce::Component& page, int x, int y, int width) : page(page), x(x), y(y), width(width) {}

    // Places the widget at the running y and returns it, so the caller can set its content in the
    // same statement. The width is the explicit argument if positive, else the widget's own width
    // field if positive, else the column's: in the left column, 300 beats both, and a widget with
    // width 0 gets 230. The y advance uses the height field, so a widget 24 high moves it by 30.
    template <typename Widget>
    Widget& Add(Widget& widget, const juce::String& caption, int widgetWidth = 0)
    {
        page.addAndMakeVisible(widget);
        widget.captionLabel.setText(caption, juce::dontSendNotification);
        const int w = widgetWidth > 0 ? widgetWidth : (widget.width > 0 ? widget.width : width);
        widget.setBounds(x, y, w, widget.height);
        y += widget.height + kRowSpacing;
        return widget;
    }

    // Starts 120 pixels left of the widgets, above the captions, and still ends at the column's
    // right edge: x 140 and width 230 give a label from 20 to 370.
    void Heading(juce::Label& label, const juce::String& text)
    {
        page.addAndMakeVisible(label);
        label.setText(text, juce::dontSendNotification);
        label.setFont(juce::Font(15.0f, juce::Font::bold));
        label.setColour(juce::Label::textColourId, juce::Colour(paletteText.Active()));
        label.setBounds(x - 120, y, width + 120, 22);
        y += 26;
    }

    void Skip(int pixels) { y += pixels; }
    int Y() const { return y; }

private:
    juce::Component& page;
    int x;
    int y;
    int width;
};

class WidgetsPage : public juce::Component {
public:
    WidgetsPage()
    {
        setOpaque(true);
        // A list that already exists is used as it is. Only without one does the page install its
        // own, and this must happen before BuildScan, which puts its entries into the global list.
        if (theControllerList.load() == nullptr) {
            ownList = std::make_unique<ControllerList>();
            theControllerList = ownList.get();
        }
        BuildLeftColumn();
        BuildRightColumn();
        BuildLookRow();
    }

    ~WidgetsPage() override
    {
        // The scan widget goes first, while the list is still alive. The global pointer is then
        // cleared only if it still points to this page's list, so a list installed by someone else
        // stays in place.
        scan.reset();
        if (ownList != nullptr && theControllerList.load() == ownList.get())
            theControllerList = nullptr;
    }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colour(paletteBackground.Active()));
    }

private:
    void BuildLeftColumn()
    {
        Column c(*this, 140, 12, 230);
        c.Heading(headings[0], "Text");
        c.Add(label, "MyLabel").SetText("12.500 mm");
        c.Add(editor, "MyTextEditor").setText("Spindle warm-up", false);
        c.Add(emptyEditor, "empty");
        c.Add(disabledEditor, "disabled").setText("read only here", false);
        disabledEditor.setEnabled(false);
        c.Add(multi, "MyTextMulti").setText("G21 G90\nG0 X0 Y0\nG1 Z-1 F100", false);
        c.Add(combo, "MyComboBox");
        combo.addItemList({"Metric (mm)", "Imperial (inch)"}, 1);
        combo.SetSelectedId(1);
        c.Add(emptyCombo, "nothing chosen");
        emptyCombo.addItemList({"A", "B"}, 1);
        emptyCombo.setTextWhenNothingSelected("(choose)");
        c.Add(disabledCombo, "disabled");
        disabledCombo.addItemList({"Simulation"}, 1);
        disabledCombo.SetSelectedId(1);
        disabledCombo.setEnabled(false);

        c.Heading(headings[1], "Options and buttons");
        c.Add(exclusive, "exclusive", 300);
        // The juce::String wrapper makes == compare the characters; two plain char pointers would
        // be compared by address.
        for (const char* option : {"XY", "XZ", "YZ"})
            exclusive.AddOption(option, juce::String(option) == "XZ", true, 75);
        c.Add(independent, "independent", 300);
        independent.AddOption("Mist", true, false, 75);
        independent.AddOption("Flood", false, false, 75);
        independent.AddOption("Spindle", true, false, 75);
        c.Add(disabledRow, "disabled", 300);
        disabledRow.AddOption("On", true, true, 75);
        disabledRow.AddOption("Off", false, true, 75);
        disabledRow.setEnabled(false);
        c.Add(button, "MyButton").SetButtonText("Apply");
        addAndMakeVisible(separatorV);
        // Placed by hand beside the button, since Column only stacks downwards. It reads the
        // button's bounds, so the button must have been added already; the column's y does not
        // move.
        separatorV.setBounds(button.getX() + MyButton::kButtonWidth + 6, button.getY(), separatorV.width,
                             separatorV.height);
        c.Add(disabledButton, "disabled").SetButtonText("Apply");
        disabledButton.setEnabled(false);
        c.Add(separatorH, "", 300);
        leftBottom = c.Y();
    }

    void BuildRightColumn()
    {
        Column c(*this, 660, 12, 180);
        c.Heading(headings[2], "Numbers");
        c.Add(slider, "MySlider");
        slider.SetRange(-360, 360, 0.01, 1, 180, 180);
        slider.SetValue(12.5);
        c.Add(integer, "integer step");
        integer.SetRange(0, 100, 1, 0, 0, kNoDefault);
        integer.SetValue(42);
        c.Add(rejected, "rejected text");
        rejected.SetValue(-7.5);
        // The value is set first so that there is one to keep. The notification matters: without
        // it juce::Label would change its text and not tell its listeners. With no value box the
        // step is skipped.
        if (juce::Label* box = rejected.GetValueBox()) {
            box->setText("abc", juce::sendNotification); // no number: the value stays, the box is marked
        }
        c.Add(disabledSlider, "disabled");
        disabledSlider.SetValue(3.3);
        disabledSlider.setEnabled(false);
        c.Add(tallSlider, "stacked buttons", 180);
        tallSlider.setSize(180, 44);
        tallSlider.SetValue(-99.9);
        // Add moved y by the slider's height field before setSize made it 44 high, so the extra
        // height needs its own room here.
        c.Skip(22);

        c.Heading(headings[3], "Addresses and colours");
        c.Add(ip, "MyIPComponent", 200).SetAddress(0x0A01A8C0u);
        c.Add(mac, "MyMACComponent", 240).SetAddress(0x00005E0053AF0C12ull);
        c.Add(picker, "MyColorPicker", 200).SetColour(0xFF136C74u);

        c.Heading(headings[4], "Controllers");
        BuildScan();
        c.Add(*scan, "MyControllerScan", 400);
        rightBottom = c.Y();
    }

    // Fills the scan widget with fixed entries. Both connection settings are 0 just while the
    // constructor runs and get their saved values back straight after. The entries go into the
    // global list before RefreshList, so that the refresh can pick them up.
    void BuildScan()
    {
        // The page never scans: no USB, no network, only the entries below.
        const SettingsData saved = theSettings;
        theSettings.connectionTypeUSB = 0;
        theSettings.connectionTypeNetwork = 0;
        scan = std::make_unique<MyControllerScan>();
        theSettings.connectionTypeUSB = saved.connectionTypeUSB;
        theSettings.connectionTypeNetwork = saved.connectionTypeNetwork;
        if (ControllerList* controllers = theControllerList.load()) {
            DeviceInfo usb;
            usb.kind = kKindUsbBoard;
            usb.model = 50;
            usb.serial = 12345;
            controllers->AddOrUpdate(usb);
            DeviceInfo net;
            net.kind = kKindNetBoard;
            net.model = 51;
            net.serial = 20001;
            net.ip = 0x6401A8C0u;
            controllers->AddOrUpdate(net);
        }
        scan->RefreshList();
        // Rows count from 0, so this selects the second one, and only once the list has been
        // refreshed.
        scan->GetListBox().selectRow(1);
    }

    void BuildLookRow()
    {
        // With column ends at 500 and 460, top is 510. The toolbar ends at top + 182, so the row
        // fits the 720-pixel page as long as the longer column ends at 528 or above.
        const int top = std::max(leftBottom, rightBottom) + 10;
        addAndMakeVisible(headings[5]);
        headings[5].setText("Look and feel", juce::dontSendNotification);
        headings[5].setFont(juce::Font(15.0f, juce::Font::bold));
        headings[5].setColour(juce::Label::textColourId, juce::Colour(paletteText.Active()));
        headings[5].setBounds(20, top, 300, 22);

        window.setName("Korvander Rotate");
        window.setTitleBarHeight(24);
        addAndMakeVisible(window);
        window.setBounds(20, top + 28, 480, 70);

        progressBar.SetValue(0.35);
        busyBar.SetValue(1.0);
        addAndMakeVisible(progressBar);
        progressBar.setBounds(520, top + 28, 240, 20);
        addAndMakeVisible(busyBar);
        busyBar.setBounds(520, top + 54, 240, 20);
        // The range comes first because juce::Slider limits a value to its current range; under
        // the default 0 to 10, 60 would become 10.
        barSlider.setRange(0, 100);
        barSlider.setValue(60);
        barSlider.setColour(juce::Slider::thumbColourId, juce::Colour(paletteGCode.Active()));
        addAndMakeVisible(barSlider);
        barSlider.setBounds(780, top + 28, 220, 22);
        BuildButtonImages(top + 110);
    }

    void BuildButtonImages(int top)
    {
        addAndMakeVisible(toolbar);
        // Added before the images so that it lies behind them; they are children of the page, not
        // toolbar items. Six cells of 76 give a width of 464, and 8 pixels stay free above and
        // below each 64-pixel image.
        toolbar.setBounds(12, top - 8, 76 * 6 + 8, 80);
        // The table below holds bare pointers into these two blocks, so they must live until the
        // loop has ended.
        const juce::MemoryBlock star = StarPathData();
        const juce::MemoryBlock arrow = ArrowPathData();
        const juce::Colour text(paletteText.Active());
        const juce::Colour orange(0xFFFFA500u);
        const auto data = [](const juce::MemoryBlock& b) { return std::make_pair(b.getData(), static_cast<int>(b.getSize())); };
        struct Image { std::pair<const void*, int> path; float angle; bool outline, fill; const char* text; };
        // Each pair shows one motif first with both flags off, then in a changed state. The last
        // two have no path data and show text alone.
        const Image images[] = {
            {data(star), 0.0f, false, false, ""},     {data(star), 0.0f, true, true, ""},
            {data(arrow), 0.0f, false, false, ""},    {data(arrow), static_cast<float>(M_PI / 2), true, false, ""},
            {{nullptr, 0}, 0.0f, false, false, "Start"}, {{nullptr, 0}, 0.0f, true, true, "Home All Axes"},
        };
        int x = 20;
        for (const Image& image : images) {
            auto drawable = DrawButtonImage(64, 64, 0, 0, 1.2f, image.angle, juce::Image(), image.path.first,
                                            image.path.second, text, image.outline, image.fill, orange, image.text);
            addAndMakeVisible(*drawable);
            // Scales the drawing into its 64-pixel cell, keeping its proportions and centring it.
            drawable->setTransformToFit({static_cast<float>(x), static_cast<float>(top), 64.0f, 64.0f},
                                        juce::RectanglePlacement::centred);
            // The page's child list does not own the drawable, so this vector keeps it alive.
            // Moving the unique_ptr leaves the object at the same address.
            buttonImages.push_back(std::move(drawable));
            x += 76;
        }
    }

    // Stays null when a global list already existed. As the first member it is destroyed last,
    // after the widgets.
    std::unique_ptr<ControllerList> ownList;
    juce::Label headings[6];
    int leftBottom = 0;
    int rightBottom = 0;

    MyLabel label;
    MyTextEditor editor, emptyEditor, disabledEditor;
    MyTextMulti multi;
    MyComboBox combo, emptyCombo, disabledCombo;
    MyRadioButton exclusive, independent, disabledRow;
    MyButton button, disabledButton;
    MySeparatorH separatorH;
    MySeparatorV separatorV;

    MySlider slider, integer, rejected, disabledSlider, tallSlider;
    MyIPComponent ip;
    MyMACComponent mac;
    MyColorPicker picker;
    // A pointer rather than a plain member, because a plain one would be constructed before the
    // constructor body has provided the list and BuildScan has set the connection settings to 0.
    std::unique_ptr<MyControllerScan> scan;

    juce::DocumentWindow window{"Korvander", juce::Colours::black, juce::DocumentWindow::closeButton, false};
    MyProgressBar progressBar;
    MyProgressBar busyBar;
    juce::Slider barSlider{juce::Slider::LinearBar, juce::Slider::NoTextBox};
    juce::Toolbar toolbar;
    std::vector<std::unique_ptr<juce::Drawable>> buttonImages;
};

} // namespace

std::unique_ptr<juce::Component> MakeWidgetsPage(const Context&)
{
    auto page = std::make_unique<WidgetsPage>();
    // The constructor has already placed the children, and nothing here reacts to a resize, so
    // another size would only crop or extend the page.
    page->setSize(kPageWidth, kPageHeight);
    return page;
}

} // namespace UiSnapshot
