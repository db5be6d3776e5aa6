#include "commands/files/FileChooser.h"

#include "commands/files/FileKinds.h"
#include "settings/SettingsData.h"

namespace FileChoice {

juce::File StartLocation(const juce::String& initialPath)
{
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
        if (!folder.endsWithChar('/'))
            folder << '/';
        request.initialFile = juce::File(folder + FileKind::DefaultExtension(kind));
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
    const bool wasBusy = window != nullptr && window->IsBusy();
    if (window != nullptr && !wasBusy)
        window->SetBusy(true);
    const juce::URL answer = chooser->Choose(MakeRequest(kind, initialPath, save));
    if (window != nullptr && !wasBusy)
        window->SetBusy(false);
    return ResultToPath(answer, save ? FileKind::DefaultExtension(kind) : juce::String());
}

} // namespace FileChoice
