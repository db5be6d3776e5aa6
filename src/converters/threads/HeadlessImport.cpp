#include "converters/threads/HeadlessImport.h"

#include "hooks/MainFormHooks.h"
#include "converters/csv/CSV2GCodeThread.h"
#include "converters/drill/NCDrill.h"
#include "converters/dxf/Dxf2GCodeThread.h"
#include "converters/gerber/Gerber2GCode.h"
#include "converters/hpgl/HPGL2GCode.h"
#include "converters/options/ImportOptions.h"
#include "interpreter/LineList.h"
#include "interpreter/run/HeadlessRun.h"
#include "settings/SettingsData.h"

#include <memory>
#include <mutex>

namespace {

constexpr const char* kGerberExtensions = ".gbr;.grb;.gko;.gm1;.gbo;.gbs;.gbp;.gto;.gts;.gtp;.top;.bot;.cmp;.sol;.plc;"
                                          ".pls;.stc;.sts;.smc;.sms;.ssc;.sss;.gbl;.gtl";

// One row per import kind: its file extensions, its thread and how the
// import command starts it with the options of theSettings.
struct ImportKind {
    const char* name;
    const char* extensions; // ";"-separated, lower case
    ImportThread& (*thread)();
    bool (*start)(const juce::File& file); // true when the worker was started
};

// The options the import command hands a CAD import: the settings' ones.
ImportCADOptions CadOptions(const juce::File& file, const char* type)
{
    ImportCADOptions options;
    options.FileName = file.getFullPathName();
    options.FileType = type;
    options.LoadFromSettings(theSettings);
    return options;
}

const std::vector<ImportKind>& Kinds()
{
    static const std::vector<ImportKind> kinds = {
        {"csv", ".csv", [] () -> ImportThread& { return TheCSV2GCodeThread(); },
         [](const juce::File& file) { return StartCSV2GCode(file.getFullPathName()); }},
        {"dxf", ".dxf", []() -> ImportThread& { return TheDxf2GCodeThread(); },
         [](const juce::File& file) { return StartDxf2GCode(CadOptions(file, "DXF")); }},
        {"hpgl", ".plt", []() -> ImportThread& { return TheHPGL2GCodeThread(); },
         [](const juce::File& file) { return StartHPGL2GCode(CadOptions(file, "HPGL/PLT")); }},
        {"drill", ".drl", []() -> ImportThread& { return TheNCDrill2GCodeThread(); },
         [](const juce::File& file) {
             // As the drill dialog: the format is detected from the file first.
             ImportNCDrillOptions options;
             options.FileName = file.getFullPathName();
             options.LoadFromSettings(theSettings);
             DetectNCDrillFormat(options);
             return StartNCDrill2GCode(options);
         }},
        {"gerber", kGerberExtensions, [] () -> ImportThread& { return TheGerber2GCodeThread(); },
         [](const juce::File& file) {
             ImportGerberOptions options;
             options.LoadFromSettings(theSettings);
             options.FileName = file.getFullPathName();
             return StartGerber2GCode(options);
         }},
    };
    return kinds;
}

// Extensions of the kinds whose importers come with their own converters.
struct KindExtensions {
    const char* name;
    const char* extensions;
};
constexpr KindExtensions kAllKinds[] = {
    {"dxf", ".dxf"},
    {"hpgl", ".plt;.plo;.hp;.hg;.hgl;.hpg;.hpgl;.hpgl2"},
    {"gerber", kGerberExtensions},
    {"drill", ".drl;.drd;.ncd"},
    {"csv", ".csv"},
};

// What the worker posted while the tool waited.
struct Collector {
    std::mutex lock;
    HeadlessImportResult* result = nullptr;
    juce::WaitableEvent ended{true};  // the import's last state arrived
};

Collector& TheCollector()
{
    static Collector collector;
    return collector;
}

void CollectState(int state, const juce::String& text)
{
    Collector& c = TheCollector();
    const std::lock_guard<std::mutex> guard(c.lock);
    if (c.result != nullptr && (state == 5 || state == 6)) {
        c.result->state = state;
        if (state == 6 && c.result->error.isEmpty())
            c.result->error = text;
        if (state == 5)
            c.result->warning = text;
        c.ended.signal();
    }
}

void CollectText(const juce::String& text)
{
    Collector& c = TheCollector();
    const std::lock_guard<std::mutex> guard(c.lock);
    if (c.result != nullptr)
        c.result->messages.push_back(text);
}

void CollectMessage(const juce::String& title, const juce::String& text)
{
    CollectText(title + ": " + text);
}

// The profile's settings (read only) or every default, and the profile
// folder, where the import script "Scripts.txt" is looked up.
void LoadProfile(const juce::File& profile)
{
    Interpreter::LoadRunSettings(profile);
    if (profile != juce::File()) {
        SetSettingText(theSettings.profilesFolder,
                       profile.getParentDirectory().getFullPathName() + juce::File::getSeparatorString());
        SetSettingText(theSettings.profileName, profile.getFileName());
    } else {
        SetSettingText(theSettings.profilesFolder, {});
        SetSettingText(theSettings.profileName, {});
    }
}

} // namespace

