/*
 * Owns the table of command entries and connects it to the key binding file, the program's hooks
 * and an optional text channel. The constructor builds the table, loads the bindings, publishes
 * the jog pins, installs the hooks and starts the channel last; the destructor begins by stopping
 * that channel. A later save applies the new bindings to the entries and then calls
 * BindingsReplaced, which brings the lookup list and the published jog pins into line. Most hook
 * functions reach the object through theCommand and do nothing while it is null.
 */
#include "commands/dispatch/Command.h"

#include "hooks/MainFormHooks.h"
#include "hooks/CommandHooks.h"
#include "commands/table/CommandIds.h"
#include "core/AtomicFile.h"
#include "settings/Profile.h"
#include "settings/Translator.h"

#include <juce_events/juce_events.h>

#include <array>
#include <set>

// The constructor does not set this and the destructor does not clear it. Code that reads it loads
// it once and tests that copy, so the pointer cannot turn null between the test and the call.
std::atomic<Command*> theCommand{nullptr};

namespace {

// The jog commands' input pins as the engine thread reads them: a copy that
// outlives the command object, so a read during its teardown is safe.
std::array<std::atomic<int32_t>, CommandId::kJogWithPins.Size()> jogPins{};

int JogPinOf(int commandId)
{
    if (!CommandId::kJogWithPins.Contains(commandId))
        return 0;
    // The range check above keeps the index inside the array: the first jog command has index 0.
    return jogPins[static_cast<size_t>(commandId - CommandId::kJogWithPins.first)].load();
}

std::atomic<bool> refreshPending{false};

void EngageEmergencyStopOfCommand()
{
    if (Command* command = theCommand.load())
        command->EngageEmergencyStop();
}

void Log(const juce::String& text) { MainFormHooks::PostLog(text); }

} // namespace

// Merges requests: exchange returns the old value, so ten calls before the message loop runs the
// callback lead to one RefreshAll.
void PostRefreshAllCall()
{
    if (refreshPending.exchange(true))
        return;
    const bool posted = juce::MessageManager::callAsync([] {
        // Cleared before refreshing, so a request made during RefreshAll posts another round
        // instead of being lost. The command is looked up here, not when posting, because it may
        // have gone in between.
        refreshPending = false;
        if (Command* command = theCommand.load())
            command->RefreshAll();
    });
    if (!posted)
        refreshPending = false; // no message loop (shutdown): the next post tries again
}

CommandSetup CommandSetup::FromProgram()
{
    CommandSetup setup;
    setup.profileFolder = GetProfileFolder();
    setup.sources = CommandTableSources::FromProgram();
    return setup;
}

Command::Command(CommandSetup setup)
    : keysFile(setup.profileFolder.getChildFile(kKeysFileName)),
      callAfterDelay(std::move(setup.callAfterDelay)),
      writeFile(std::move(setup.writeFile))
{
    // Has to be set before LoadKeysFile, which writes the default file when there is none.
    if (!writeFile)
        writeFile = [](const juce::File& target, const std::string& bytes, juce::String* error) {
            return AtomicFile::Write(target, bytes, error);
        };
    if (setup.makeTextChannel)
        textChannel = setup.makeTextChannel();
    // The table comes first, because LoadKeysFile and PublishJogPins both go through its entries.
    BuildTable(setup.sources);
    LoadKeysFile();
    for (const auto& entry : entries)
        CommandEntry::UpdateTexts(entry.get(), &TranslateWithDefault);
    // Published before JogPinOf is installed, so that its first caller already gets the loaded
    // pins.
    PublishJogPins();

    CommandHooks::SetPostCommandRefresh(&PostRefreshAllCall);
    CommandHooks::SetGetInputPin(&JogPinOf);
    CommandHooks::SetToggleEmergencyStop(&EngageEmergencyStopOfCommand);
    // This function captures the object itself, unlike the hooks above, so the destructor has to
    // remove it before the entries go.
    Translator::SetMenuEntrySource([this](int id) -> std::optional<MenuEntryText> {
        const CommandEntry* entry = GetEntry(id);
        if (entry == nullptr)
            return std::nullopt;
        return MenuEntryText{entry->path, entry->displayName};
    });

    if (textChannel != nullptr)
        textChannel->Start();
}

