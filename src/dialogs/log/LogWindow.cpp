/*
 * Shows log text in a read-only editor and swaps it for a report on request. New lines collect in
 * pending and reach the editor through Flush, either from the async update or from a direct call.
 * Flush appends them, counts their line feeds and calls DropOldLines once the limit is passed.
 * Text that replaces everything goes through SetWholeText, which flushes first and then recounts,
 * so lineCount keeps matching the editor.
 */
#include "dialogs/log/LogWindow.h"

#include "kit/look/rules/ColorTables.h"
#include "dialogs/reports/ReportFacts.h"
#include "dialogs/transform/rules/DialogText.h"

namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr float kFontHeight = 16.0f;
// Old lines go in batches (down to kMaxLines - kDropBatch), so that a busy
// log does not copy its text for every new line.
constexpr int kDropBatch = 500;

int CountLineFeeds(const juce::String& text)
{
    int count = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (*p == '\n')
            ++count;
    return count;
}

juce::Typeface::Ptr LoadFontFile()
{
    juce::MemoryBlock data;
    if (!juce::File(kFontFile).loadFileAsData(data) || data.getSize() == 0)
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
}

} // namespace

juce::Font Form_Log::LogFont()
{
    // Loaded once and kept; a failed load is remembered too, so the fallback font then serves for
    // the rest of the run.
    static const juce::Typeface::Ptr typeface = LoadFontFile();
    if (typeface != nullptr)
        return juce::Font(typeface).withHeight(kFontHeight);
    return juce::Font(juce::Font::getDefaultMonospacedFontName(), kFontHeight, juce::Font::plain);
}

Form_Log::Calls Form_Log::ProgramCalls()
{
    // clearLog stays empty here, and choosing Clear does nothing until a caller fills it in.
    Calls calls;
    calls.reportComputer = &Reports::ReportComputer;
    calls.reportDevice = &Reports::ReportController;
    calls.reportUsb = &Reports::ReportUsbDevices;
    return calls;
}

Form_Log::Form_Log(const juce::StringArray& lines, Calls windowCalls) : calls(std::move(windowCalls))
{
    setName("Log");
    choice.captionLabel.setText("---", juce::dontSendNotification);
    static const char* const kKeys[] = {"DlgLog/Clear", "DlgLog/Computer", "DlgLog/Device", "DlgLog/USB"};
    // The ids start at 1 because 0 means no selection, hence the id - 1 into the keys. An entry
    // without text is left out and the others keep their ids.
    for (int id = kClear; id <= kUsb; ++id) {
        const juce::String text = DialogText::Tr(kKeys[id - 1]);
        if (text.isNotEmpty())
            choice.addItem(text, id);
    }
    choice.listener = this;
    choice.SetSelectedId(0);
    addAndMakeVisible(choice);

    editor.setReadOnly(true);
    editor.setMultiLine(true, false);
    editor.setScrollbarsShown(true);
    editor.setCaretVisible(false);
    editor.setColour(juce::TextEditor::backgroundColourId, juce::Colour(kKitFieldBackground));
    editor.setColour(juce::TextEditor::textColourId, juce::Colours::black);
    editor.setFont(LogFont());
    addAndMakeVisible(editor);

    // The newest kMaxLines lines, then the line feed after the last.
    const int first = std::max(0, lines.size() - kMaxLines);
    juce::String text;
    for (int i = first; i < lines.size(); ++i) {
        if (i > first)
            text << "\n";
        text << lines[i];
    }
    SetWholeText(text + "\n");
    setSize(542, 480);
}

Form_Log::~Form_Log() = default;

void Form_Log::SetWholeText(const juce::String& text)
{
    // This may come back here through DropOldLines, but pending is empty by then, so the inner
    // Flush returns at once.
    Flush(); // lines added before stay in the order they came
    editor.setText(text, false);
    editor.applyFontToAllText(LogFont());
    lineCount = CountLineFeeds(text);
}

void Form_Log::AddText(const juce::String& text)
{
    pending << text << "\n";
    triggerAsyncUpdate();
}

void Form_Log::handleAsyncUpdate()
{
    Flush();
}

void Form_Log::Flush()
{
    // A direct call makes the posted update needless.
    cancelPendingUpdate();
    if (pending.isEmpty())
        return;
    const juce::String lines = std::move(pending);
    pending.clear();
    // The text goes in at the caret, which a click may have moved away from the end.
    editor.moveCaretToEnd();
    editor.insertTextAtCaret(lines);
    lineCount += CountLineFeeds(lines);
    if (lineCount > kMaxLines)
        DropOldLines();
}

void Form_Log::DropOldLines()
{
    const juce::String text = editor.getText();
    // With 10001 lines, drop is 501 and 9500 remain, so the next trim comes 501 lines later.
    int drop = lineCount - (kMaxLines - kDropBatch);
    int position = 0;
    const int length = text.length();
    for (; position < length && drop > 0; ++position)
        if (text[position] == '\n')
            --drop;
    SetWholeText(text.substring(position));
    editor.moveCaretToEnd();
}

void Form_Log::ClearText()
{
    // Without dropping pending, lines added before the clear would show up again at the next
    // update.
    cancelPendingUpdate();
    pending.clear();
    editor.clear(); // a read-only editor records no undo history to clear
    lineCount = 0;
}

void Form_Log::myValueChanged(MyBaseComp* sender, int id)
{
    if (sender != &choice)
        return;
    const std::function<juce::String()>* report = nullptr;
    switch (id) {
    case kClear:
        // Posted, so it runs after this callback has returned; the reports below run right here.
        if (calls.clearLog)
            juce::MessageManager::callAsync(calls.clearLog);
        break;
    case kComputer: report = &calls.reportComputer; break;
    case kDevice: report = &calls.reportDevice; break;
    case kUsb: report = &calls.reportUsb; break;
    default: break;
    }
    if (report != nullptr && *report)
        SetWholeText((*report)());
    choice.SetSelectedId(0);
}

void Form_Log::resized()
{
    choice.setBounds(5, 2, 200, choice.height);
    // The 40 is the top offset of 35 plus a margin of 5 below; a tiny window gives size 0, not a
    // negative one.
    editor.setBounds(5, 35, std::max(0, getWidth() - 10), std::max(0, getHeight() - 40));
}

void Form_Log::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(paletteBackground.Active()));
}
