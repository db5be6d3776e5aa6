/*
 * Turns a file kind and a start path into a chooser request, runs it and hands back a plain path.
 * Choose drives the rest: MakeRequest sets filter, title and initial file with the help of
 * StartLocation and, for saving, ProposedName; ResultToPath then converts the answer. The settings
 * are read at each call, so a change shows in the next chooser.
 */
#include "commands/files/FileChooser.h"

#include "commands/files/FileKinds.h"
#include "hooks/MainFormHooks.h"
#include "settings/SettingsData.h"

namespace FileChoice {

juce::File StartLocation(const juce::String& initialPath)
{
    // The absolute-path test comes first because juce::File expects a full path; a relative one
    // falls through to the next choice.
    if (initialPath.isNotEmpty() && juce::File::isAbsolutePath(initialPath) && juce::File(initialPath).exists())
        return juce::File(initialPath);
    const juce::String lastOpen = GetSettingText(theSettings.fileLastOpen);
    if (lastOpen.isNotEmpty() && juce::File::isAbsolutePath(lastOpen)) {
        const juce::File folder = juce::File(lastOpen).getParentDirectory();
        if (folder.isDirectory())
            return folder;
    }
    return juce::File::getCurrentWorkingDirectory();
}

juce::String ProposedName(int kind, const juce::File& folder, const juce::String& programPath)
{
    const juce::String extension = FileKind::DefaultExtension(kind);
    if (kind == FileKind::Settings || extension.isEmpty() || !juce::File::isAbsolutePath(programPath))
        return {};
    const juce::File program(programPath);
    const juce::String stem = program.getFileNameWithoutExtension();
    // A program without a name of its own (".nc") proposes no hidden file.
    if (stem.isEmpty() || stem.startsWithChar('.'))
        return {};
    // With /a/part.nc open, saving G-code into /a would give part.nc itself, so nothing is
    // proposed; into /b, part.nc is proposed.
    const juce::String name = stem + extension;
    // Never the program's own file: an export would replace what it came from.
    return folder.getChildFile(name) == program ? juce::String() : name;
}

FileChooserPort::Request MakeRequest(int kind, const juce::String& initialPath, bool save)
{
    FileChooserPort::Request request;
    request.save = save;
    request.native = theSettings.displayDialogNative == 1;
    request.filterText = request.native ? FileKind::FilterText(kind) : juce::String("*");
    request.title = juce::translate(save ? "Save" : "Open");
    const juce::File start = StartLocation(initialPath);
    if (save) {
        juce::String folder = start.getFullPathName();
        // The root folder already ends in '/'. With no proposed name the path is just the folder.
        if (!folder.endsWithChar('/'))
            folder << '/';
        request.initialFile = juce::File(folder + ProposedName(kind, start, theSourceFilePath.Get()));
    } else {
        request.initialFile = start;
    }
    return request;
}

juce::String ResultToPath(const juce::URL& result, const juce::String& defaultExtension)
{
    if (result.isEmpty() || !result.isLocalFile())
        return {};
    const juce::String path = result.getLocalFile().getFullPathName();
    if (path.isEmpty())
        return {};
    const juce::String withExtension = FileKind::WithDefaultExtension(path, defaultExtension);
    return juce::File(withExtension).getFullPathName();
}

juce::String Choose(FileChooserPort* chooser, MainWindowPort* window, int kind, const juce::String& initialPath,
                    bool save)
{
    if (chooser == nullptr)
        return {};
    // Remembered so that a window already busy on entry stays busy: the flag is cleared only by
    // the call that set it.
    const bool wasBusy = window != nullptr && window->IsBusy();
    if (window != nullptr && !wasBusy)
        window->SetBusy(true);
    const juce::URL answer = chooser->Choose(MakeRequest(kind, initialPath, save));
    if (window != nullptr && !wasBusy)
        window->SetBusy(false);
    // Opening passes no extension, so the name of an existing file is not altered.
    return ResultToPath(answer, save ? FileKind::DefaultExtension(kind) : juce::String());
}

} // namespace FileChoice