juce::String ImportKindOfFile(const juce::File& file)
{
    const juce::String extension = file.getFileExtension().toLowerCase();
    if (extension.isEmpty())
        return {};
    for (const KindExtensions& kind : kAllKinds)
        if (juce::StringArray::fromTokens(kind.extensions, ";", "").contains(extension))
            return kind.name;
    return {};
}

juce::StringArray AvailableImportKinds()
{
    juce::StringArray names;
    for (const ImportKind& kind : Kinds())
        names.add(kind.name);
    return names;
}

HeadlessImportResult RunImportHeadless(const juce::File& file, const juce::String& kindName, const juce::File& profile,
                                       int units, bool copyProgram)
{
    HeadlessImportResult result;
    const juce::String name = kindName.isNotEmpty() ? kindName.toLowerCase() : ImportKindOfFile(file);
    const ImportKind* kind = nullptr;
    for (const ImportKind& candidate : Kinds())
        if (name == candidate.name)
            kind = &candidate;
    if (kind == nullptr) {
        result.error = name.isEmpty() ? "the import kind cannot be told from the file name"
                                      : "no importer for the kind \"" + name + "\" in this build";
        return result;
    }

    Interpreter::SettingsRestorer settings;
    LoadProfile(profile);
    if (units == 0 || units == 1)
        theSettings.units = units;

    Collector& collector = TheCollector();
    {
        const std::lock_guard<std::mutex> guard(collector.lock);
        collector.result = &result;
        collector.ended.reset();
    }
    MainFormHooks::SetState(&CollectState);
    MainFormHooks::SetPostLog(&CollectText);
    MainFormHooks::SetShowMessage(&CollectMessage);

    // theProgram is not cleared first: the import replaces it only when it
    // succeeds, so a failed import keeps the program that was loaded.
    ImportThread& thread = kind->thread();
    const bool started = kind->start(file);
    // The worker ends by itself: its last state message comes just before
    // its end. Waiting for that message first keeps this thread asleep
    // instead of looking at the worker every few milliseconds.
    while (started && thread.isThreadRunning() && !collector.ended.wait(100)) {
    }
    while (started && thread.isThreadRunning())
        thread.waitForThreadToExit(100);

    MainFormHooks::SetState(nullptr);
    MainFormHooks::SetPostLog(nullptr);
    MainFormHooks::SetShowMessage(nullptr);
    {
        const std::lock_guard<std::mutex> guard(collector.lock);
        collector.result = nullptr;
    }
    if (!started && result.state == 0) {
        result.state = 6;
        result.error = "the import could not be started";
    }
    if (result.state == 0) {
        const ImportThread::Result last = thread.LastResult();
        result.state = last.state;
        result.error = last.error;
        result.warning = last.warning;
    }
    // A finished import leaves theProgram indexed.
    if (result.state == 5 && copyProgram) {
        result.program.reserve(static_cast<size_t>(theProgram.GetTotalBytes()) + 1);
        theProgram.WriteLines([&result](const char* bytes, size_t size) {
            result.program.append(bytes, size);
            return true;
        });
    }
    return result;
}

bool WriteImportedProgram(std::FILE* out)
{
    return theProgram.WriteLines([out](const char* bytes, size_t size) {
        return std::fwrite(bytes, 1, size, out) == size;
    });
}
