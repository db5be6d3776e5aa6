/*
 * Writes the visible component trees of the desktop's windows as text, one line per component.
 * Describe numbers the top-level windows and gives each to a Writer, whose Add appends a line and
 * then descends into the children, extending the path on the way. The Detail helpers supply the
 * columns and remove tabs and line ends from names and texts, since those characters separate the
 * columns and lines of the reply.
 */
#include "app/shell/UiDescription.h"

#include "kit/look/MyLookAndFeel.h"
#include "kit/snapshot/HitTest.h"

#include <map>
#include <memory>
#include <typeinfo>

namespace UiDescription {

namespace Detail {

// Caps only a text editor's content, and before escaping: each line end then grows to two
// characters, so the column can be longer than this.
constexpr int kMaxTextLength = 200;

// The pair "\r\n" has to be replaced first; otherwise one line end would come out as two escapes.
juce::String OneLine(const juce::String& text)
{
    return text.replace("\r\n", "\\n").replace("\n", "\\n").replace("\r", "\\n").replaceCharacter('\t', ' ');
}

// A '/' within a name would read as another level of the path, so "Open/Save" becomes "Open\Save".
// Line ends, already escaped by OneLine, turn into blanks here.
juce::String PathElement(const juce::String& name)
{
    return OneLine(name).replace("\\n", " ").replaceCharacter('/', '\\');
}

// Null for a component that takes no part in accessibility, so callers test the result before
// using it.
juce::AccessibilityHandler* AccessibilityOf(juce::Component& component)
{
    return component.isAccessible() ? component.getAccessibilityHandler() : nullptr;
}

// A window's name; a document window's the caption its title bar drew last
// (the program's path after the name), so that a caption left stale on the
// screen shows here too.
juce::String TitleOf(juce::TopLevelWindow& window)
{
    if (dynamic_cast<juce::DocumentWindow*>(&window) == nullptr)
        return window.getName();
    // The caption is empty when none has been recorded for the window; its name then stands in.
    const juce::String drawn = MyLookAndFeel::DrawnCaption(window);
    return drawn.isNotEmpty() ? drawn : window.getName();
}

// The first matching type decides. The accessibility handler comes last, as a fallback for
// components of no listed type, and with no handler either the text stays empty.
juce::String TextOf(juce::Component& component)
{
    juce::String text;
    if (auto* button = dynamic_cast<juce::Button*>(&component))
        text = button->getButtonText();
    else if (auto* label = dynamic_cast<juce::Label*>(&component))
        text = label->getText();
    else if (auto* editor = dynamic_cast<juce::TextEditor*>(&component))
        text = editor->getText().substring(0, kMaxTextLength);
    else if (auto* combo = dynamic_cast<juce::ComboBox*>(&component))
        text = combo->getText();
    else if (auto* slider = dynamic_cast<juce::Slider*>(&component))
        text = slider->getTextFromValue(slider->getValue());
    else if (auto* window = dynamic_cast<juce::TopLevelWindow*>(&component))
        text = window->getDescription().isEmpty() ? TitleOf(*window) : TitleOf(*window) + "\n" + window->getDescription();
    else if (juce::AccessibilityHandler* handler = AccessibilityOf(component)) {
        juce::AccessibilityValueInterface* value = handler->getValueInterface();
        text = value != nullptr ? value->getCurrentValueAsString() : handler->getTitle();
    }
    return OneLine(text);
}

// A popup menu's item is a component that stays enabled when its entry is
// not: it is enabled when it can be chosen or open its submenu (the menu
// then gives it a menu item's role with a press action).
bool IsEnabled(juce::Component& component)
{
    if (!component.isEnabled())
        return false;
    // Compared by the end of the class name, so whatever qualification precedes it does not
    // matter.
    if (!UiSnapshot::ClassOf(component).endsWith("PopupMenu::HelperClasses::ItemComponent"))
        return true;
    const juce::AccessibilityHandler* handler = AccessibilityOf(component);
    return handler != nullptr && handler->getRole() == juce::AccessibilityRole::menuItem
           && handler->getActions().contains(juce::AccessibilityActionType::press);
}

juce::String FlagsOf(juce::Component& component)
{
    juce::String flags;
    if (IsEnabled(component))
        flags << "e";
    // With false, focus held by a child does not count, so a parent is not flagged along with the
    // focused field.
    if (component.hasKeyboardFocus(false))
        flags << "f";
    if (UiSnapshot::ClickReaches(component))
        flags << "h";
    if (auto* button = dynamic_cast<juce::Button*>(&component); button != nullptr && button->getToggleState())
        flags << "t";
    if (juce::AccessibilityHandler* handler = AccessibilityOf(component);
        handler != nullptr && handler->getCurrentState().isSelected())
        flags << "s";
    // The modal and active flags are tested only on components without a parent, that is, on
    // top-level ones.
    if (component.getParentComponent() == nullptr) {
        // With false, each window in the modal stack counts, not just the foremost.
        if (component.isCurrentlyModal(false))
            flags << "m";
        if (auto* window = dynamic_cast<juce::TopLevelWindow*>(&component); window != nullptr && window->isActiveWindow())
            flags << "a";
    }
    return flags.isEmpty() ? juce::String("-") : flags;
}

// Holds the filter by reference, so the string passed to Describe must outlive the writer; lines
// collects the result over the whole recursion.
struct Writer {
    const juce::String& filter;
    juce::StringArray lines;

    void Add(juce::Component& component, const juce::String& path)
    {
        // The filter drops only this line, never the subtree: a child's path can match where its
        // parent's does not.
        if (filter.isEmpty() || path.contains(filter)) {
            const juce::Rectangle<int> r = component.getScreenBounds();
            lines.add(path + "\t" + UiSnapshot::ClassOf(component) + "\t" + juce::String(r.getX()) + " "
                      + juce::String(r.getY()) + " " + juce::String(r.getWidth()) + " " + juce::String(r.getHeight())
                      + "\t" + FlagsOf(component) + "\t" + TextOf(component));
        }
        // A fresh map for each parent, so numbering restarts among its children: visible children
        // OK, OK, Cancel become "OK", "OK#2", "Cancel". Hidden siblings are skipped before
        // counting, so showing one can shift the numbers after it. Filtered-out ones do count,
        // which keeps paths the same with and without a filter.
        std::map<juce::String, int> seen;
        for (int i = 0; i < component.getNumChildComponents(); ++i) {
            juce::Component& child = *component.getChildComponent(i);
            if (!child.isVisible())
                continue;
            const juce::String name = PathElement(NameOf(child));
            const int count = ++seen[name];
            Add(child, path + "/" + (count == 1 ? name : name + "#" + juce::String(count)));
        }
    }
};

} // namespace Detail

juce::String NameOf(juce::Component& component)
{
    return UiSnapshot::NameOf(component);
}

juce::String Describe(const juce::String& filter)
{
    Detail::Writer writer{filter, {}};
    std::map<juce::String, int> seen;
    juce::Desktop& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i) {
        juce::Component* window = desktop.getComponent(i);
        // Windows that are not showing are left out before numbering, as hidden children are.
        if (window == nullptr || !window->isShowing())
            continue;
        const juce::String name = Detail::PathElement(NameOf(*window));
        const int count = ++seen[name];
        writer.Add(*window, count == 1 ? name : name + "#" + juce::String(count));
    }
    // The count is that of the lines kept by the filter, which is why the header is written after
    // the walk.
    juce::String reply = "ui " + juce::String(writer.lines.size()) + "\n";
    for (const juce::String& line : writer.lines)
        reply << line << "\n";
    return reply;
}

} // namespace UiDescription
