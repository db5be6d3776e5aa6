// Command::Execute: the slot ranges, the file and program commands, the view
// commands and the program listing. The machine side is in
// CommandDispatchMachine.cpp.
#include "commands/dispatch/Command.h"

#include "hooks/MainFormHooks.h"
#include "commands/table/CommandIds.h"
#include "interpreter/Interp.h"
#include "interpreter/ProgramWrite.h"
#include "settings/SettingsData.h"
#include "settings/Translator.h"

#include <algorithm>
#include <functional>

namespace {

// Ids that do nothing but call the hook (their result is true).
bool OnlyCallsHook(int id)
{
    // Execute asks this only after all the dispatch groups have declined the id, and the answer
    // becomes its result. An id listed here that a group also claims would never reach this
    // switch.
    switch (id) {
    case 5: case 222: case 223: case 224: case 233: case 255: case 1019: case 1131: case 1132: case 1133: case 1203:
        return true;
    default:
        return false;
    }
}

// A quarter turn kept as a float, so that AsViewAngle leaves it unchanged and the settings and the
// view get the same number.
constexpr float kHalfPi = 1.5707963267948966f;

// A camera angle as the view holds it (a float), widened back for the
// settings. Not inlined: with the two angles converted side by side, GCC 12
// at -O2 stored the unrounded doubles here (seen in the object code).
[[gnu::noinline]] double AsViewAngle(double radians)
{
    // The round trip through float drops the digits a float cannot hold: 0.1 comes back as
    // 0.10000000149011612. The stored setting then equals the angle given to the camera.
    return static_cast<double>(static_cast<float>(radians));
}

// A text chunk of the program is 256 KB: the clipboard takes at most 96 MB.
constexpr int kClipboardChunkLimit = 384;

} // namespace

// Offers the id to each group in turn. The first one that returns true ends the chain and has set
// result, so where two groups claim the same id the earlier one wins.
bool Command::Execute(int id, const CommandValue* value, int flags)
{
    bool result = false;
    const bool dispatched = DispatchRange(id, result) || DispatchFileAndProgram(id, result) || DispatchView(id, result)
                            || DispatchListing(id, result) || DispatchMachine(id, value, flags, result)
                            || DispatchMachineScripts(id, value, result) || DispatchCameraAndController(id, result)
                            || DispatchJog(id, value, flags, result);
    // Result is still false here, since a group that declines leaves or sets it so. Id 5 becomes
    // true although nothing ran; an id such as 1205 stays false.
    if (!dispatched)
        result = OnlyCallsHook(id);
    // Only a log entry: the hook below is still called with an id outside the table.
    if (!CommandId::IsValid(id))
        MainFormHooks::PostLog("Command " + juce::String(id) + " does not exist");
    // The pointer is loaded once and the copy is both tested and called. Loading it twice would
    // let a SetHook(nullptr) from another thread slip in between and lead to a call through null.
    if (const CommandHookFn function = hook.load())
        function(id);
    return result;
}

// Handles the ids that stand for numbered slots. It runs before the groups with fixed ids and,
// unlike them, leaves result untouched when it declines.
bool Command::DispatchRange(int id, bool& result)
{
    CommandOperations* operations = ports.operations;
    auto slot = [&](const CommandId::Range& range, auto&& run) {
        if (!range.Contains(id))
            return false;
        // An id in the range is claimed even without operations: nothing runs, but the result is
        // true and no later group sees the id.
        if (operations != nullptr)
            run(id - range.first);
        result = true;
        return true;
    };
    // n counts from 0 within its range. Tools are numbered from 1, so the first id of kToolChange
    // asks for tool 1, while the first recent file is slot 0.
    return slot(CommandId::kRecentFiles, [&](int n) { operations->OpenRecentFile(n); })
           || slot(CommandId::kLanguages, [&](int n) { operations->SelectLanguage(n); })
           || slot(CommandId::kToolChange, [&](int n) { operations->ChangeTool(n + 1); })
           || slot(CommandId::kToolSelect, [&](int n) { operations->SelectTool(n + 1); })
           || slot(CommandId::kUserDefined, [&](int n) { operations->RunUserDefined(n); });
}

