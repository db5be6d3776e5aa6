// The Help menu's commands: the manuals beside the program and the update
// check from the request to the user's answer.
#include "commands/help/HelpCommands.h"

#include "TlsTestServer.h"
#include "app/hooks/MainFormHooks.h"
#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

using helptest::Reply;
using helptest::TlsTestServer;

namespace {

struct Alert {
    int kind;
    juce::String title, text;
};
std::vector<Alert>& Alerts()
{
    // RecordAlert is a free function without an object to write to, so the list lives in a
    // function static. It outlasts each test, which is why SetUp clears it.
    static std::vector<Alert> shown;
    return shown;
}
// Drops the closed callback, so an alert recorded here is never answered.
void RecordAlert(int kind, const juce::String& title, const juce::String& text, MainFormHooks::AlertClosedFn)
{
    Alerts().push_back({kind, title, text});
}

class FakeDialogs : public UpdateDialogs {
public:
    std::vector<std::pair<int, juce::String>> messages;
    juce::String asked;
    std::function<void(bool)> answer;

    void ShowUpdateMessage(int kind, const juce::String& text) override { messages.emplace_back(kind, text); }
    // Stores the callback instead of calling it, so a test can check the state before the answer
    // and then give either one.
    void AskToOpenDownloadPage(const juce::String& text, std::function<void(bool)> a) override
    {
        asked = text;
        answer = std::move(a);
    }
};

using korvtest::PumpUntil;

class Help : public ::testing::Test {
protected:
    void SetUp() override
    {
        Alerts().clear();
        MainFormHooks::SetShowAlert(&RecordAlert);
    }
    void TearDown() override { MainFormHooks::SetShowAlert(nullptr); }

    // Without a server no request factory is set here, which is enough for the tests that only
    // open manuals. The lambdas hold pointers to the fixture and the server, so both must outlive
    // the HelpCommands built from this setup.
    HelpSetup Setup(TlsTestServer* server = nullptr)
    {
        HelpSetup setup;
        setup.programFolder = program.dir();
        setup.open = [this](const std::string& what, std::string&) {
            opened.push_back(what);
            return true;
        };
        setup.dialogs = &dialogs;
        if (server != nullptr)
            setup.makeRequest = [server] {
                HttpsRequest request;
                request.url = server->Url();
                // The request is told to trust the test server's own certificate, which TLS
                // verification needs in order to accept it.
                request.trustedCertificatesFile = server->CertificateFile();
                request.headers = {{"Pc-Ver", "Korvander Lumo 2018.09.17"}};
                request.timeoutMs = 5000;
                return request;
            };
        setup.downloadUrl = [] { return std::string("https://example.org/software"); };
        return setup;
    }

    // Runs a check against a server answering body (status 200, or status).
    void CheckAgainst(const std::string& reply)
    {
        // The argument is a complete reply, as Reply builds it, or raw text that is not HTTP at
        // all. The server is declared before help so that it is destroyed after it.
        TlsTestServer server({{reply}});
        HelpCommands help(Setup(&server));
        help.CheckForUpdates();
        EXPECT_TRUE(help.IsChecking());
        help.CheckForUpdates(); // a second request while one runs starts nothing
        // The check ends through the message loop, so the loop has to be pumped here. The 20
        // second limit lies well above the request's own 5 second timeout, so even a timed-out
        // request can finish.
        ASSERT_TRUE(PumpUntil([&] { return !help.IsChecking(); }, 20000));
        // Exactly one request proves that the second call was ignored while the first was running.
        EXPECT_EQ(server.Requests().size(), 1u);
    }

    korvtest::TempDir program;
    std::vector<std::string> opened;
    FakeDialogs dialogs;
};

} // namespace

TEST_F(Help, AMissingManualIsAWarningAndOpensNothing)
{
    HelpCommands help(Setup());
    help.ShowUserManual();
    // Creates the Doc folder as well. The first call met a missing path, and this one meets a
    // folder with the manual's name, which must not pass for a file.
    ASSERT_TRUE(program.dir().getChildFile("Doc/Korvander_Lumo_GCode.pdf").createDirectory()); // a folder
    help.ShowGCodeManual();
    ASSERT_EQ(Alerts().size(), 2u);
    for (const Alert& alert : Alerts()) {
        EXPECT_EQ(alert.kind, 2);
        EXPECT_EQ(alert.title, "Warning");
        EXPECT_EQ(alert.text, "Help file does not exist!");
    }
    EXPECT_TRUE(opened.empty());
}

