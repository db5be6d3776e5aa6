/*
 * Declares two kinds of row, pages that stack them and the tabs that hold the pages. A row's
 * refresh() asks a virtual for its content, ComposeText for text and ReadValue for numbers, so a
 * new kind of row mainly has to supply that method. Pages own their rows, Comp_StateTab owns the
 * pages and viewports, and the refresh list, held by reference, has to outlive them all.
 */
#pragma once
// The state tabs: the main page (override panels and active codes), the
// I/O page (lamp rows) and one page per profile state file, each in a
// vertically scrolling viewport. The pages register the rows they make with
// the owner's refresh list and remove them before deleting them.
#include "panels/base/PanelBase.h"
#include "panels/state/Lamps.h"
#include "panels/state/rules/StateFile.h"

#include <memory>
#include <vector>

// A caption above a text that may wrap to several lines. Without an override of ComposeText the
// row keeps the text last given to SetText.
class Comp_BaseText : public Comp_Base {
public:
    Comp_BaseText();
    void SetText(const juce::String& text);
    virtual void SetTextColour(juce::Colour colour);
    int GetPreferredHeight() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void refresh() override;
    juce::String GetText() const { return text; }

    juce::Label caption, valueLabel;

protected:
    virtual juce::String ComposeText() { return text; }
    juce::Colour textColour;
    bool followsThemeText = true;
    juce::String text;
    // The text split at spaces, kept so that GetPreferredHeight can count lines without splitting
    // it again.
    juce::StringArray words;
    float lastTextWidth = 0.0f;
};

class Comp_ValueGCodes : public Comp_BaseText {
public:
    Comp_ValueGCodes() { UpdateTexts(); }
    void UpdateTexts() override;
protected:
    juce::String ComposeText() override;
};
class Comp_ValueMCodes : public Comp_BaseText {
public:
    Comp_ValueMCodes() { UpdateTexts(); }
    void UpdateTexts() override;
protected:
    juce::String ComposeText() override;
};
class Comp_ValueOtherCodes : public Comp_BaseText {
public:
    Comp_ValueOtherCodes() { UpdateTexts(); }
    void UpdateTexts() override;
protected:
    juce::String ComposeText() override;
};

// A caption and a number on one line; a NaN value means that it could not be read.
class Comp_BaseValue : public Comp_Base {
public:
    Comp_BaseValue();
    void SetValue(double value, int formatCode);
    virtual void SetTextColour(juce::Colour colour);
    void paint(juce::Graphics& g) override;
    void resized() override;
    void refresh() override;
    int GetPreferredHeight() override { return static_cast<int>(valueLabel.getFont().getHeight()) + 2; }

    juce::Label caption, valueLabel;
    // How FormatRowValue writes the number; value rows of a state file replace the settings'
    // default with their own.
    int formatCode;

protected:
    virtual double ReadValue() = 0;
    juce::Colour textColour;
    bool followsThemeText = true;
    double value = 0.0;
};

class Comp_ValueExpr : public Comp_BaseValue {
public:
    juce::String expression;
protected:
    double ReadValue() override;
};
class Comp_ValueNamed : public Comp_BaseValue {
public:
    juce::String name;
protected:
    double ReadValue() override;
};
class Comp_ValueParam : public Comp_BaseValue {
public:
    int index = 0;
protected:
    double ReadValue() override;
};
// A heading row: it shows only its caption, and ReadValue is there just to satisfy the base class.
class Comp_ValueLabel : public Comp_BaseValue {
protected:
    double ReadValue() override { return 0.0; }
public:
    void refresh() override;
};

// A page of stacked rows; an empty entry is a 15-pixel spacer.
class Comp_StatePage : public juce::Component {
public:
    explicit Comp_StatePage(Panels::RefreshList& refresh) : refreshList(refresh) {}
    ~Comp_StatePage() override;
    int ContentHeight();
    void resized() override;
    int RowCount() const { return static_cast<int>(rows.size()); }
    // Null for a spacer. i must lie in 0 to RowCount() - 1, as it is not checked.
    Comp_Base* Row(int i) { return rows[static_cast<size_t>(i)].get(); }

protected:
    void AddRow(std::unique_ptr<Comp_Base> row);
    int topGap = 0;
    Panels::RefreshList& refreshList;
    std::vector<std::unique_ptr<Comp_Base>> rows;
};

// The pointers below refer to rows owned by the base class; the constructor sets them and they
// stay valid as long as the page.
class Comp_StateSpeed : public Comp_StatePage {
public:
    explicit Comp_StateSpeed(Panels::RefreshList& refresh);
    void resized() override;
    Comp_FeedPanel* feed = nullptr;
    Comp_SpindlePanel* spindle = nullptr;
    Comp_ValueGCodes* gcodes = nullptr;
    Comp_ValueMCodes* mcodes = nullptr;
    Comp_ValueOtherCodes* others = nullptr;
};

class Comp_StateIO : public Comp_StatePage {
public:
    explicit Comp_StateIO(Panels::RefreshList& refresh);
};

class Comp_StateParams : public Comp_StatePage {
public:
    Comp_StateParams(Panels::RefreshList& refresh, const PanelRules::StatePage& page);
    juce::String title;
};

class Comp_TabViewport : public juce::Viewport {
public:
    Comp_TabViewport(juce::Component* page, int pageIndex);
    void visibleAreaChanged(const juce::Rectangle<int>& area) override;
    // Place in displayTabStateScroll; -1 for a page whose scroll offset is not stored.
    int pageIndex;
    juce::Component* page;

private:
    bool wasShowing = false;
};

class Comp_StateTab : public juce::TabbedComponent {
public:
    // Reads the state files of folder (the profile's).
    Comp_StateTab(Panels::RefreshList& refresh, juce::File folder);
    // The constructor adds no tabs; this does. It deletes and remakes the pages of the state
    // files, so pointers to them do not survive a call.
    void RebuildTabs();
    void UpdateTabNames();
    // The speed and spindle panels' value font heights (displaySpeedSize,
    // displaySpindleSize); every page laid out again.
    void ApplySizes(int speedHeight, int spindleHeight);
    void paint(juce::Graphics& g) override;
    void resized() override;
    void currentTabChanged(int index, const juce::String& name) override;

    Comp_StateSpeed mainPage;
    Comp_StateIO ioPage;
    std::vector<std::unique_ptr<Comp_StateParams>> paramPages;

private:
    Panels::RefreshList& refreshList;
    juce::File folder;
    // Declared after the pages they show, so that they are built later and destroyed earlier than
    // those pages.
    Comp_TabViewport mainViewport, ioViewport;
    std::vector<std::unique_ptr<Comp_TabViewport>> paramViewports;
    juce::Colour rememberedBase;
};
