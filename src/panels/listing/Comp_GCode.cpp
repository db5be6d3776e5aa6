/*
 * Shows the loaded program as a list of coloured lines, with the simulation strip and the MDI
 * lines below it. A periodic look at the loader compares its state with what was last shown and
 * rebuilds the rows when they differ. Selecting rows passes their line numbers to the loader and,
 * unless the simulation itself chose the row, moves the simulated position and the slider. Program
 * text is shared with an import's worker, so it is read under the program's lock: painting only
 * tries for the lock, while searches wait for it.
 */
#include "panels/listing/Comp_GCode.h"

#include "commands/dispatch/Command.h"
#include "commands/menu/CommandMenus.h"
#include "interpreter/LineList.h"
#include "view3d/sim/rules/SimWalk.h"
#include "panels/tokeniser/rules/GCodeTokenRules.h"
#include "settings/SettingsData.h"
#include "view3d/loader/GCodeLoader.h"

namespace {

// Read afresh on each use because the pointer can be null; callers check it and then keep to their
// local copy.
GCode_Loader* ListingLoader()
{
    return theGCodeLoader.load();
}

juce::Colour KindColourOf(int kind)
{
    return juce::Colour(GCodeTokens::KindColour(kind));
}

// The outline's grey for colour sets 0 to 2; the custom set takes the middle.
juce::Colour OutlineColour(int colourSet)
{
    static const juce::uint8 levels[] = {20, 56, 170};
    // Set 3 takes level 56 like set 1; other values are limited to 0 to 2 before they index the
    // table.
    return juce::Colour::greyLevel(levels[juce::jlimit(0, 2, colourSet == 3 ? 1 : colourSet)] / 255.0f);
}

// The preview's runs as the listing's rules read them.
class SnapshotRuns final : public ListingRules::RunSource {
public:
    // Only a reference is kept, so the snapshot the toolpath comes from must outlive this object.
    explicit SnapshotRuns(const Toolpath& toolpath) : toolpath(toolpath) {}
    int RunCount(int line) const override { return toolpath.RunCount(line); }
    bool LastPointOfRun(int line, AxisVector& position, double& length) const override
    {
        ToolpathRunSpan run;
        if (!toolpath.Runs().FirstRun(line, run) || run.count <= 0)
            return false;
        // A run is a first index and a count: first 10 with count 3 ends at point 12. The outputs
        // are written only after the checks pass, so a false return leaves them untouched.
        const ToolpathPoint* point = toolpath.Point(run.first + run.count - 1);
        if (point == nullptr)
            return false;
        for (int axis = 0; axis < 9; ++axis)
            *position.AxisPtr(axis) = point->position[axis];
        length = point->length;
        return true;
    }

private:
    const Toolpath& toolpath;
};

// A row's text without waiting: an import's worker may be writing the
// program under its lock, and painting must never wait for it (the
// writer's end brings a new preview and so a repaint).
bool TryProgramLine(int row, juce::String& text)
{
    // On success the read lock must be released again before returning; on failure the text stays
    // as the caller had it.
    juce::ReadWriteLock& lock = theProgram.GetLock();
    if (!lock.tryEnterRead())
        return false;
    text = theProgram.GetProgramLine(row);
    lock.exitRead();
    return true;
}

} // namespace

