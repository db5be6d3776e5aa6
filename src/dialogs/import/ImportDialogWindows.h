#pragma once
// The import commands' dialog port in the running program: each options
// dialog in a modal MyDocumentWindow that cannot be resized, centred on the
// screen. The shell installs it (InstallImportDialogs) with its parts.
// Message thread only.
#include "commands/ports/ImportDialogPort.h"

class ImportDialogWindows final : public ImportDialogPort {
public:
    juce::Component* ShowCad(const juce::String& title, const juce::String& path, ImportCADOptions& record,
                             Done done) override;
    juce::Component* ShowGerber(const juce::String& title, const juce::String& path, ImportGerberOptions& record,
                                Done done) override;
    juce::Component* ShowNCDrill(const juce::String& title, const juce::String& path, ImportNCDrillOptions& record,
                                 Done done) override;
};

// The program's ImportDialogWindows made the installed port.
void InstallImportDialogs();
