// ui-snapshot [--profile DIR] [--program FILE] [--size WxH] [--show NAME] OUT.png
// ui-snapshot [--profile DIR] [--program FILE] [--size WxH] [--show NAME] --check-buttons
// ui-snapshot --list
//
// Draws a window, dialog, panel or page of the program into a PNG file. The
// names and what they draw are listed in pages.txt (--list prints them).
// --check-buttons shows the page as for drawing and, instead of drawing it,
// prints one line for every showing, enabled button that a click at its
// centre does not reach (the window's hit test finds another component
// there): "covered<TAB>button<TAB>x,y<TAB>found"; exit code 4 when there is
// any.
// The profile's settings are read, every default without --profile. The
// pages are drawn over a copy of the profile in a private temporary folder
// (an empty one without --profile), removed at the end: whatever a window
// writes when it goes (its settings, the parameters) never reaches the
// profile given. --program loads a G-code file as the loaded program, which some
// windows show. Needs an X display: tools/ui-snapshot starts Xvfb when there
// is none. Exit codes: 0 written, 1 failed, 2 bad arguments, 3 no display.
#include "SnapshotRegistry.h"

#include "kit/look/MyLookAndFeel.h"
#include "kit/look/rules/ColorTables.h"
#include "kit/snapshot/HitTest.h"
#include "kit/snapshot/StandIn.h"
#include "common/ToolArguments.h"
#include "interpreter/LineList.h"
#include "interpreter/run/HeadlessRun.h"
#include "settings/SettingsData.h"

#include <cstdlib>
#include <iostream>
#include <vector>

namespace {

constexpr const char* kTool = "ui-snapshot";
constexpr const char* kUsage =
    "usage: ui-snapshot [--profile DIR] [--program FILE] [--size WxH] [--show NAME] OUT.png\n"
    "       ui-snapshot [--profile DIR] [--program FILE] [--size WxH] [--show NAME] --check-buttons\n"
    "       ui-snapshot --list\n";
constexpr int kCoveredButtons = 4;
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;
constexpr int kMaxSide = 8192;

struct Options {
    juce::File profile;
    juce::File program;
    int width = 0;
    int height = 0;
    juce::String name = "widgets";
    juce::File output;
    bool list = false;
    bool checkButtons = false;
};

// "WxH" with both from 1 to kMaxSide.
bool ReadSize(const juce::String& text, int& width, int& height)
{
    const juce::String w = text.upToFirstOccurrenceOf("x", false, true);
    const juce::String h = text.fromFirstOccurrenceOf("x", false, true);
    if (!ToolArguments::ReadCount(w, width) || !ToolArguments::ReadCount(h, height))
        return false;
    return width <= kMaxSide && height <= kMaxSide;
}

// -1 to go on, else the exit code.
int ReadArguments(int argc, char** argv, Options& options)
{
    juce::String outputPath;
    for (int i = 1; i < argc; ++i) {
        const juce::String arg = juce::String::fromUTF8(argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == "--list") {
            options.list = true;
        } else if (arg == "--check-buttons") {
            options.checkButtons = true;
        } else if (arg == "--profile") {
            if (const char* problem = ToolArguments::ReadProfile(argc, argv, i, options.profile))
                return ToolArguments::Usage(kTool, kUsage, problem);
        } else if (arg == "--program") {
            if (!hasValue)
                return ToolArguments::Usage(kTool, kUsage, "--program needs a file");
            options.program = ToolArguments::ArgumentFile(juce::String::fromUTF8(argv[++i]));
            if (!options.program.existsAsFile())
                return ToolArguments::Usage(kTool, kUsage, "the program file does not exist");
        } else if (arg == "--size") {
            if (!hasValue || !ReadSize(juce::String::fromUTF8(argv[++i]), options.width, options.height))
                return ToolArguments::Usage(kTool, kUsage, "--size takes WxH, each from 1 to 8192");
        } else if (arg == "--show") {
            if (!hasValue)
                return ToolArguments::Usage(kTool, kUsage, "--show needs a name (--list prints them)");
            options.name = juce::String::fromUTF8(argv[++i]);
        } else if (const int code = ToolArguments::ReadCommonArgument(arg, outputPath, kTool, kUsage); code >= 0) {
            return code;
        }
    }
    if (options.list)
        return -1;
    if (outputPath.isEmpty() && !options.checkButtons)
        return ToolArguments::Usage(kTool, kUsage, "no output file");
    if (UiSnapshot::FindPage(options.name) == nullptr)
        return ToolArguments::Usage(kTool, kUsage, ("unknown name \"" + options.name + "\" (--list prints them)").toRawUTF8());
    if (outputPath.isNotEmpty())
        options.output = ToolArguments::ArgumentFile(outputPath);
    return -1;
}

void PrintList()
{
    for (int i = 0; i < UiSnapshot::kPageCount; ++i)
        std::cout << UiSnapshot::kPages[i].name << "\t" << UiSnapshot::kPages[i].description << "\n";
}

// A private copy of a profile, under the profile's own name, in a folder
// only this user can enter; removed with the object.
class PrivateProfile {
public:
    PrivateProfile() = default;
    PrivateProfile(const PrivateProfile&) = delete;
    PrivateProfile& operator=(const PrivateProfile&) = delete;
    ~PrivateProfile()
    {
        if (root != juce::File())
            root.deleteRecursively();
    }