Comp_GCode::Comp_GCode(MdiRules::Port& mdiPort) : mdi(mdiPort)
{
    simPosition.SetUnset();
    list.setModel(this);
    list.setMultipleSelectionEnabled(true);
    list.setOutlineThickness(1);
    list.setColour(juce::ListBox::textColourId, juce::Colours::black);
    list.setColour(juce::ListBox::backgroundColourId, juce::Colours::white);
    list.addKeyListener(this);
    list.addMouseListener(this, false);
    addAndMakeVisible(list);
    sim.showLine = [this](int line) { ShowLine(line); };
    sim.setSimPosition = [this](const AxisVector& position) { SetSimPosition(position); };
    sim.redraw = [this] { RedrawView(); };
    addAndMakeVisible(sim);
    mdi.linesChanged = [this] { resized(); };
    addAndMakeVisible(mdi);
    // The digit width measured here is needed by OnProgramLoaded, which multiplies it into the
    // gutter width.
    ApplyRowHeight();
    OnProgramLoaded();
    // The shared refresh drives this panel when it runs; otherwise an own timer does so ten times
    // a second. Both ways end in LookAtLoader.
    if ((tick = ShellParts::RunningUiRefresh()) != nullptr)
        tick->Register(this);
    else
        startTimer(100);
}

Comp_GCode::~Comp_GCode()
{
    stopTimer();
    // The tick empties its list in the teardown before the panels go; it
    // may already be gone.
    if (tick != nullptr && tick == ShellParts::RunningUiRefresh())
        tick->Unregister(this);
    list.removeMouseListener(this);
    list.removeKeyListener(this);
    // The list is a member and so is destroyed after this body; it must not keep pointing at a
    // half-destroyed model.
    list.setModel(nullptr);
}

bool Comp_GCode::IsLoaded() const
{
    const GCode_Loader* loader = ListingLoader();
    return loader != nullptr && loader->IsLoaded();
}

namespace {

// The rows stand as soon as the program's text does: while its preview is
// being made too (a big program's takes a while), not after one failed.
bool ProgramListed(const GCode_Loader* loader)
{
    return loader != nullptr && (loader->IsLoaded() || loader->IsBusy());
}

} // namespace

// Counts rows while a preview is still being made, so it can be above 0 when IsLoaded is false.
int Comp_GCode::LineCount() const
{
    return ProgramListed(ListingLoader()) ? theProgram.GetLineCount() : 0;
}

ListingRules::LineSource Comp_GCode::Lines() const
{
    // The lock is taken anew for each line, so a long search doesn't shut a writer out for its
    // whole length. The text may therefore change between two lines of one search.
    return [](int line) {
        const juce::ScopedReadLock read(theProgram.GetLock());
        return theProgram.GetProgramLine(line);
    };
}

int Comp_GCode::getNumRows()
{
    return LineCount();
}

// Everything that depends on the text size is derived here and must be renewed together. A setting
// of 18 gives rows of 18, line numbers of 14 and code of 17; settings below 15 count as 15. Both
// fonts are monospaced, so the average over ten digits serves as the width of one character.
void Comp_GCode::ApplyRowHeight()
{
    rowHeight = juce::jmax(static_cast<int>(theSettings.displayGCodeTextSize), 15);
    list.setRowHeight(rowHeight);
    list.getViewport()->setSingleStepSizes(20, rowHeight);
    const juce::String mono = juce::Font::getDefaultMonospacedFontName();
    lineNumberFont = juce::Font(mono, static_cast<float>(rowHeight - 4), juce::Font::plain);
    codeFont = juce::Font(mono, static_cast<float>(rowHeight - 1), juce::Font::plain).withHorizontalScale(1.05f);
    lineNumberDigitWidth = lineNumberFont.getStringWidthFloat("0123456789") / 10.0f;
    codeCharWidth = codeFont.getStringWidthFloat("0123456789") / 10.0f;
}