void Command::AutoReload()
{
    if (ports.preview != nullptr && theSettings.displayAutoReload1 != 0)
        ports.preview->Reload();
}

// The preview thread copies the transformation when a run starts: it is
// changed only while the program-write scope holds that thread off. The scope
// withdraws a shown preview, so a shown one is previewed again afterwards.
void Command::ChangeTransformation(const std::function<void()>& change)
{
    // This must be read before the scope opens: the scope withdraws the preview, so asking
    // afterwards would miss that one was shown. A preview still loading counts as shown.
    const bool previewShown = ports.preview != nullptr && (ports.preview->IsLoaded() || ports.preview->IsLoading());
    {
        // The inner block ends the scope before the preview is started again; otherwise the new
        // run would be started while its thread is still held off.
        ProgramWriteScope write(ProgramWriteScope::Then::Nothing);
        // When the scope is refused the change is not made, and the return also skips the restart
        // of the preview below.
        if (!write.Granted()) {
            MainFormHooks::PostLog("The transformation was not changed: " + write.Refusal());
            return;
        }
        change();
    }
    if (previewShown) {
        ports.preview->ClearPreview();
        ports.preview->StartLoading();
    }
}

bool Command::DispatchFileAndProgram(int id, bool& result)
{
    CommandOperations* operations = ports.operations;
    MainWindowPort* window = ports.window;
    // Set in advance, so a case that finds its port null or the machine running still reports
    // true. Only the default branch takes it back and passes the id on.
    result = true;
    switch (id) {
    case 2: WithOperations([&](CommandOperations& o) { o.CloseProgram(); }); return true;
    case 3: WithOperations([&](CommandOperations& o) { o.OpenFile(); }); return true;
    case 4: WithOperations([&](CommandOperations& o) { o.OpenLastFile(); }); return true;
    case 106: case 107: case 108: case 109: case 110: case 111:
        WithOperations([&](CommandOperations& o) { o.Import(id); });
        return true;
    case 112: case 113: case 114: case 115:
        WithOperations([&](CommandOperations& o) { o.Export(id); });
        return true;
    case 116:
        // Execute does not look at the enabled state, so the cases that must not act while the
        // machine runs ask for themselves.
        if (!IsMachineRunning() && window != nullptr)
            window->ShowSettings();
        return true;
    case 117:
        if (!IsMachineRunning() && operations != nullptr) {
            // The file dialog starts in the folder of the running executable. An empty path
            // imports nothing and only refreshes the command states.
            const juce::String path = operations->ChooseFile(
                1001, juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory(), false);
            if (path.isNotEmpty())
                operations->ImportSettings(path, 0);
            else
                RefreshAll();
        }
        return true;
    case 118: WithOperations([&](CommandOperations& o) { o.ExportSettings(); }); return true;
    case 119: WithOperations([&](CommandOperations& o) { o.BackupProfile(); }); return true;
    case 153:
        // A failed write is only logged, so the command's result stays true. Without a translator
        // nothing happens.
        if (const Translator* translator = theTranslator)
            if (!translator->WriteLanguageFile())
                MainFormHooks::PostLog("The language file could not be written");
        return true;
    case 154:
        if (window != nullptr)
            window->RequestQuit();
        return true;
    case 187:
        // Only a finished preview is started again; one that is still loading goes on undisturbed.
        // The refresh below runs in either case.
        if (!IsMachineRunning() && ports.preview != nullptr && ports.preview->IsLoaded()) {
            ports.preview->ClearPreview();
            ports.preview->StartLoading();
        }
        RefreshAll();
        return true;
    case 188:
        if (!IsMachineRunning() && window != nullptr)
            window->ShowEditor();
        return true;
    case 213: case 214: case 215: case 216: case 217: case 218: case 221:
        // Ids 213 to 218 open pages 0 to 5. Page 6 has the separate id 221, because 219 and 220
        // are the undo and reset of the transformation; page 7 is id 880.
        if (!IsMachineRunning() && window != nullptr)
            window->ShowProgramDialog(id == 221 ? 6 : id - 213);
        return true;
    case 219:
        if (!IsMachineRunning())
            ChangeTransformation([] { theInterp.transformation.Undo(); });
        return true;
    case 220:
        if (!IsMachineRunning())
            ChangeTransformation([] { theInterp.transformation.Reset(); });
        return true;
    case 225:
        if (window != nullptr)
            window->CopyTextToClipboard(theProgram.GetProgramText(kClipboardChunkLimit));
        return true;
    case 226: WithOperations([&](CommandOperations& o) { o.PasteProgram(); }); return true;
    case 880:
        if (window != nullptr)
            window->ShowProgramDialog(7);
        return true;
    default:
        result = false;
        return false;
    }
}

