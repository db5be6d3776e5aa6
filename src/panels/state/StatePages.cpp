/*
 * Fills the state tabs with live rows and keeps them laid out. RebuildTabs reads the profile's
 * state files, MakeRow turns a parsed line into a row or an empty entry, and AddRow puts it on its
 * page and in the refresh list. From then on refresh() of a visible text or value row asks
 * ComposeText or ReadValue for the current content. A text whose width changes lays out its
 * parents again, because the row may need another height. theSettings holds what outlives a
 * rebuild: the tabs to show, the chosen tab and the scroll offsets.
 */
#include "panels/state/StatePages.h"

#include "hooks/MainFormHooks.h"
#include "interpreter/Interp.h"
#include "panels/base/rules/CodeTexts.h"
#include "panels/base/rules/ValueFormat.h"
#include "settings/SettingsData.h"
#include "settings/Translator.h"

#include <cmath>
#include <limits>

namespace {

// Without a translator the last part of the key serves as the text: "Wnd/Main/Other Codes" gives
// "Other Codes", and a key with no slash, such as "True", comes back whole.
juce::String TranslatedText(const char* key)
{
    return theTranslator != nullptr ? theTranslator->Translate(key)
                                    : juce::String(key).fromLastOccurrenceOf("/", false, false);
}

void ColourLabel(juce::Label& label, juce::Colour colour)
{
    label.setColour(juce::Label::textColourId, colour);
    label.setColour(juce::Label::textWhenEditingColourId, colour);
    for (auto id : {juce::Label::backgroundColourId, juce::Label::outlineColourId,
                    juce::Label::backgroundWhenEditingColourId, juce::Label::outlineWhenEditingColourId})
        label.setColour(id, juce::Colours::transparentBlack);
}

} // namespace

// ---- Comp_BaseText

Comp_BaseText::Comp_BaseText() : textColour(Panels::TextColour())
{
    valueFont.setHeight(24.0f);
    caption.setFont(captionFont);
    caption.setJustificationType(juce::Justification::topLeft);
    caption.setText("Name:", juce::dontSendNotification);
    valueLabel.setFont(valueFont);
    valueLabel.setJustificationType(juce::Justification::centredRight);
    valueLabel.setMinimumHorizontalScale(0.88f);
    addAndMakeVisible(caption);
    addAndMakeVisible(valueLabel);
    SetTextColour(textColour);
}

void Comp_BaseText::SetText(const juce::String& newText)
{
    if (newText == text)
        return;
    text = newText;
    words = juce::StringArray::fromTokens(text, " ", "");
    const float width = valueFont.getStringWidthFloat(text);
    valueLabel.setText(text, juce::dontSendNotification);
    // A new width may change the number of lines. The page sets the row's height and
    // Comp_StateTab::resized sets the page's, so the whole parent chain is laid out again,
    // innermost first.
    if (width != lastTextWidth) {
        lastTextWidth = width;
        for (juce::Component* a = getParentComponent(); a != nullptr; a = a->getParentComponent())
            a->resized();
    }
}

// A colour other than the theme's ends the following of the theme for good. refresh() passes the
// theme's own colour and so leaves it on.
void Comp_BaseText::SetTextColour(juce::Colour colour)
{
    if (colour != Panels::TextColour())
        followsThemeText = false;
    textColour = colour;
    ColourLabel(caption, colour);
    ColourLabel(valueLabel, colour);
}

int Comp_BaseText::GetPreferredHeight()
{
    const float s = valueLabel.getMinimumHorizontalScale() > 0.0f ? valueLabel.getMinimumHorizontalScale() : 1.0f;
    int lines = 1;
    if (getWidth() > 0 && !words.isEmpty()) {
        float x = 10.0f;
        for (const juce::String& word : words) {
            const float w = valueFont.getStringWidthFloat(word + " ");
            x += w * s;
            if (x > static_cast<float>(getWidth())) {
                ++lines;
                x = w * s + 10.0f;
            }
        }
    }
    return static_cast<int>((valueFont.getHeight() + 2.0f) * static_cast<float>(lines + 1));
}

void Comp_BaseText::paint(juce::Graphics& g)
{
    Panels::PaintRowSeparator(g, getLocalBounds());
}

void Comp_BaseText::resized()
{
    caption.setBounds(0, 2, getWidth(), getHeight());
    const int c = std::min(getHeight(), static_cast<int>(captionFont.getHeight()));
    valueLabel.setBounds(0, c, getWidth(), getHeight() - c);
}