Command::~Command()
{
    if (textChannel != nullptr) {
        // Stopped while the table and the hooks are still in place, so nothing the channel may
        // still be using disappears under it.
        textChannel->Stop(500);
        textChannel.reset();
    }
    Translator::SetMenuEntrySource({});
    CommandHooks::SetToggleEmergencyStop(nullptr);
    CommandHooks::SetPostCommandRefresh(nullptr);
    // The jog pins stay readable (as the last copy) for an engine thread that
    // still runs; the function that reads them needs no command object.
    bindings.Clear();
    // Destroyed after the binding list is cleared, because that list points into these entries.
    entries.clear();
}

void Command::BuildTable(const CommandTableSources& sources)
{
    // An entry's index is its id. GetEntry and PublishJogPins index the vector by id, so entries
    // must not be removed or reordered.
    entries.reserve(CommandId::kCount);
    for (int id = 0; id < CommandId::kCount; ++id)
        entries.push_back(CreateCommand(id, sources));
}

// "Keys.txt" into the table: the file's bindings when it was read; the
// defaults, written as the new file, when there is none; the defaults in
// memory only (the file left as it is) when it exists but cannot be read.
void Command::LoadKeysFile()
{
    const KeysFileContents contents = ReadKeysFile(keysFile);
    KeysFileMap map;
    switch (contents.status) {
    case KeysFileContents::Status::Read:
        map = contents.bindings;
        if (contents.problem.isNotEmpty())
            Log("Keys.txt: " + contents.problem);
        break;
    case KeysFileContents::Status::Missing: {
        juce::String error;
        // If the write fails the map stays empty, and ApplyBindings then leaves every visible
        // entry unbound.
        if (writeFile(keysFile, DefaultKeysFileText().toStdString(), &error))
            map = DefaultBindingMap();
        else
            Log("Keys.txt could not be created (" + error + "); no key bindings until the program ends");
        break;
    }
    case KeysFileContents::Status::Unreadable:
        // Remembered for SaveKeysFile, which moves the unreadable file aside before it writes a
        // new one.
        keysFileUnreadable = true;
        map = DefaultBindingMap();
        Log("Keys.txt could not be read (" + contents.problem + "); the default key bindings are used and the file is left as it is");
        break;
    }

    std::set<juce::String> visiblePaths;
    // ApplyBindings skips hidden entries, so a line that names one has no effect and is counted as
    // unknown.
    for (const auto& entry : entries)
        if (!entry->IsHidden())
            visiblePaths.insert(entry->path);
    int unknown = 0;
    juce::String firstUnknown;
    for (const auto& [path, binding] : map)
        if (visiblePaths.count(path) == 0 && unknown++ == 0)
            firstUnknown = path;
    if (unknown > 0)
        Log("Keys.txt: " + juce::String(unknown) + " line" + (unknown == 1 ? "" : "s")
            + " name no command and are ignored (first: \"" + firstUnknown.substring(0, 60) + "\")");

    ApplyBindings(map, entries);
    RebuildKeyBindings();
}

CommandEntry* Command::GetEntry(int id) const
{
    if (id < 0 || id >= static_cast<int>(entries.size()))
        return nullptr;
    return entries[static_cast<size_t>(id)].get();
}

CommandEntry* Command::SetDisplayName(int id, const juce::String& name)
{
    CommandEntry* entry = GetEntry(id);
    if (entry != nullptr)
        entry->displayName = name;
    return entry;
}

