/*
 * Walks a component tree and reports the buttons that a click at their centre would miss.
 * FindCoveredButtons starts Collect at the root; Collect filters the buttons, asks ClickReaches
 * for the hit test, and on a miss repeats that test to learn which component sits there instead.
 * PathOf and NameOf turn both components into readable paths, with ClassOf as the last source of a
 * name. Nothing is kept between calls.
 */
#include "app/snapshot/HitTest.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace UiSnapshot {

namespace {

// Whether point (in component's own coordinates) lies inside component and
// every component around it.
bool InsideEveryParent(juce::Component& component, juce::Point<int> point)
{
    for (juce::Component* c = &component; c != nullptr; c = c->getParentComponent()) {
        const juce::Point<int> local = c->getLocalPoint(&component, point);
        // contains leaves out the right and bottom edges, and an empty rectangle holds no point,
        // so a button of zero size fails here and is not reported.
        if (!c->getLocalBounds().contains(local))
            return false;
    }
    return true;
}

void Collect(juce::Component& component, std::vector<CoveredButton>& covered)
{
    // A hidden component hides its children too, so the whole subtree is skipped.
    if (!component.isVisible())
        return;
    if (auto* button = dynamic_cast<juce::Button*>(&component);
        button != nullptr && button->isShowing() && button->isEnabled()
        && InsideEveryParent(*button, button->getLocalBounds().getCentre()) && !ClickReaches(*button)) {
        juce::Component* top = button->getTopLevelComponent();
        const juce::Point<int> centre = top->getLocalPoint(button, button->getLocalBounds().getCentre());
        juce::Component* found = top->getComponentAt(centre);
        covered.push_back({button, PathOf(*button), centre, found != nullptr ? PathOf(*found) : "nothing"});
    }
    for (juce::Component* child : component.getChildren())
        Collect(*child, covered);
}

} // namespace

juce::String ClassOf(const juce::Component& component)
{
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so the deleter must be std::free and not
    // delete.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(typeid(component).name(), nullptr, nullptr, &status), std::free);
    return status == 0 && demangled != nullptr ? juce::String(demangled.get()) : juce::String(typeid(component).name());
}

juce::String NameOf(juce::Component& component)
{
    if (component.getComponentID().isNotEmpty())
        return component.getComponentID();
    if (component.getName().isNotEmpty())
        return component.getName();
    if (auto* button = dynamic_cast<juce::Button*>(&component);
        button != nullptr && button->getButtonText().isNotEmpty())
        return button->getButtonText();
    if (juce::AccessibilityHandler* handler = component.isAccessible() ? component.getAccessibilityHandler() : nullptr)
        if (handler->getRole() == juce::AccessibilityRole::menuItem && handler->getTitle().isNotEmpty())
            return handler->getTitle();
    return ClassOf(component).fromLastOccurrenceOf("::", false, false);
}

bool ClickReaches(juce::Component& component)
{
    juce::Component* top = component.getTopLevelComponent();
    const juce::Point<int> centre = top->getLocalPoint(&component, component.getLocalBounds().getCentre());
    juce::Component* found = top->getComponentAt(centre);
    if (found == nullptr)
        return false;
    if (found == &component || component.isParentOf(found))
        return true;
    bool clicksThrough = false, childrenClick = false;
    // JUCE sets the first flag to true when the component takes clicks itself, so in spite of the
    // variable's name, !clicksThrough means that clicks pass to what lies behind. In that case an
    // ancestor found at the centre counts as reached; a sibling on top still does not.
    component.getInterceptsMouseClicks(clicksThrough, childrenClick);
    return !clicksThrough && found->isParentOf(&component);
}

std::vector<CoveredButton> FindCoveredButtons(juce::Component& root)
{
    std::vector<CoveredButton> covered;
    Collect(root, covered);
    return covered;
}

juce::String PathOf(juce::Component& component)
{
    juce::String path = NameOf(component);
    for (juce::Component* c = component.getParentComponent(); c != nullptr; c = c->getParentComponent())
        path = NameOf(*c) + "/" + path;
    return path;
}

} // namespace UiSnapshot
