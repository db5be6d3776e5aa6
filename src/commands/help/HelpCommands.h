#pragma once
// The Help menu's ways out of the program: the user manual and the G-code
// manual (PDF files in "Doc/" beside the program, opened with the desktop's
// viewer) and the update check, which asks the maker's server over HTTPS on
// a worker thread and tells the user the answer; the download page opens
// only after the user agreed to it.
//
// The shell owns one HelpCommands and calls it from its CommandOperations
// (ShowUserManual, ShowGCodeManual, CheckForUpdates); message thread only.
#include "commands/help/HttpsPost.h"
#include "commands/help/UpdateCheck.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <string>

// How the answers reach the user: the main form implements this.
class UpdateDialogs {
public:
    virtual ~UpdateDialogs() = default;
    // kind 2 warning, 3 information.
    virtual void ShowUpdateMessage(int kind, const juce::String& text) = 0;
    // Tells text and asks whether to open the download page; answer(true)
    // only when the user agreed. answer may be called later, once.
    virtual void AskToOpenDownloadPage(const juce::String& text, std::function<void(bool open)> answer) = 0;
};

// The dialogs through the main form's alert hook: the question is an alert
// whose "OK" opens the page and whose other ways of closing do not.
UpdateDialogs& AlertUpdateDialogs();

struct HelpSetup {
    juce::File programFolder;      // holds "Doc/"; default: the running executable's folder
    // Opens a file or an address; default: Platform::OpenWithDesktop.
    std::function<bool(const std::string& pathOrUrl, std::string& error)> open;
    UpdateDialogs* dialogs = nullptr; // default: AlertUpdateDialogs()
    // The request of a check; default: from the settings and the settings
    // file's keys (UpdateCheck.h).
    std::function<HttpsRequest()> makeRequest;
    // The download page; default: the settings file's key or its default.
    std::function<std::string()> downloadUrl;
};

class HelpCommands {
public:
    explicit HelpCommands(HelpSetup setup = {});
    // Asks a running check to stop and does not wait for it; its answer is
    // then dropped.
    ~HelpCommands();
    HelpCommands(const HelpCommands&) = delete;
    HelpCommands& operator=(const HelpCommands&) = delete;

    void ShowUserManual();
    void ShowGCodeManual();
    // Starts a check unless one runs; the answer comes on the message thread.
    void CheckForUpdates();
    bool IsChecking() const;

    static constexpr const char* kUserManual = "Doc/Korvander_Lumo.pdf";
    static constexpr const char* kGCodeManual = "Doc/Korvander_Lumo_GCode.pdf";

private:
    struct Check;
    void ShowManual(const char* relativePath);
    void Answered(UpdateVerdict verdict, const juce::String& reason);

    HelpSetup setup;
    std::shared_ptr<Check> running; // the check in progress, null when none
    std::shared_ptr<HelpCommands*> self; // cleared in the destructor: late answers find nobody
};

// The request from the program's settings: the address, the trusted
// certificates and the header lines.
HttpsRequest ProgramUpdateRequest();
std::string ProgramDownloadUrl();