juce::String Command::GetFullName(int id, const juce::String& separator) const
{
    const CommandEntry* entry = GetEntry(id);
    if (entry == nullptr)
        return {};
    juce::String name = entry->displayName;
    // Leading stars are taken off the command's own name only; parents are put in front unchanged.
    // With the separator "/", "*Open" under "File" gives "File/Open". Parent id 0 ends the chain,
    // so entry 0 is not named as a parent.
    while (name.startsWithChar('*'))
        name = name.substring(1);
    // The parent chain is a tree (parents have lower levels), but a bound
    // keeps a damaged table from looping.
    for (int depth = 0; depth < CommandId::kCount && entry->parentId != 0; ++depth) {
        const CommandEntry* parent = GetEntry(entry->parentId);
        if (parent == nullptr)
            break;
        name = parent->displayName + separator + name;
        entry = parent;
    }
    return name;
}

void Command::UpdateAllTexts()
{
    for (const auto& entry : entries)
        CommandEntry::UpdateTexts(entry.get(), &TranslateWithDefault);
}

void Command::RebuildKeyBindings()
{
    bindings.Rebuild(entries);
}

std::vector<CommandEntry*> Command::GetInputPinCommands() const
{
    // Jog commands are left out because their pins are read through JogPinOf.
    std::vector<CommandEntry*> pins;
    for (const auto& entry : entries)
        if (entry->id >= 1 && entry->pin != 0 && !CommandId::kJogWithPins.Contains(entry->id))
            pins.push_back(entry.get());
    return pins;
}

// Has to run after each change of the entries' pins; until then JogPinOf answers with the old
// copy.
void Command::PublishJogPins()
{
    for (int id = CommandId::kJogWithPins.first; id <= CommandId::kJogWithPins.last; ++id)
        jogPins[static_cast<size_t>(id - CommandId::kJogWithPins.first)] = entries[static_cast<size_t>(id)]->pin.load();
}

// The list and the jog pins are updated before the machine is told, so that it finds the new pins
// if it reads them at once.
void Command::BindingsReplaced()
{
    RebuildKeyBindings();
    PublishJogPins();
    ++bindingsGeneration;
    if (ports.machine != nullptr)
        ports.machine->JogBindingsChanged();
}

bool Command::SaveKeysFile(const std::vector<ShortcutRow>& rows, juce::String* error)
{
    // Built before ApplyBindings below, since bindings of commands the page does not list are
    // taken from the entries as they are now.
    const SavedBindings saved = BuildSavedBindings(rows, entries);
    if (keysFileUnreadable && keysFile.existsAsFile()) {
        // A free name is chosen, so a file kept aside earlier is not overwritten.
        const juce::File aside = keysFile.getSiblingFile("Keys.unreadable.txt").getNonexistentSibling();
        if (keysFile.moveFileTo(aside)) {
            Log("Keys.txt, which could not be read, was kept as " + aside.getFileName());
            keysFileUnreadable = false;
        }
    }
    juce::String reason;
    // While the flag is set writeFile is not called at all, which keeps the unreadable file from
    // being replaced.
    bool written = !keysFileUnreadable && writeFile(keysFile, saved.fileText.toStdString(), &reason);
    if (!written && reason.isEmpty())
        reason = "the unreadable file could not be moved aside";
    if (written)
        keysFileUnreadable = false;
    else
        Log("Keys.txt could not be written (" + reason + "); the old file stays");
    if (error != nullptr)
        *error = written ? juce::String() : reason;

    // Applied even when the write failed: the new bindings work until the program ends, and false
    // tells the caller only that the file does not hold them.
    ApplyBindings(saved.bindings, entries);
    BindingsReplaced();
    return written;
}

// Nothing here cancels a pending call, so a function that uses the command must allow for it
// having been destroyed by then.
void Command::AfterDelay(int milliseconds, std::function<void()> function)
{
    if (callAfterDelay)
        callAfterDelay(milliseconds, std::move(function));
    else
        juce::Timer::callAfterDelay(milliseconds, std::move(function));
}
