/*
 * Drives JUCE components with synthetic input and measures what they paint. TestWindow turns a
 * gesture into one or more peer events, converting the position and moving its own clock on before
 * each. The held modifiers are process-wide JUCE state, so they outlast an event and are cleared
 * when the window goes. All waiting rests on PumpUntil, which DrainMessages uses to let posted
 * work finish after a window opens or closes. The pixel measures share one luminance formula.
 */
#include "support/gui/GuiTestSupport.h"
#include "support/WindowTests.h"

#include "kit/snapshot/StandIn.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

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

// ADD_FAILURE records the failure without leaving the test, so the caller still gets false and
// must not open a window.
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
    // The condition is asked before the loop runs, so one that already holds dispatches nothing.
    // The deadline is checked only between slices of 5 ms, so a slow message can overrun it.
    while (!done()) {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

void DrainMessages()
{
    // The flag is shared with the callback because PumpUntil may time out first; the callback can
    // then still run after this function has returned. It is posted behind the messages already
    // queued, so its arrival shows that they were delivered.
    auto delivered = std::make_shared<bool>(false);
    juce::MessageManager::callAsync([delivered] { *delivered = true; });
    PumpUntil([delivered] { return *delivered; });
}

int CloseAlertWindows()
{
    int closed = 0;
    // Counts down so that a window leaving the list shifts only indices already visited.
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
    // A limit of 2 ends the scan at the second colour found; an invalid image counts 0 and so is
    // flat.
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
            // The key includes alpha, so the same colour at two opacities counts twice.
            seen.insert(pixels.getPixelColour(x, y).getARGB());
            if (static_cast<int>(seen.size()) >= limit)
                return limit;
        }
    return static_cast<int>(seen.size());
}

namespace {

// Undoes the sRGB curve per channel, then weights the channels; alpha is ignored. Grey 128 is
// 0.502 of full scale, which linearises to about 0.216, and as the weights add up to 1 that is its
// luminance.
double RelativeLuminance(juce::Colour c)
{
    const auto linear = [](juce::uint8 channel) {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.getRed()) + 0.7152 * linear(c.getGreen()) + 0.0722 * linear(c.getBlue());
}

} // namespace

double ContrastRatio(juce::Colour a, juce::Colour b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    // Lighter over darker, so the argument order does not matter, and the 0.05 keeps the divisor
    // above zero. White against grey 128 gives 1.05 / 0.266, about 3.9.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Ink MeasureInk(const juce::Image& image, juce::Colour backdrop, int frame)
{
    Ink ink;
    const juce::Rectangle<int> inside = image.getBounds().reduced(frame);
    if (!image.isValid() || inside.isEmpty())
        return ink;
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    struct Pixel {
        juce::Point<int> at;
        double luminance;
    };
    std::vector<Pixel> painted;
    for (int y = inside.getY(); y < inside.getBottom(); ++y)
        for (int x = inside.getX(); x < inside.getRight(); ++x) {
            const juce::Colour raw = pixels.getPixelColour(x, y);
            if (raw.getAlpha() >= 0x80) // what is painted, over the backdrop
                painted.push_back({{x, y}, RelativeLuminance(backdrop.overlaidWith(raw))});
        }
    constexpr size_t kInkPixels = 12; // a stray pixel is not ink
    // Also keeps the index of the twelfth ratio below in range. A 10 x 10 image with a frame of 3
    // leaves 16 pixels, fewer than 24, and returns contrast 1 with empty bounds.
    if (painted.size() < 2 * kInkPixels)
        return ink;
    // The face covers most of the area: its luminance is the median; a
    // gradient on it stays near that.
    std::vector<double> sorted;
    for (const Pixel& p : painted)
        sorted.push_back(p.luminance);
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
    const double face = sorted[sorted.size() / 2];
    const auto ratio = [face](double l) { return (std::max(l, face) + 0.05) / (std::min(l, face) + 0.05); };
    std::vector<double> ratios;
    for (const Pixel& p : painted) {
        ratios.push_back(ratio(p.luminance));
        // A single pixel is enough to widen the box, whereas contrast needs twelve.
        if (ratios.back() >= 3.0)
            ink.bounds = ink.bounds.isEmpty() ? juce::Rectangle<int>(p.at.x, p.at.y, 1, 1)
                                              : ink.bounds.getUnion({p.at.x, p.at.y, 1, 1});
    }
    // Puts the twelfth largest ratio at index 11. With eleven pixels at 21 and the rest at 1 the
    // contrast is 1; a twelfth at 21 makes it 21.
    std::nth_element(ratios.begin(), ratios.begin() + (kInkPixels - 1), ratios.end(), std::greater<>());
    ink.contrast = ratios[kInkPixels - 1];
    return ink;
}

// Keeps a reference to the content without owning it, so the component must outlive the window.
// The peer exists only from addToDesktop on.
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

// No event kind is passed: JUCE tells press, drag and release apart by how the buttons in mods
// differ from the event before. The global modifiers are set first for handlers that read them;
// afterwards the buttons are dropped but the keys stay held.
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
    // Brings the pointer to the spot with no button down, so that the next event is a change of
    // buttons and counts as a press.
    Move(target, at, mods);
    Send(target, at, mods, 10);
}

// Needs a Press before it: with no button down yet, this same event would be the press.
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
    // The second press bypasses Click, which would add its 1000 ms. With the first press at t, the
    // release is at t + 10, the second press at t + 50 and its release at t + 60.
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
        // The wheel call takes no modifiers, so handlers can learn of held keys only from the
        // global state.
        SetKeyboardModifiers(keys.withoutMouseButtons());
        peer->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, PeerPosition(target, at), clock,
                               wheel);
    }
    SetKeyboardModifiers({});
}

} // namespace korvtest::gui