TEST_F(Help, AManualOpensWithTheDesktopViewer)
{
    const juce::File manual = program.dir().getChildFile("Doc/Korvander_Lumo.pdf");
    // Creates an empty file and its missing parent folder; the contents do not matter, only that
    // the file exists.
    ASSERT_TRUE(manual.create());
    HelpCommands help(Setup());
    help.ShowUserManual();
    EXPECT_EQ(opened, (std::vector<std::string>{manual.getFullPathName().toStdString()}));
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(Help, TheSameVersionIsTheLatest)
{
    // The line end after the version must not make it count as different.
    CheckAgainst(Reply(200, "Korvander Lumo 2018.09.17\r\n"));
    EXPECT_EQ(dialogs.messages, (std::vector<std::pair<int, juce::String>>{{3, "You have latest version!"}}));
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST_F(Help, ANewerVersionOpensTheDownloadPageOnlyWhenTheUserAgrees)
{
    CheckAgainst(Reply(200, "Korvander Lumo 2019.01.02"));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.asked, "New version is available!");
    // Calling an empty std::function would throw, so the test stops here if no question was asked.
    ASSERT_TRUE(dialogs.answer);
    EXPECT_TRUE(opened.empty()); // nothing before the answer
    // The HelpCommands object inside CheckAgainst is already destroyed at this point, so the
    // callback has to work without it.
    dialogs.answer(false);
    EXPECT_TRUE(opened.empty());
    dialogs.answer(true);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/software"}));
}

TEST_F(Help, NoValidAnswerIsUnableToCheck)
{
    // Four ways to fail: an error status despite a well-formed body, an empty body, a product name
    // in the wrong case, and a reply that is not HTTP.
    for (const std::string& reply : {Reply(404, "Korvander Lumo 2019.01.02"), Reply(200, ""),
                                     Reply(200, "KORVANDER LUMO 2019.01.02"), std::string("garbage\r\n\r\n")}) {
        // The fixture is shared by all four rounds, so old messages must go or the comparison
        // would see them too.
        dialogs.messages.clear();
        CheckAgainst(reply);
        EXPECT_EQ(dialogs.messages, (std::vector<std::pair<int, juce::String>>{{2, "Unable to check for updates!"}}))
            << reply;
    }
    EXPECT_TRUE(opened.empty());
}

TEST_F(Help, AnAnswerAfterTheCommandsAreGoneIsDropped)
{
    TlsTestServer server({{Reply(200, "Korvander Lumo 2019.01.02")}});
    {
        // The inner scope destroys help right after the check starts, usually before the reply is
        // in, while the server lives on to answer.
        HelpCommands help(Setup(&server));
        help.CheckForUpdates();
    }
    // The check was asked to stop; whatever it posts finds nobody.
    for (int i = 0; i < 100; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    // The loop above pumps for about half a second, which gives a late result time to arrive and
    // show up here.
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST_F(Help, TheAlertDialogsAskThroughTheMainFormsAlert)
{
    AlertUpdateDialogs().ShowUpdateMessage(3, "You have latest version!");
    // Starts as true so that the final check for false proves that the callback really set it.
    bool answered = false, agreed = true;
    AlertUpdateDialogs().AskToOpenDownloadPage("New version is available!", [&](bool open) {
        answered = true;
        agreed = open;
    });
    ASSERT_EQ(Alerts().size(), 2u);
    EXPECT_EQ(Alerts()[0].text, "You have latest version!");
    // Only the start is compared, as the alert may add more text to the question.
    EXPECT_TRUE(Alerts()[1].text.startsWith("New version is available!"));
    EXPECT_FALSE(answered); // waits for the alert's answer

    MainFormHooks::SetShowAlert(nullptr); // no main form: nobody to ask, so no
    AlertUpdateDialogs().AskToOpenDownloadPage("New version is available!", [&](bool open) {
        answered = true;
        agreed = open;
    });
    // The callback has already run when the call returns, so no message loop is needed.
    EXPECT_TRUE(answered);
    EXPECT_FALSE(agreed);
}