void Comp_BaseText::refresh()
{
    if (!Panels::IsShowing(*this))
        return;
    if (followsThemeText && Panels::TextColour() != textColour)
        SetTextColour(Panels::TextColour());
    SetText(ComposeText());
}

void Comp_ValueGCodes::UpdateTexts()
{
    caption.setText(TranslatedText("Wnd/Main/Active G-Codes") + ":", juce::dontSendNotification);
}
juce::String Comp_ValueGCodes::ComposeText() { return PanelRules::ActiveGCodeText(theInterp.runtime.modal); }
void Comp_ValueMCodes::UpdateTexts()
{
    caption.setText(TranslatedText("Wnd/Main/Active M-Codes") + ":", juce::dontSendNotification);
}
juce::String Comp_ValueMCodes::ComposeText() { return PanelRules::ActiveMCodeText(theInterp.runtime.modal); }
void Comp_ValueOtherCodes::UpdateTexts()
{
    caption.setText(TranslatedText("Wnd/Main/Other Codes") + ":", juce::dontSendNotification);
}
juce::String Comp_ValueOtherCodes::ComposeText() { return PanelRules::OtherCodeText(theInterp.runtime.modal); }

// ---- Comp_BaseValue

Comp_BaseValue::Comp_BaseValue() : formatCode(theSettings.displayNumberOfDecimals), textColour(Panels::TextColour())
{
    valueFont.setHeight(28.0f);
    caption.setFont(captionFont);
    caption.setJustificationType(juce::Justification::centredLeft);
    caption.setText("Name:", juce::dontSendNotification);
    valueLabel.setFont(valueFont);
    valueLabel.setJustificationType(juce::Justification::bottomRight);
    valueLabel.setText(PanelRules::FormatRowValue(0.0, formatCode, TranslatedText("True"), TranslatedText("False")),
                       juce::dontSendNotification);
    addAndMakeVisible(caption);
    addAndMakeVisible(valueLabel);
    SetTextColour(textColour);
}

// NaN stands for a value that could not be read. It never equals itself, so such a row gets past
// the first test and is formatted again at every refresh.
void Comp_BaseValue::SetValue(double newValue, int code)
{
    if (newValue == value && code == formatCode)
        return;
    value = newValue;
    formatCode = code;
    // The new value is stored even during editing; only the text is left alone, so that a refresh
    // does not overwrite what is being typed.
    if (!valueLabel.isBeingEdited())
        valueLabel.setText(PanelRules::FormatRowValue(newValue, code, TranslatedText("True"), TranslatedText("False")),
                           juce::dontSendNotification);
}

void Comp_BaseValue::SetTextColour(juce::Colour colour)
{
    if (colour != Panels::TextColour())
        followsThemeText = false;
    textColour = colour;
    ColourLabel(caption, colour);
    ColourLabel(valueLabel, colour);
}

void Comp_BaseValue::paint(juce::Graphics& g)
{
    Panels::PaintRowSeparator(g, getLocalBounds());
}

void Comp_BaseValue::resized()
{
    valueLabel.setBounds(0, 2, getWidth(), getHeight());
    caption.setBounds(0, 0, getWidth(), getHeight());
}

void Comp_BaseValue::refresh()
{
    if (!Panels::IsShowing(*this))
        return;
    if (followsThemeText && Panels::TextColour() != textColour)
        SetTextColour(Panels::TextColour());
    SetValue(ReadValue(), formatCode);
}

void Comp_ValueLabel::refresh()
{
    if (Panels::IsShowing(*this) && followsThemeText && Panels::TextColour() != textColour)
        SetTextColour(Panels::TextColour());
}

double Comp_ValueExpr::ReadValue()
{
    double out = 0.0;
    return EvaluateInterpExpressionText(expression, out) ? out : std::numeric_limits<double>::quiet_NaN();
}

double Comp_ValueNamed::ReadValue()
{
    const Interpreter::NamedParam* entry = theInterp.runtime.systemParams.Find(name.toStdString());
    if (entry == nullptr)
        return std::numeric_limits<double>::quiet_NaN();
    double v = entry->value;
    // An entry with a positive systemId takes its number from the lookup instead of entry->value.
    // Only these are converted: with units at 1 a length is divided by 25.4, so 50.8 becomes 2.
    if (entry->systemId > 0) {
        v = theInterp.utils.GetLookupParam(entry->systemId);
        if (entry->unitClass == Interpreter::kUnitLength && theSettings.units == 1)
            v /= 25.4;
    }
    return v;
}

double Comp_ValueParam::ReadValue()
{
    return PanelRules::ParamRowValue(index, [](int i) { return theInterp.runtime.numbered[i]; });
}

// ---- Pages