// Brings the whole panel in line with the loader and records what is now shown. LookAtLoader
// compares against that record, so a value left out of it would cause a rebuild on every tick.
void Comp_GCode::OnProgramLoaded()
{
    if (juce::jmax(static_cast<int>(theSettings.displayGCodeTextSize), 15) != rowHeight)
        ApplyRowHeight();
    const GCode_Loader* loader = ListingLoader();
    const bool loaded = loader != nullptr && loader->IsLoaded();
    const bool listed = ProgramListed(loader);
    const int lines = listed ? theProgram.GetLineCount() : 0;
    const bool linesChanged = lines != shownLines;
    gutterWidth = lineNumberDigitWidth * static_cast<float>(ListingRules::GutterDigits(lines, listed));
    // Bookmarks are row numbers and mean nothing without rows. They survive a new preview as long
    // as lines stay listed.
    if (!listed || lines <= 0)
        bookmarks.Clear();
    sim.SetLoaded(loaded && lines > 0);
    AxisVector none;
    none.SetUnset();
    SetSimPosition(none);
    shownGeneration = loader != nullptr ? loader->PublishedGeneration() : 0;
    shownLoaded = loaded;
    shownLines = lines;
    list.updateContent();
    // The end of a preview keeps the rows where the user scrolled them.
    if (lines > 0 && linesChanged) {
        // Selecting the first row serves to bring the list to its top; the selection is dropped
        // again below.
        list.selectRow(0);
        list.scrollToEnsureRowIsOnscreen(0);
    }
    list.deselectAllRows();
    list.updateContent();
    list.repaint();
}

void Comp_GCode::timerCallback()
{
    LookAtLoader();
}

void Comp_GCode::refresh()
{
    LookAtLoader();
}

// Three values are compared because each can change alone: the line count while a preview is still
// being made, the loaded flag when it ends, and the generation when a new preview has as many
// lines as the old one.
void Comp_GCode::LookAtLoader()
{
    const GCode_Loader* loader = ListingLoader();
    const bool loaded = loader != nullptr && loader->IsLoaded();
    const uint64_t generation = loader != nullptr ? loader->PublishedGeneration() : 0;
    const int lines = ProgramListed(loader) ? theProgram.GetLineCount() : 0;
    if (loaded != shownLoaded || generation != shownGeneration || lines != shownLines)
        OnProgramLoaded();
}

// Keeps the panel's copy and the one shared with the other panels equal. An unset vector means
// that there is no simulated position.
void Comp_GCode::SetSimPosition(const AxisVector& position)
{
    simPosition = position;
    Panels::SetSimPosition(position);
}

void Comp_GCode::paint(juce::Graphics&)
{
    if (theSettings.displayColorSet != colourSet) {
        colourSet = theSettings.displayColorSet;
        list.setColour(juce::ListBox::outlineColourId, OutlineColour(colourSet));
    }
}

// Space is handed out from the bottom up and the list gets what is left. With a height of 300 and
// three MDI lines, the MDI takes 70, the simulation strip 15 and the gaps 6, leaving 209. The
// minimums keep a very low panel from asking for more than remains.
void Comp_GCode::resized()
{
    auto area = getLocalBounds();
    area.removeFromBottom(2);
    const int mdiHeight = juce::jmin(area.getHeight(), 20 * juce::jmax(1, mdi.GetLineCount()) + 10);
    mdi.setBounds(area.removeFromBottom(mdiHeight).withTrimmedLeft(1));
    area.removeFromBottom(juce::jmin(area.getHeight(), 2));
    sim.setBounds(area.removeFromBottom(juce::jmin(area.getHeight(), 15)).withTrimmedLeft(1));
    area.removeFromBottom(juce::jmin(area.getHeight(), 2));
    list.setBounds(area);
}

juce::String Comp_GCode::getNameForRow(int row)
{
    juce::String text;
    // When the lock is busy the name is the line number alone, as it is for a row outside the
    // program.
    if (row < 0 || row >= LineCount() || !TryProgramLine(row, text))
        return juce::String(row + 1) + ":";
    return juce::String(row + 1) + ": " + text.trimEnd();
}