    // The copy of profile (an empty "Default" without one); empty text, or
    // what went wrong.
    juce::String Make(const juce::File& profile)
    {
        std::string pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                  .getChildFile("ui-snapshot-XXXXXX")
                                  .getFullPathName()
                                  .toStdString();
        if (::mkdtemp(pattern.data()) == nullptr)
            return "cannot make a private folder for the profile's copy";
        root = juce::File(pattern);
        copy = root.getChildFile(profile != juce::File() ? profile.getFileName() : juce::String("Default"));
        const bool made = profile != juce::File() ? profile.copyDirectoryTo(copy) : copy.createDirectory().wasOk();
        if (!made || !copy.isDirectory())
            return "cannot copy the profile " + profile.getFullPathName() + " into " + root.getFullPathName();
        return {};
    }

    const juce::File& Folder() const { return copy; }

private:
    juce::File root;
    juce::File copy;
};

// The profile's settings (defaults without one) from its private copy, the
// copy as the program's profile, and the program.
juce::String PrepareProfileAndProgram(Options& options, PrivateProfile& privateProfile)
{
    InstallColourPaletteHook();
    if (const juce::String problem = privateProfile.Make(options.profile); problem.isNotEmpty())
        return problem;
    const bool given = options.profile != juce::File();
    options.profile = privateProfile.Folder();
    const juce::String problem = Interpreter::LoadRunSettings(given ? options.profile : juce::File());
    if (problem.isNotEmpty())
        return problem;
    SetSettingText(theSettings.profilesFolder, options.profile.getParentDirectory().getFullPathName()
                                                   + juce::File::getSeparatorString());
    SetSettingText(theSettings.profileName, options.profile.getFileName());
    if (options.program != juce::File())
        return Interpreter::LoadProgramText(options.program, theProgram);
    return {};
}

// Runs the message loop until what is posted now, and what that posts, is delivered.
void LetTheMessageLoopSettle()
{
    for (int round = 0; round < 3; ++round) {
        bool delivered = false;
        juce::MessageManager::callAsync([&delivered] { delivered = true; });
        const auto deadline = juce::Time::getMillisecondCounter() + 5000;
        while (!delivered && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
}

// What OpenGL drew is not in a component snapshot: such components hand
// over their own picture, drawn here over their area.
void DrawTheOtherPictures(juce::Component& page, juce::Image& image)
{
    std::vector<juce::Component*> pending{&page};
    juce::Graphics g(image);
    while (!pending.empty()) {
        juce::Component* c = pending.back();
        pending.pop_back();
        if (auto* elsewhere = dynamic_cast<UiSnapshot::DrawnElsewhere*>(c); elsewhere != nullptr && c->isShowing()) {
            const juce::Image picture = elsewhere->TakePicture();
            if (picture.isValid())
                g.drawImage(picture, page.getLocalArea(c, c->getLocalBounds()).toFloat());
        }
        for (juce::Component* child : c->getChildren())
            pending.push_back(child);
    }
}

// The page built and put on the desktop at the asked size (its own size
// without one), the message loop settled; null when it could not be built.
std::unique_ptr<juce::Component> ShowPage(const UiSnapshot::PageEntry& page, const Options& options)
{
    UiSnapshot::Context context;
    context.profileFolder = options.profile;
    context.programFile = options.program;
    context.width = options.width;
    context.height = options.height;
    std::unique_ptr<juce::Component> component = page.factory(context);
    if (component == nullptr)
        return nullptr;

    int width = options.width, height = options.height;
    if (width == 0) {
        width = component->getWidth() > 0 ? component->getWidth() : kDefaultWidth;
        height = component->getHeight() > 0 ? component->getHeight() : kDefaultHeight;
    }
    component->setBounds(0, 0, width, height);
    if (!component->isOnDesktop())
        component->addToDesktop(0);
    component->setVisible(true);
    LetTheMessageLoopSettle();
    return component;
}

void TakeAway(std::unique_ptr<juce::Component>& component)
{
    component->removeFromDesktop();
    component.reset();
    LetTheMessageLoopSettle();
}

juce::String DrawToFile(const UiSnapshot::PageEntry& page, const Options& options)
{
    std::unique_ptr<juce::Component> component = ShowPage(page, options);
    if (component == nullptr)
        return "the page could not be built";
    juce::Image image = component->createComponentSnapshot(component->getLocalBounds(), true, 1.0f);
    DrawTheOtherPictures(*component, image);
    TakeAway(component);

    options.output.deleteFile();
    juce::FileOutputStream out(options.output);
    juce::PNGImageFormat png;
    if (!out.openedOk() || !png.writeImageToStream(image, out))
        return "cannot write " + options.output.getFullPathName();
    out.flush();
    return out.getStatus().wasOk() ? juce::String() : "cannot write " + options.output.getFullPathName();
}

// Prints the page's covered buttons; how many there are, -1 when the page
// could not be built.
int CheckButtons(const UiSnapshot::PageEntry& page, const Options& options)
{
    std::unique_ptr<juce::Component> component = ShowPage(page, options);
    if (component == nullptr)
        return -1;
    // Windows the page opened besides itself (a dialog over a window) count too.
    std::vector<UiSnapshot::CoveredButton> covered;
    juce::Desktop& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        for (UiSnapshot::CoveredButton& c : UiSnapshot::FindCoveredButtons(*desktop.getComponent(i)))
            covered.push_back(std::move(c));
    for (const UiSnapshot::CoveredButton& c : covered)
        std::cout << "covered\t" << c.name << "\t" << c.centre.x << "," << c.centre.y << "\t" << c.foundName << "\n";
    TakeAway(component);
    return static_cast<int>(covered.size());
}

} // namespace

namespace UiSnapshot {

const PageEntry* FindPage(const juce::String& name)
{
    for (int i = 0; i < kPageCount; ++i)
        if (name == kPages[i].name)
            return &kPages[i];
    return nullptr;
}

} // namespace UiSnapshot

int main(int argc, char** argv)
{
    Options options;
    if (const int code = ReadArguments(argc, argv, options); code >= 0)
        return code;
    if (options.list) {
        PrintList();
        return 0;
    }

    UiSnapshot::InstallStandInApplication();
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    if (!UiSnapshot::HasDisplay()) {
        std::cerr << kTool << ": no X display; run under xvfb-run (tools/ui-snapshot does)\n";
        return 3;
    }
    PrivateProfile privateProfile;
    if (const juce::String problem = PrepareProfileAndProgram(options, privateProfile); problem.isNotEmpty()) {
        std::cerr << kTool << ": " << problem << "\n";
        return 1;
    }

    int result = 0;
    {
        MyLookAndFeel lookAndFeel;
        juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
        const UiSnapshot::PageEntry& page = *UiSnapshot::FindPage(options.name);
        if (options.checkButtons) {
            const int covered = CheckButtons(page, options);
            if (covered < 0)
                std::cerr << kTool << ": the page could not be built\n";
            result = covered < 0 ? 1 : covered > 0 ? kCoveredButtons : 0;
        }
        if (result != 1 && options.output != juce::File()) {
            const juce::String problem = DrawToFile(page, options);
            if (problem.isNotEmpty()) {
                std::cerr << kTool << ": " << problem << "\n";
                result = 1;
            }
        }
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    }
    theProgram.Clear();
    return result;
}