Comp_StatePage::~Comp_StatePage()
{
    // The list was given raw pointers, and one left in it would dangle after clear(). Spacers were
    // never registered, hence the null test.
    for (auto& row : rows)
        if (row != nullptr)
            refreshList.Unregister(row.get());
    rows.clear();
}

// A null row is kept as an entry: it is the spacer that ContentHeight and resized() give
// kSpacerHeight. The order of calls is the order on the page.
void Comp_StatePage::AddRow(std::unique_ptr<Comp_Base> row)
{
    if (row != nullptr) {
        refreshList.Register(row.get());
        addAndMakeVisible(*row);
    }
    rows.push_back(std::move(row));
}

int Comp_StatePage::ContentHeight()
{
    int sum = 0;
    for (auto& row : rows)
        sum += row == nullptr ? PanelRules::kSpacerHeight : (row->isVisible() ? row->GetPreferredHeight() : 0);
    return sum;
}

void Comp_StatePage::resized()
{
    const int x = std::min(getWidth(), 2);
    // Leaves 2 pixels at the left and 18 at the right: a page 300 wide gives rows of 280. The
    // minimums keep the result from going negative: 10 wide gives 10 - 2 - 8 = 0.
    const int width = getWidth() - x - std::min(getWidth() - x, 18);
    int y = std::min(getHeight(), topGap);
    int remaining = getHeight() - y;
    for (auto& row : rows) {
        if (row != nullptr && !row->isVisible())
            continue;
        // Heights are cut to what is left of the page, so once it is used up the later rows get
        // height 0.
        const int h = std::min(remaining, row == nullptr ? PanelRules::kSpacerHeight : row->GetPreferredHeight());
        if (row != nullptr)
            row->setBounds(x, y, width, h);
        y += h;
        remaining -= h;
    }
}

Comp_StateSpeed::Comp_StateSpeed(Panels::RefreshList& refresh) : Comp_StatePage(refresh)
{
    auto f = std::make_unique<Comp_FeedPanel>();
    feed = f.get();
    AddRow(std::move(f));
    auto s = std::make_unique<Comp_SpindlePanel>();
    spindle = s.get();
    AddRow(std::move(s));
    auto g = std::make_unique<Comp_ValueGCodes>();
    gcodes = g.get();
    AddRow(std::move(g));
    auto m = std::make_unique<Comp_ValueMCodes>();
    mcodes = m.get();
    AddRow(std::move(m));
    auto o = std::make_unique<Comp_ValueOtherCodes>();
    others = o.get();
    AddRow(std::move(o));
}

void Comp_StateSpeed::resized()
{
    // Visibility has to be set before the base class lays out the rows, because that pass gives
    // hidden ones no space.
    feed->setVisible(theSettings.displaySpeedPanel != 0);
    spindle->setVisible(theSettings.displaySpindlePanel != 0);
    gcodes->setVisible(theSettings.displayStateGCodes != 0);
    mcodes->setVisible(theSettings.displayStateMCodes != 0);
    others->setVisible(theSettings.displayStateOtherCodes != 0);
    Comp_StatePage::resized();
}

Comp_StateIO::Comp_StateIO(Panels::RefreshList& refresh) : Comp_StatePage(refresh)
{
    for (IoRowKind kind : {IoRowKind::Output, IoRowKind::Input, IoRowKind::Limit, IoRowKind::Jog, IoRowKind::Ctrl,
                           IoRowKind::Aux, IoRowKind::ExtIn1, IoRowKind::ExtIn2, IoRowKind::ExtOut1,
                           IoRowKind::ExtOut2})
        AddRow(std::make_unique<Comp_ValueIO>(kind));
}