bool Command::DispatchView(int id, bool& result)
{
    ViewPort* view = ports.view;
    // Writes the settings before it looks for a view, so the chosen angles are kept even when no
    // view is installed.
    auto setAngles = [&](double x, double y) {
        theSettings.displayCameraAngleX = AsViewAngle(x);
        theSettings.displayCameraAngleY = AsViewAngle(y);
        theSettings.displayCameraAngleZ = 0.0;
        if (view == nullptr)
            return;
        // The current camera is fetched and only its angles are replaced, so the field of view and
        // whatever else it holds carry over.
        ViewPort::Camera camera = view->GetCamera();
        camera.angleX = static_cast<float>(x);
        camera.angleY = static_cast<float>(y);
        camera.angleZ = 0.0f;
        view->SetCamera(camera);
        view->Redraw();
    };
    // Unlike setAngles this needs the view, because the new value is worked out from the camera's
    // present one. Without a view the setting stays as it was.
    auto zoom = [&](bool in) {
        if (view == nullptr)
            return;
        ViewPort::Camera camera = view->GetCamera();
        // A smaller field of view makes the picture larger. From 46, zooming in gives 40, and
        // zooming out again multiplies by the same factor and returns to about 46.
        camera.fieldOfView = in ? camera.fieldOfView / 1.15f : camera.fieldOfView * 1.15f;
        theSettings.displayCameraFieldOfView = static_cast<double>(camera.fieldOfView);
        view->SetCamera(camera);
        view->Redraw();
    };
    result = true;
    switch (id) {
    case 157: setAngles(0.0, 0.0); return true;
    case 158: setAngles(-kHalfPi, -kHalfPi); return true;
    case 159: setAngles(-kHalfPi, 0.0); return true;
    case 160: setAngles(theSettings.displayCameraPerspectiveX, theSettings.displayCameraPerspectiveY); return true;
    case 161: zoom(true); return true;
    case 162: zoom(false); return true;
    case 163: WithOperations([&](CommandOperations& o) { o.ZoomView(); }); return true;
    case 164: WithOperations([&](CommandOperations& o) { o.ZoomPart(); }); return true;
    case 165: WithOperations([&](CommandOperations& o) { o.ToggleFollowPosition(); }); return true;
    case 166: WithOperations([&](CommandOperations& o) { o.CenterZero(); }); return true;
    case 184: WithOperations([&](CommandOperations& o) { o.ResetWindows(); }); return true;
    case 1013:
        if (ports.window != nullptr)
            ports.window->ShowCamera();
        return true;
    default:
        break;
    }
    // Id 180 is not a show setting and is passed on. These 15 ids must match the switch in
    // ToggleShowSetting, which does nothing for an id it does not list.
    if ((id >= 168 && id <= 179) || (id >= 181 && id <= 183)) {
        ToggleShowSetting(id);
        return true;
    }
    result = false;
    return false;
}

