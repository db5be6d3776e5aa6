/*
 * Derives a command row's display texts and script name from its menu path, key code and MDI
 * alias. UpdateTexts ties the helpers together: it reduces the path to a translation key, asks the
 * given function for the text, then recomputes menu level and shortcut text, so it must run again
 * after a path or binding changes.
 */
#include "commands/table/CommandEntry.h"

#include "core/DisplayText.h"
#include "settings/LanguageFile.h"
#include "settings/Translator.h"

namespace {

// Characters a script file name drops: those a file name cannot hold on
// either system and those a shell or the G-code reader would take as syntax.
constexpr const char* kScriptNameDropped = "\\/:*?\"<>|[]()^#%&!@+={}'~";

} // namespace

int MenuLevelOf(const juce::String& path)
{
    int level = 0;
    while (level < path.length() && path[level] == '@')
        ++level;
    return level;
}

juce::String CommandEntry::TranslationKey() const
{
    int start = 0;
    while (start < path.length() && (path[start] == '@' || path[start] == '/'))
        ++start;
    return path.substring(start);
}

juce::String CommandEntry::GetScriptName() const
{
    int start = 0;
    while (start < path.length() && path[start] == '/')
        ++start;
    // Separators become '.' before the removal, since '/' is also in the dropped set and the menu
    // levels would otherwise run together; a leading '@' goes with the removal.
    juce::String name = path.substring(start).replaceCharacter('/', '.').replaceCharacter(' ', '_');
    return name.removeCharacters(kScriptNameDropped);
}

juce::String ShortcutText(int64_t keyCode, const juce::String& mdiText)
{
    juce::String text;
    if (keyCode != 0)
        text = KeyPressToText(keyCode);
    if (mdiText.isNotEmpty()) {
        if (text.isNotEmpty())
            text << "   /";
        text << mdiText;
    }
    return text;
}

juce::String TranslateWithDefault(const juce::String& key)
{
    if (const Translator* translator = theTranslator)
        return translator->Translate(key);
    return LanguageFile::DefaultText(key);
}

void CommandEntry::UpdateTexts(CommandEntry* entry, const TranslateFn& translate)
{
    if (entry == nullptr || entry->IsHidden())
        return;
    const juce::String translated = translate ? translate(entry->TranslationKey()) : juce::String();
    if (translated.isNotEmpty())
        entry->displayName = translated;
    // Also applied when the translation was empty, so a kept old name is cut too: "View/Top View"
    // becomes "Top View".
    const int slash = entry->displayName.lastIndexOfChar('/');
    if (slash >= 0)
        entry->displayName = entry->displayName.substring(slash + 1);
    entry->menuLevel = MenuLevelOf(entry->path);
    entry->shortcutText = ShortcutText(entry->keyCode, entry->mdiText);
}