namespace {

template <typename Row>
std::unique_ptr<Row> ValueRow(const PanelRules::StateRowLine& line)
{
    auto row = std::make_unique<Row>();
    row->caption.setText(line.caption, juce::dontSendNotification);
    // The height goes to the label as well as to valueFont, because GetPreferredHeight measures
    // the label's font: such a row is 22 + 2 = 24 high, the others 28 + 2 = 30.
    if (line.formatCode == PanelRules::kFormatBool) {
        row->valueFont.setHeight(22.0f);
        row->valueLabel.setFont(row->valueFont);
    }
    row->formatCode = line.formatCode;
    // The zero has to be written again in the row's own format. refresh() passes formatCode itself
    // to SetValue, so while the value read stays 0 nothing counts as changed and the default
    // format would remain.
    row->valueLabel.setText(PanelRules::FormatRowValue(0.0, line.formatCode, TranslatedText("True"), TranslatedText("False")),
                            juce::dontSendNotification);
    return row;
}

std::unique_ptr<Comp_Base> MakeRow(const PanelRules::StateRowLine& line)
{
    using PanelRules::StateRowKind;
    switch (line.kind) {
        case StateRowKind::Spacer: return nullptr;
        case StateRowKind::GCodes: return std::make_unique<Comp_ValueGCodes>();
        case StateRowKind::MCodes: return std::make_unique<Comp_ValueMCodes>();
        case StateRowKind::OtherCodes: return std::make_unique<Comp_ValueOtherCodes>();
        case StateRowKind::Label: {
            auto row = std::make_unique<Comp_ValueLabel>();
            row->caption.setText(line.caption, juce::dontSendNotification);
            row->caption.setFont(row->captionFont.boldened().withHeight(18.0f));
            row->valueLabel.setText({}, juce::dontSendNotification);
            return row;
        }
        case StateRowKind::Named: {
            auto row = ValueRow<Comp_ValueNamed>(line);
            row->name = line.operand;
            return row;
        }
        case StateRowKind::Param: {
            auto row = ValueRow<Comp_ValueParam>(line);
            row->index = line.paramIndex;
            return row;
        }
        case StateRowKind::Expr: {
            auto row = ValueRow<Comp_ValueExpr>(line);
            row->expression = line.operand;
            return row;
        }
    }
    return nullptr;
}

} // namespace

Comp_StateParams::Comp_StateParams(Panels::RefreshList& refresh, const PanelRules::StatePage& page)
    : Comp_StatePage(refresh), title(page.title)
{
    topGap = 2;
    for (const auto& line : page.rows)
        AddRow(MakeRow(line));
}

// ---- Comp_TabViewport

Comp_TabViewport::Comp_TabViewport(juce::Component* viewed, int index) : pageIndex(index), page(viewed)
{
    setScrollBarsShown(true, false);
    setViewedComponent(viewed, false);
}

void Comp_TabViewport::visibleAreaChanged(const juce::Rectangle<int>& area)
{
    // The first change after the page comes into view only sets wasShowing, so the position it has
    // at that moment does not overwrite the stored offset. Later changes are stored for indexes 0
    // to 19; the main and I/O pages carry -1 and are left out.
    const bool showing = isShowing();
    if (showing && wasShowing && pageIndex >= 0 && pageIndex < 20)
        theSettings.displayTabStateScroll[pageIndex] = area.getY();
    wasShowing = showing;
}

// ---- Comp_StateTab

Comp_StateTab::Comp_StateTab(Panels::RefreshList& refresh, juce::File stateFolder)
    : juce::TabbedComponent(juce::TabbedButtonBar::TabsAtTop),
      mainPage(refresh),
      ioPage(refresh),
      refreshList(refresh),
      folder(std::move(stateFolder)),
      mainViewport(&mainPage, -1),
      ioViewport(&ioPage, -1),
      rememberedBase(Panels::TabColour())
{
    setColour(backgroundColourId, Panels::TabColour());
    setColour(outlineColourId, Panels::DarkColour());
    setOutline(0);
    setIndent(0);
    setTabBarDepth(26);
}

void Comp_StateTab::RebuildTabs()
{
    const int oldCount = getNumTabs();
    // Changing the tabs can run currentTabChanged, which writes displayTabState, so the choice is
    // saved here and put back once the tabs exist.
    const int remembered = theSettings.displayTabState;
    // The order matters: the tabs let go of the viewports, the viewports of their pages, and only
    // then are the pages deleted.
    clearTabs();
    paramViewports.clear();
    paramPages.clear();
    if (theSettings.displayMainState != 0)
        addTab(TranslatedText("Wnd/Main"), Panels::TabColour(), &mainViewport, false);
    if (theSettings.displayIOState != 0)
        addTab(TranslatedText("Wnd/IO"), Panels::TabColour(), &ioViewport, false);
    for (int n = 1; n <= PanelRules::kStateFileCount; ++n) {
        const juce::File file = folder.getChildFile(PanelRules::StateFileName(n));
        if (!file.existsAsFile())
            continue;
        const PanelRules::StateFileRead read = PanelRules::ReadStateFile(file);
        // A problem does not by itself drop the page: a file with too many rows is reported and
        // still shown, while one that could not be read has no rows and is skipped below.
        if (read.problem.isNotEmpty())
            MainFormHooks::PostLog(file.getFullPathName() + ": " + read.problem);
        const PanelRules::StatePage& page = read.page;
        if (page.rows.empty())
            continue;
        paramPages.push_back(std::make_unique<Comp_StateParams>(refreshList, page));
    }
    for (size_t j = 0; j < paramPages.size(); ++j) {
        // The index is the position among the pages made, not the number in the file name: with
        // State1.txt missing, State2.txt takes index 0 and with it the first stored scroll offset.
        paramViewports.push_back(std::make_unique<Comp_TabViewport>(paramPages[j].get(), static_cast<int>(j)));
        addTab(paramPages[j]->title, Panels::TabColour(), paramViewports.back().get(), false);
    }
    theSettings.displayTabState = remembered;
    // The remembered tab is dropped when it is out of range, or when the number of tabs differs
    // from the last build, since its index may then mean another page. On the first build oldCount
    // is 0 and just the range counts: index 2 of 4 tabs is taken up again.
    if ((getNumTabs() != oldCount && oldCount != 0) || remembered >= getNumTabs() || remembered < 0) {
        theSettings.displayTabState = 0;
        if (getNumTabs() > 0)
            setCurrentTabIndex(0);
    } else {
        setCurrentTabIndex(remembered);
    }
    // Selecting the tab that is already current does not call currentTabChanged, so the layout is
    // run here in any case.
    resized();
}