void Command::ToggleShowSetting(int id)
{
    SettingsData& s = theSettings;
    // The switch only picks which setting is meant, so the flip, the redraw and the tick below are
    // written once for all of them.
    int32_t* setting = nullptr;
    switch (id) {
    case 168: setting = &s.displayGrid; break;
    case 169: setting = &s.displayAxesLines; break;
    case 170: setting = &s.displayAxesCenter; break;
    case 171: setting = &s.displayLimits; break;
    case 172: setting = &s.displayExtents; break;
    case 173: setting = &s.displayToolpathHistory; break;
    case 174: setting = &s.displayGauges; break;
    case 175: setting = &s.displayHoover; break;
    case 176: setting = &s.displayCompleted; break;
    case 177: setting = &s.displayDepthTest; break;
    case 178: setting = &s.displayMultisample; break;
    case 179: setting = &s.displayObjects; break;
    case 181: setting = &s.displayPanelPos; break;
    case 182: setting = &s.displayPanel3D; break;
    case 183: setting = &s.displayPanelGCode; break;
    // Leaving here keeps the null pointer from being dereferenced below.
    default: return;
    }
    // Negating keeps the size of the value: 3 becomes -3 and then 3 again. INT32_MIN has no
    // positive counterpart in 32 bits, so it is replaced by 1 instead of overflowing.
    if (id == 174) // the sign is the state; 0 (never shown) turns it on
        *setting = *setting == 0 || *setting == INT32_MIN ? 1 : -*setting;
    else
        *setting = *setting == 0 ? 1 : 0;
    const int32_t now = *setting;

    // Turning the history off also resets it, before the redraw below; turning it on resets
    // nothing.
    if (id == 173 && now == 0 && ports.view != nullptr)
        ports.view->ResetToolpathHistory();
    // Up to 179 the setting changes what the 3D view draws, so a redraw is enough. Ids 181 to 183
    // show or hide panels and go to the main window.
    if (id <= 179) {
        if (ports.view != nullptr)
            ports.view->Redraw();
    } else if (MainWindowPort* window = ports.window) {
        if (id == 181)
            window->SetPositionPanelVisible(now != 0);
        else if (id == 182)
            window->Set3DPanelVisible(now != 0);
        else
            window->SetGCodePanelVisible(now != 0);
    }
    // The ids that get this far lie inside the table, so GetEntry is not null. For 174 a negative
    // value means off, so the tick tests the sign and not merely for non-zero.
    GetEntry(id)->ticked = id == 174 ? now > 0 : now != 0;
    RefreshAll();
}

int Command::ListingPage() const
{
    // The caller has already made sure that there is a listing. A height of 600 with rows of 24
    // gives a page of 25; part of a row is not counted, and a row height of 0 gives 0 instead of a
    // division by zero.
    const int rowHeight = ports.listing->GetRowHeight();
    return rowHeight > 0 ? ports.listing->GetVisibleHeight() / rowHeight : 0;
}

