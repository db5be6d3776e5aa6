#pragma once
// The import options dialogs (DXF and PLT/HPGL, Gerber, NC drill) as the
// import commands open them: the window side shows the dialog over record
// in a modal, not resizable window titled title, naming the file at path
// (the file being imported, not the program loaded now), and calls done
// with the window's result (2 OK, 1 Cancel, 0 its close button) once it has
// closed; it returns that window, or null when it shows none. The shell installs the
// program's (SetImportDialogPort); without one no dialog opens. Message
// thread only.
#include "converters/options/ImportOptions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class ImportDialogPort {
public:
    using Done = std::function<void(int result)>;
    virtual ~ImportDialogPort() = default;
    virtual juce::Component* ShowCad(const juce::String& title, const juce::String& path, ImportCADOptions& record,
                                     Done done) = 0;
    virtual juce::Component* ShowGerber(const juce::String& title, const juce::String& path,
                                        ImportGerberOptions& record, Done done) = 0;
    virtual juce::Component* ShowNCDrill(const juce::String& title, const juce::String& path,
                                         ImportNCDrillOptions& record, Done done) = 0;
};

// The installed port (null: none); defined with the import commands.
void SetImportDialogPort(ImportDialogPort* port);
ImportDialogPort* GetImportDialogPort();