void Comp_GCode::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    const int gutter = juce::jmin(width, static_cast<int>(gutterWidth));
    g.setColour(bookmarks.Contains(row) ? juce::Colour(255, 0, 0).withAlpha(juce::uint8(51))
                                        : juce::Colour(128, 128, 128).withAlpha(juce::uint8(51)));
    g.fillRect(0, 0, gutter, height);
    // The selection is a translucent layer over the gutter's tint, so a bookmark still shows on a
    // selected row.
    if (selected) {
        g.setColour(juce::Colour(0, 0, 255).withAlpha(juce::uint8(51)));
        g.fillRect(0, 0, width, height);
    }
    if (row < 0 || row >= LineCount())
        return;
    g.setColour(KindColourOf(GCodeTokens::LineNo));
    g.setFont(lineNumberFont);
    g.drawText(juce::String(row + 1) + ":", 0, 0, gutter, height, juce::Justification::centredRight, false);

    // Code starts one digit's width to the right of the gutter, or at the row's edge if there is
    // less room than that.
    float x = static_cast<float>(gutter) + juce::jmin(static_cast<float>(width - gutter), lineNumberDigitWidth);
    const float room = static_cast<float>(width) - x;
    if (room <= 0 || codeCharWidth <= 0)
        return;
    juce::String text;
    if (!TryProgramLine(row, text))
        return;
    // Limits the colouring to what fits, so a very long line costs no more than the visible part:
    // 400 pixels at 10 per character give 40 characters.
    const int charLimit = static_cast<int>(room / codeCharWidth);
    g.setFont(codeFont);
    for (const ListingRules::ColourRun& run :
         ListingRules::ColourLine(text, theSettings.gcodeOptionalBlock != 0, charLimit)) {
        const juce::String piece = run.ellipsis ? juce::String("...") : text.substring(run.begin, run.end);
        const float remaining = static_cast<float>(width) - x;
        if (remaining <= 0)
            break;
        g.setColour(KindColourOf(run.ellipsis ? GCodeTokens::Other : run.kind));
        g.drawText(piece, juce::Rectangle<float>(x, 0, remaining, static_cast<float>(height)),
                   juce::Justification::centredLeft, false);
        // The next piece starts at a position counted in characters, not measured from the drawn
        // text. This holds only while codeFont is monospaced and codeCharWidth was measured with
        // that same font.
        x += juce::jmin(remaining, static_cast<float>(piece.length()) * codeCharWidth);
    }
}

void Comp_GCode::RedrawView()
{
    if (redrawView)
        redrawView();
}

void Comp_GCode::listBoxItemClicked(int, const juce::MouseEvent& event)
{
    if (!event.mods.isRightButtonDown()) {
        RedrawView();
        return;
    }
    ShowMenu(true);
}

// The clicks before this have already selected the row and may have moved the simulated position
// there; this clears the position again but leaves the row selected.
void Comp_GCode::listBoxItemDoubleClicked(int, const juce::MouseEvent&)
{
    AxisVector none;
    none.SetUnset();
    SetSimPosition(none);
    RedrawView();
}

// Hears the panel's own clicks and, as a listener without nested children, those on the list
// itself. Clicks on rows reach listBoxItemClicked instead.
void Comp_GCode::mouseDown(const juce::MouseEvent& event)
{
    if (!event.mods.isRightButtonDown())
        return;
    // Clicks on rows bring their own menu.
    const auto local = event.getEventRelativeTo(&list).getPosition();
    if (list.getRowContainingPosition(local.x, local.y) >= 0 && event.eventComponent != &list && event.eventComponent != this)
        return;
    if (event.eventComponent == &list || event.eventComponent == this)
        ShowMenu(false);
}