void Comp_StateTab::UpdateTabNames()
{
    int index = 0;
    if (theSettings.displayMainState != 0)
        setTabName(index++, TranslatedText("Wnd/Main"));
    if (theSettings.displayIOState != 0 && index < getNumTabs())
        setTabName(index, TranslatedText("Wnd/IO"));
    mainPage.gcodes->UpdateTexts();
    mainPage.mcodes->UpdateTexts();
    mainPage.others->UpdateTexts();
    for (Comp_StatePage* page : {static_cast<Comp_StatePage*>(&ioPage)})
        for (int i = 0; i < page->RowCount(); ++i)
            if (page->Row(i) != nullptr)
                page->Row(i)->UpdateTexts();
    for (auto& page : paramPages)
        for (int i = 0; i < page->RowCount(); ++i)
            if (page->Row(i) != nullptr)
                page->Row(i)->UpdateTexts();
}

void Comp_StateTab::paint(juce::Graphics& g)
{
    Panels::PaintPanelTabs(*this, rememberedBase, g);
}

void Comp_StateTab::ApplySizes(int speedHeight, int spindleHeight)
{
    // The font heights are set first, since the page heights taken below come from the rows'
    // preferred heights.
    mainPage.feed->SetValueFontHeight(speedHeight);
    mainPage.spindle->SetValueFontHeight(spindleHeight);
    std::vector<Comp_StatePage*> pages = {&mainPage, &ioPage};
    for (auto& page : paramPages)
        pages.push_back(page.get());
    for (Comp_StatePage* page : pages) {
        page->setSize(page->getWidth(), page->ContentHeight());
        // setSize lays out only when the size changes; this call covers rows that changed while
        // the total stayed the same.
        page->resized();
    }
    resized();
}

void Comp_StateTab::resized()
{
    juce::TabbedComponent::resized();
    const int i = getCurrentTabIndex();
    if (i < 0)
        return;
    const int page = i + (theSettings.displayMainState != 0 ? 0 : 1) + (theSettings.displayIOState != 0 ? 0 : 1);
    Comp_StatePage* shown = nullptr;
    if (page == 0)
        shown = &mainPage;
    else if (page == 1)
        shown = &ioPage;
    else if (page - 2 < static_cast<int>(paramPages.size()))
        shown = paramPages[static_cast<size_t>(page - 2)].get();
    // The viewport scrolls over the size of the page, so the page is given its full content
    // height, which may exceed the tab's.
    if (shown != nullptr)
        shown->setBounds(0, std::min(getHeight(), 26 + 2), getWidth(), shown->ContentHeight());
}

void Comp_StateTab::currentTabChanged(int index, const juce::String&)
{
    if (index >= 0 && getNumTabs() >= 3)
        theSettings.displayTabState = index;
    auto* viewport = dynamic_cast<Comp_TabViewport*>(getTabContentComponent(index));
    if (viewport != nullptr && viewport->pageIndex >= 0) {
        juce::Component::SafePointer<Comp_TabViewport> safe(viewport);
        juce::Component* page = viewport->page;
        // The offset is read now, before later layout can store a new one, and is applied from the
        // message loop. The tabs may be rebuilt in between, which deletes viewport and page: safe
        // is null then, and page is only compared, never followed.
        const int offset = theSettings.displayTabStateScroll[viewport->pageIndex];
        juce::MessageManager::callAsync([safe, page, offset] {
            if (safe != nullptr && safe->getViewedComponent() == page)
                safe->setViewPosition(0, offset);
        });
    }
    resized();
}
