#pragma once
// The main form's handlers of the workers' state messages
// (MainForm_State_CB): each is posted to the message thread in the order the
// workers sent them and handled there (rules: WorkerMessages). The progress
// messages are the main form's own (MainForm::SetProgress). Alerts open
// without waiting, so later messages are handled while one is open.
#include "app/refresh/rules/WorkerMessages.h"

#include <memory>

// The handler's target in the running program.
std::unique_ptr<WorkerMessages::Target> MakeProgramMessageTarget();

// Registers the state handler behind MainFormHooks (the workers' way to
// it); Uninstall removes it.
void InstallWorkerMessageHandlers();
void UninstallWorkerMessageHandlers();

// Runs one state message on the message thread (what the posted message
// does when it arrives).
void HandleWorkerState(int state, const juce::String& text);