void Comp_GCode::ShowMenu(bool rowMenu)
{
    Command* command = theCommand.load();
    if (command == nullptr)
        return;
    juce::PopupMenu menu;
    if (rowMenu) {
        // Brings the commands' states up to date before the enabled and ticked flags are read for
        // the items.
        command->RefreshAll();
        AddMenuItem(*command, 258, menu);
        menu.addSeparator();
        for (int id : {899, 900, 903}) {
            const CommandEntry* entry = command->GetEntry(id);
            const CommandEntry* group = command->GetEntry(881);
            if (entry == nullptr)
                continue;
            // The group's name is put in front, so an entry B in group A reads "A/B"; without the
            // group the entry stands alone.
            const juce::String name = (group != nullptr ? group->displayName + "/" : juce::String()) + entry->displayName;
            menu.addItem(juce::PopupMenu::Item(name).setID(id).setEnabled(entry->enabled.load()).setTicked(entry->ticked.load()));
        }
        menu.addSeparator();
    }
    AddMenuItem(*command, 225, menu);
    AddMenuItem(*command, 226, menu);
    menu.addSeparator();
    AddMenuItem(*command, 3, menu);
    AddMenuItem(*command, 2, menu);
    // The menu returns at once and the choice comes later, when the panel may be gone. Hence the
    // safe pointer, and the command pointer is loaded again in the callback. An id of 0 means the
    // menu was dismissed.
    juce::Component::SafePointer<Comp_GCode> self(this);
    menu.showMenuAsync(juce::PopupMenu::Options(), [self](int id) {
        Command* command = theCommand.load();
        if (id != 0 && self != nullptr && command != nullptr)
            command->Execute(id);
    });
}

void Comp_GCode::selectedRowsChanged(int)
{
    GCode_Loader* loader = ListingLoader();
    if (loader == nullptr)
        return;
    const juce::SparseSet<int> rows = list.getSelectedRows();
    std::vector<int32_t> lines;
    for (int i = 0; i < rows.size() && lines.size() < 1000000; ++i)
        lines.push_back(rows[i] + 1);
    loader->SetSelectedLines(std::move(lines));
    // The loader gets the selection in any case; only the simulated position is held back when
    // ShowLine made the selection.
    if (!selectionMovesSimulation || !loader->IsLoaded())
        return;
    // Held until the end of the method, because the figures and the run source refer into it.
    const ToolpathSnapshot snapshot = loader->Snapshot();
    const ToolpathFigures& figures = snapshot->Figures();
    // The length is the divisor for the slider's value below, so it must be above 0.
    if (figures.loopsCut != 0 || figures.totalLength <= 0)
        return;
    const int first = rows.isEmpty() ? -1 : rows[0];
    const ListingRules::SimTarget target =
        ListingRules::FindSimTarget(SnapshotRuns(*snapshot), first, theProgram.GetLineCount(), figures.totalLength);
    // The preview's points carry the display origin; the simulated position does not.
    AxisVector position = PanelRules::WithoutDisplayOrigin(target.position, theSettings.displayAxisOrigin);
    // The conversion above runs even when no position was found, so its result has to be discarded
    // here.
    if (!target.hasPosition)
        position.SetUnset();
    SetSimPosition(position);
    juce::Slider& slider = sim.slider;
    // The slider holds a fraction of the whole path: 30 of 120 gives 0.25. It is set without a
    // notification so that it doesn't start a simulation move of its own.
    if (target.length >= 0)
        slider.setValue(juce::jlimit(slider.getMinimum(), slider.getMaximum(), target.length / figures.totalLength),
                        juce::dontSendNotification);
}

bool Comp_GCode::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    if ((key.getKeyCode() == juce::KeyPress::upKey || key.getKeyCode() == juce::KeyPress::downKey)
        && !key.getModifiers().isAnyModifierKeyDown()) {
        RedrawView();
        // Returning false lets the list move its selection itself.
        return false;
    }
    const int code = key.getKeyCode();
    const ListingRules::JumpKey jump = code == juce::KeyPress::homeKey ? ListingRules::JumpKey::Home
                                       : code == juce::KeyPress::endKey ? ListingRules::JumpKey::End
                                                                        : ListingRules::JumpKey::None;
    // Mouse buttons are taken out so that a held button doesn't spoil the comparison; Ctrl
    // together with Shift doesn't count.
    const bool ctrlOnly = key.getModifiers().withoutMouseButtons() == juce::ModifierKeys(juce::ModifierKeys::ctrlModifier);
    const int row = ListingRules::JumpRow(jump, ctrlOnly, isKeyBound && isKeyBound(key), list.getModel()->getNumRows());
    if (row >= 0) {
        SelectLine(row);
        return true;
    }
    if (passKeyToMainWindow)
        passKeyToMainWindow(key);
    // Other keys are reported as used even when nobody takes them, which keeps the list's own key
    // handling from running.
    return true;
}

