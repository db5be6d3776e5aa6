#pragma once
// The command layer's PreviewPort over the preview loader; the shell
// installs one with Command::SetPorts. Every call is made on the message
// thread and none of them waits for the preview thread.
#include "commands/ports/CommandPorts.h"
#include "view3d/loader/GCodeLoader.h"

class PreviewPortAdapter : public PreviewPort {
public:
    explicit PreviewPortAdapter(GCode_Loader& previewLoader) : loader(previewLoader) {}

    bool IsLoaded() override { return loader.IsLoaded(); }
    bool IsLoading() override { return loader.IsBusy(); }
    void ClearPreview() override { loader.ClearPreview(); }
    void StartLoading() override { loader.StartLoading(); }
    void Reload() override { loader.Reload(); }
    void RequestAbort() override { loader.RequestAbort(); }
    int GetLoopsCut() override { return loader.Snapshot()->Figures().loopsCut; }
    double GetTotalLength() override { return loader.Snapshot()->Figures().totalLength; }

    juce::String StartRefusal() override { return loader.StartRefusal(); }
    bool GetExtents(PreviewExtents& out) override;

protected:
    GCode_Loader& loader;
};
