/*
 * Opens the manuals and asks a server whether the program is up to date. CheckForUpdates sends the
 * request on a detached thread, which judges the answer and posts the verdict to the message
 * thread; there Answered shows a message or offers the download page. The running check is kept in
 * one shared pointer, which blocks a second check and identifies the answer that belongs to it. A
 * weak pointer to self lets a late answer notice that the object has gone.
 */
#include "commands/help/HelpCommands.h"

#include "app/hooks/MainFormHooks.h"
#include "commands/table/CommandEntry.h"
#include "platform/DesktopOpen.h"
#include "settings/MySettings.h"
#include "settings/SettingsData.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <thread>

namespace {

constexpr int kWarning = 2;
constexpr int kInformation = 3;
constexpr int kCheckTimeoutMs = 15000;

// The value is trimmed first, so a setting of blanks counts as unset and gives the fallback, as
// does a missing settings store.
juce::String SettingsFileText(const char* key, const char* fallback)
{
    const MySettings* store = theMySettings;
    const juce::String value = store != nullptr ? store->ReadText(key).trim() : juce::String();
    return value.isNotEmpty() ? value : juce::String(fallback);
}

class AlertDialogs final : public UpdateDialogs {
public:
    void ShowUpdateMessage(int kind, const juce::String& text) override
    {
        MainFormHooks::ShowAlert(kind, {}, text, nullptr);
    }

    void AskToOpenDownloadPage(const juce::String& text, std::function<void(bool)> answer) override
    {
        // Closed is a static function without state of its own, so the answer waits in Pending
        // until the alert closes. There is room for one question at a time.
        Pending() = std::move(answer);
        const juce::String question = text + "\n\n" + TranslateWithDefault("Cmd/Open the download page?");
        if (!MainFormHooks::ShowAlert(kInformation, {}, question, &Closed))
            Closed(0); // nobody to ask: the page stays closed
    }

private:
    // Message thread only, like the alerts.
    static std::function<void(bool)>& Pending()
    {
        static std::function<void(bool)> pending;
        return pending;
    }
    static void Closed(int result)
    {
        // Taken out and cleared before the call, so an answer that asks a new question can store
        // its own without having it wiped afterwards.
        std::function<void(bool)> answer = std::move(Pending());
        Pending() = nullptr;
        // Only result 1 counts as agreement; any other way of closing the alert answers false.
        if (answer)
            answer(result == 1);
    }
};

} // namespace

// Shared by the object and the request's thread, so the flag stays valid for whichever lives
// longer. It is atomic because one thread sets it while another reads it.
struct HelpCommands::Check {
    std::atomic<bool> abort{false};
};

UpdateDialogs& AlertUpdateDialogs()
{
    static AlertDialogs dialogs;
    return dialogs;
}

// Built from the settings at each call, so a changed address or certificate file takes effect at
// the next check.
HttpsRequest ProgramUpdateRequest()
{
    HttpsRequest request;
    request.url = SettingsFileText(kUpdateCheckUrlKey, kDefaultUpdateCheckUrl).toStdString();
    request.trustedCertificatesFile = SettingsFileText(kUpdateTrustedCertificatesKey, "").toStdString();
    request.headers = UpdateRequestHeaders(theSettings);
    request.timeoutMs = kCheckTimeoutMs;
    return request;
}

std::string ProgramDownloadUrl() { return SettingsFileText(kUpdateDownloadUrlKey, kDefaultDownloadUrl).toStdString(); }

HelpCommands::HelpCommands(HelpSetup given) : setup(std::move(given)), self(std::make_shared<HelpCommands*>(this))
{
    // Whatever the caller left empty gets its default here, so the other methods use the setup
    // without testing it. The manuals are then looked for relative to the folder of the running
    // executable.
    if (setup.programFolder == juce::File())
        setup.programFolder = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory();
    if (!setup.open)
        setup.open = &Platform::OpenWithDesktop;
    if (setup.dialogs == nullptr)
        setup.dialogs = &AlertUpdateDialogs();
    if (!setup.makeRequest)
        setup.makeRequest = &ProgramUpdateRequest;
    if (!setup.downloadUrl)
        setup.downloadUrl = &ProgramDownloadUrl;
}