// The first row of a multiple selection, counted from 0, or -1 when nothing is selected.
int Comp_GCode::GetSelectedLine() const
{
    const juce::SparseSet<int> rows = list.getSelectedRows();
    return rows.isEmpty() ? -1 : rows[0];
}

void Comp_GCode::SelectCentred(int line)
{
    if (line < 0 || line >= list.getModel()->getNumRows())
        return;
    list.selectRow(line, true, true);
    const int visibleRows = rowHeight > 0 ? list.getViewport()->getViewHeight() / rowHeight : 0;
    list.scrollToEnsureRowIsOnscreen(juce::jmin(line + visibleRows / 2, list.getModel()->getNumRows() - 1));
    list.scrollToEnsureRowIsOnscreen(line);
}

void Comp_GCode::SelectLine(int line)
{
    selectionMovesSimulation = true;
    SelectCentred(line);
}

void Comp_GCode::ShowLine(int line)
{
    // The list reports the new selection during the call, so the flag needs to be off only around
    // it. Left on, a line shown by the running simulation would set the position and the slider
    // again.
    selectionMovesSimulation = false;
    SelectCentred(line);
    selectionMovesSimulation = true;
}

void Comp_GCode::FindNextComment()
{
    if (!IsLoaded())
        return;
    const int selected = GetSelectedLine();
    // Starts below the selected row, so repeated calls walk down the program: with row 7 selected
    // the search begins at row 8.
    const int found = ListingRules::FindNextComment(selected < 0 ? 0 : selected + 1, LineCount(), Lines());
    if (found > 0)
        SelectLine(found);
}

// Like the three searches after it, this answers -1 until the preview is finished, even though the
// rows may already be listed.
int Comp_GCode::FindToolBlockStart(int line) const
{
    return IsLoaded() ? ListingRules::FindToolBlockStart(line, LineCount(), Lines()) : -1;
}

int Comp_GCode::FindNextToolChange(int line) const
{
    return IsLoaded() ? ListingRules::FindNextToolChange(line, LineCount(), Lines()) : -1;
}

int Comp_GCode::FindSpindleBlockStart(int line) const
{
    return IsLoaded() ? ListingRules::FindSpindleBlockStart(line, LineCount(), Lines()) : -1;
}

int Comp_GCode::FindNextSpindleChange(int line) const
{
    return IsLoaded() ? ListingRules::FindNextSpindleChange(line, LineCount(), Lines()) : -1;
}

void Comp_GCode::ToggleBookmarks()
{
    const juce::SparseSet<int> rows = list.getSelectedRows();
    for (int i = 0; i < rows.size(); ++i) {
        // Each row is flipped by itself, so a mixed selection swaps its marked and unmarked rows.
        bookmarks.Toggle(rows[i]);
        list.repaintRow(rows[i]);
    }
}

void Comp_GCode::ClearBookmarks()
{
    // The rows are marked for repainting while their numbers are still known; the painting comes
    // later and finds the bookmarks gone.
    for (int line : bookmarks.Sorted())
        list.repaintRow(line);
    bookmarks.Clear();
}

void Comp_GCode::SetBookmarks(int first, int end)
{
    // The end is not included: 3 to 6 flips rows 3, 4 and 5. A negative start counts as 0.
    for (int line = juce::jmax(first, 0); line < end; ++line) {
        bookmarks.Toggle(line);
        list.repaintRow(line);
    }
}
