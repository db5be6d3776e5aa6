/*
 * Opens an import dialog inside a modal window and reports its result later through a callback.
 * The three Show methods differ in the dialog type they pass to ShowInWindow, which returns
 * without waiting for the user, so the record must stay alive until the window has closed.
 */
#include "dialogs/import/ImportDialogWindows.h"

#include "dialogs/import/ImportDialogs.h"
#include "kit/windows/MyDocumentWindow.h"

namespace {

template <typename Dialog, typename Record>
juce::Component* ShowInWindow(const juce::String& title, const juce::String& path, Record& record,
                              ImportDialogPort::Done done)
{
    auto* window = new MyDocumentWindow(new Dialog(record), false, false, 0, 0, false);
    window->setName(title);
    // The title names the file being imported, not the program loaded now.
    window->SetShownPath(path);
    window->setVisible(true);
    // The last argument, false, keeps JUCE's modal manager from deleting the window on dismissal.
    // The manager owns the callback, which carries done with it.
    window->enterModalState(true, juce::ModalCallbackFunction::create([done = std::move(done)](int result) {
                                if (done)
                                    done(result);
                            }),
                            false);
    return window;
}

} // namespace

juce::Component* ImportDialogWindows::ShowCad(const juce::String& title, const juce::String& path,
                                              ImportCADOptions& record, Done done)
{
    return ShowInWindow<Form_DlgCAD>(title, path, record, std::move(done));
}

juce::Component* ImportDialogWindows::ShowGerber(const juce::String& title, const juce::String& path,
                                                 ImportGerberOptions& record, Done done)
{
    return ShowInWindow<Form_DlgGerber>(title, path, record, std::move(done));
}

juce::Component* ImportDialogWindows::ShowNCDrill(const juce::String& title, const juce::String& path,
                                                  ImportNCDrillOptions& record, Done done)
{
    return ShowInWindow<Form_DlgNCDrill>(title, path, record, std::move(done));
}

void InstallImportDialogs()
{
    // Static, so the pointer given to SetImportDialogPort stays valid after this returns, and a
    // repeated call passes the same object.
    static ImportDialogWindows windows;
    SetImportDialogPort(&windows);
}