HelpCommands::~HelpCommands()
{
    // The request is told to give up, but its thread is not waited for. Resetting self makes the
    // weak pointer in an already posted answer come up empty, so that answer is dropped.
    if (running != nullptr)
        running->abort = true;
    self.reset();
}

void HelpCommands::ShowUserManual() { ShowManual(kUserManual); }

void HelpCommands::ShowGCodeManual() { ShowManual(kGCodeManual); }

void HelpCommands::ShowManual(const char* relativePath)
{
    const juce::File manual = setup.programFolder.getChildFile(relativePath);
    // A missing manual is shown to the user as an alert, while a failure to open an existing one
    // goes to the log.
    if (!manual.existsAsFile()) {
        MainFormHooks::ShowAlert(kWarning, TranslateWithDefault("Cmd/Warning"),
                                 TranslateWithDefault("Cmd/Help file does not exist!"), nullptr);
        return;
    }
    std::string error;
    if (!setup.open(manual.getFullPathName().toStdString(), error))
        MainFormHooks::PostLog("The manual could not be opened: " + juce::String(error));
}

bool HelpCommands::IsChecking() const { return running != nullptr; }

void HelpCommands::CheckForUpdates()
{
    if (running != nullptr)
        return;
    auto check = std::make_shared<Check>();
    running = check;
    // Made before the thread starts, so the settings are read in the caller's thread and the
    // request's thread works on its own copy.
    const HttpsRequest request = setup.makeRequest();
    const std::weak_ptr<HelpCommands*> owner = self;
    // Not joined: a name lookup cannot be cut short, and the program must
    // never wait for one. The thread holds only its own state.
    std::thread([check, request, owner] {
        const HttpsResponse response = HttpsPost(request, &check->abort);
        const UpdateVerdict verdict = JudgeUpdateAnswer(response.received, response.status, response.body);
        juce::String reason = juce::String(response.error);
        // Replaces the transport error when an answer did arrive but could not be judged: status
        // 404 gives "the server answered with status 404", and status 200 adds that the text was
        // unknown.
        if (response.received && verdict == UpdateVerdict::Unable)
            reason = "the server answered with status " + juce::String(response.status)
                     + (response.status == 200 ? " and an unknown text" : "");
        juce::MessageManager::callAsync([owner, check, verdict, reason] {
            // The answer counts only if the object still exists and this check is still the
            // running one. The mark is cleared before Answered, so a new check can be started
            // while its message is showing.
            const std::shared_ptr<HelpCommands*> commands = owner.lock();
            if (commands == nullptr || (*commands)->running != check)
                return;
            (*commands)->running.reset();
            (*commands)->Answered(verdict, reason);
        });
    }).detach();
}

void HelpCommands::Answered(UpdateVerdict verdict, const juce::String& reason)
{
    const juce::String text = UpdateVerdictText(verdict);
    if (verdict == UpdateVerdict::Unable) {
        MainFormHooks::PostLog("Update check: " + reason);
        setup.dialogs->ShowUpdateMessage(kWarning, text);
        return;
    }
    if (verdict == UpdateVerdict::Latest) {
        setup.dialogs->ShowUpdateMessage(kInformation, text);
        return;
    }
    // The address and the open function are copied into the answer, which therefore does not need
    // this object when the user replies later.
    const std::string page = setup.downloadUrl();
    auto open = setup.open;
    setup.dialogs->AskToOpenDownloadPage(text, [page, open](bool agreed) {
        HttpsUrl parsed;
        std::string error;
        if (!agreed)
            return;
        // An address that does not parse as an HTTPS URL is never passed to the opener; either
        // failure ends up in the log.
        if (!ParseHttpsUrl(page, parsed, error) || !open(page, error))
            MainFormHooks::PostLog("The download page could not be opened: " + juce::String(error));
    });
}