bool Command::DispatchListing(int id, bool& result)
{
    if (!(id >= 190 && id <= 212 && id != 200 && id != 204 && id != 210)) {
        result = false;
        return false;
    }
    result = true;
    // Handled before the listing is looked for, because this switch also has to work without one.
    if (id == 199) {
        theSettings.gcodeOptionalBlock = theSettings.gcodeOptionalBlock == 0 ? 1 : 0;
        // The interpreter gets the new choice before the preview is started again, so the new run
        // does not begin with the old one.
        theInterp.setup.optionalBlock = static_cast<uint8_t>(theSettings.gcodeOptionalBlock);
        GetEntry(id)->ticked = theSettings.gcodeOptionalBlock != 0;
        if (ports.preview != nullptr && ports.preview->IsLoaded()) {
            ports.preview->ClearPreview();
            ports.preview->StartLoading();
        }
        return true;
    }
    ListingPort* listing = ports.listing;
    if (listing == nullptr)
        return true;
    const int selected = listing->GetSelectedLine();
    // With no selection, or row 0 selected, movement counts from 1, so one line up asks for 0 and
    // not for a negative line.
    const int from = std::max(selected, 1);
    switch (id) {
    case 190: listing->SelectLine(selected < 0 ? 0 : selected + 1); break;
    case 191: listing->SelectLine(from + ListingPage()); break;
    case 192: listing->SelectLine(from - 1); break;
    case 193: listing->SelectLine(from - ListingPage()); break;
    case 194: case 195: {
        if (ports.preview == nullptr)
            break;
        const double total = ports.preview->GetTotalLength();
        // Written as a negated comparison so that a length that is not a number is turned away
        // along with zero; both would spoil the division below.
        if (ports.preview->GetLoopsCut() > 0 || !(total > 0.0))
            break;
        // The step shrinks as the program grows: a length of 200 gives 0.005. The clamp below
        // stops the slider at its ends.
        const double step = 1.0 / total;
        const double next = listing->GetSliderValue() + (id == 194 ? step : -step);
        listing->SetSliderValue(std::clamp(next, listing->GetSliderMinimum(), listing->GetSliderMaximum()));
        break;
    }
    case 196: listing->FindNextComment(); break;
    case 197: case 198: {
        const int line = id == 197 ? listing->FindNextToolChange(selected) : listing->FindNextSpindleChange(selected);
        // A search result of 0 or less leaves the selection where it is.
        if (line > 0)
            listing->SelectLine(line);
        break;
    }
    case 201: listing->FocusMdi(); break;
    case 202: listing->FocusMdi(); listing->ShowMdiHistory(); break;
    case 203: listing->ClearMdiHistory(); break;
    case 205: case 206: {
        // Both searches rely on the rows being in ascending order. With marks 3, 8 and 12 and row
        // 8 selected, next is 12 and previous is 3; the strict comparisons skip the selected row,
        // and there is no wrap at either end.
        const std::vector<int> marks = listing->GetBookmarks();
        if (id == 205) {
            const auto next = std::find_if(marks.begin(), marks.end(), [&](int row) { return row > selected; });
            if (next != marks.end())
                listing->SelectLine(*next);
        } else {
            const auto previous = std::find_if(marks.rbegin(), marks.rend(), [&](int row) { return row < selected; });
            if (previous != marks.rend())
                listing->SelectLine(*previous);
        }
        break;
    }
    case 207: {
        const std::vector<int> marks = listing->GetBookmarks();
        listing->DeselectAll();
        for (const int row : marks)
            listing->AddRowToSelection(row);
        // Calling front on an empty vector is undefined, so there is no scrolling without
        // bookmarks.
        if (!marks.empty()) {
            // With the first mark at 40 and a page of 24 this asks for row 52 and then for row 40.
            // The mark itself comes last, so that it is the row finally shown.
            listing->ScrollToShowRow(marks.front() + ListingPage() / 2);
            listing->ScrollToShowRow(marks.front());
        }
        break;
    }
    case 208: listing->ToggleBookmarks(); break;
    case 209: listing->ClearBookmarks(); break;
    case 211: case 212: {
        listing->ClearBookmarks();
        const int start = id == 211 ? listing->FindToolBlockStart(selected) : listing->FindSpindleBlockStart(selected);
        int end = id == 211 ? listing->FindNextToolChange(selected) : listing->FindNextSpindleChange(selected);
        // After the last change in the program nothing is found, so the block runs to the end of
        // the listing.
        if (end < 0)
            end = listing->GetRowCount();
        // The start is moved back by one but not below 0: 12 gives 11, and both 1 and a negative
        // search result give 0.
        listing->SetBookmarks(std::max(start - 1, 0), end);
        break;
    }
    default: break;
    }
    return true;
}
