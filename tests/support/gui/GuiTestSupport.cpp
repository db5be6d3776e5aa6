#include "support/gui/GuiTestSupport.h"
#include "support/WindowTests.h"

#include "kit/snapshot/StandIn.h"

#include <set>

namespace korvtest::gui {

namespace {

void SetKeyboardModifiers(juce::ModifierKeys mods)
{
    juce::ModifierKeys::currentModifiers = mods;
}

} // namespace

void InstallTestApplication()
{
    UiSnapshot::InstallStandInApplication();
}

bool HasDisplay()
{
    const bool has = UiSnapshot::HasDisplay();
    // Where windows are required, a test that would skip for want of a
    // display fails instead.
    if (!has && WindowsRequired())
        ADD_FAILURE() << "no X display, and KORV_REQUIRE_WINDOWS=1 requires one";
    return has;
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!done()) {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

void DrainMessages()
{
    auto delivered = std::make_shared<bool>(false);
    juce::MessageManager::callAsync([delivered] { *delivered = true; });
    PumpUntil([delivered] { return *delivered; });
}

int CloseAlertWindows()
{
    int closed = 0;
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*>(juce::TopLevelWindow::getTopLevelWindow(i))) {
            alert->exitModalState(0);
            ++closed;
        }
    DrainMessages();
    return closed;
}

juce::Image Snapshot(juce::Component& component)
{
    return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
}

bool IsOneFlatColour(const juce::Image& image)
{
    return CountColours(image, 2) <= 1;
}

int CountColours(const juce::Image& image, int limit)
{
    if (!image.isValid())
        return 0;
    std::set<juce::uint32> seen;
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) {
            seen.insert(pixels.getPixelColour(x, y).getARGB());
            if (static_cast<int>(seen.size()) >= limit)
                return limit;
        }
    return static_cast<int>(seen.size());
}

TestWindow::TestWindow(juce::Component& contentComponent, int width, int height)
    : content(contentComponent), clock(juce::Time::currentTimeMillis())
{
    top.setOpaque(true);
    top.setBounds(100, 400, width, height);
    content.setBounds(0, 0, width, height);
    top.addAndMakeVisible(content);
    top.addToDesktop(0);
    top.setVisible(true);
    DrainMessages();
}

TestWindow::~TestWindow()
{
    SetKeyboardModifiers({});
    top.removeChildComponent(&content);
    top.removeFromDesktop();
    DrainMessages();
}

juce::Point<float> TestWindow::PeerPosition(juce::Component& target, juce::Point<int> at) const
{
    return top.getLocalPoint(&target, at).toFloat();
}

void TestWindow::Send(juce::Component& target, juce::Point<int> at, juce::ModifierKeys mods, int64_t advanceMs)
{
    clock += advanceMs;
    if (juce::ComponentPeer* peer = Peer()) {
        SetKeyboardModifiers(mods);
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, PeerPosition(target, at), mods,
                               juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation, clock);
        SetKeyboardModifiers(mods.withoutMouseButtons());
    }
}

void TestWindow::Move(juce::Component& target, juce::Point<int> at, juce::ModifierKeys keys)
{
    Send(target, at, keys.withoutMouseButtons(), 10);
}

void TestWindow::Press(juce::Component& target, juce::Point<int> at, juce::ModifierKeys mods)
{
    Move(target, at, mods);
    Send(target, at, mods, 10);
}

void TestWindow::DragTo(juce::Component& target, juce::Point<int> at, juce::ModifierKeys mods)
{
    Send(target, at, mods, 10);
}

void TestWindow::Release(juce::Component& target, juce::Point<int> at, juce::ModifierKeys keys)
{
    Send(target, at, keys.withoutMouseButtons(), 10);
}

void TestWindow::Click(juce::Component& target, juce::Point<int> at, juce::ModifierKeys mods)
{
    clock += 1000;
    Press(target, at, mods);
    Release(target, at, mods.withoutMouseButtons());
}

void TestWindow::DoubleClick(juce::Component& target, juce::Point<int> at)
{
    Click(target, at);
    Send(target, at, juce::ModifierKeys::leftButtonModifier, 40);
    Send(target, at, {}, 10);
}

void TestWindow::Wheel(juce::Component& target, juce::Point<int> at, float deltaX, float deltaY,
                       juce::ModifierKeys keys, bool reversed)
{
    Move(target, at, keys);
    clock += 10;
    juce::MouseWheelDetails wheel{};
    wheel.deltaX = deltaX;
    wheel.deltaY = deltaY;
    wheel.isReversed = reversed;
    if (juce::ComponentPeer* peer = Peer()) {
        SetKeyboardModifiers(keys.withoutMouseButtons());
        peer->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, PeerPosition(target, at), clock,
                               wheel);
    }
    SetKeyboardModifiers({});
}

} // namespace korvtest::gui
