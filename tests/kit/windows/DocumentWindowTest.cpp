/*
 * Checks where windows open, what they leave in the settings and who deletes what. The dialog
 * tests go through the stored centre: closing one writes it, and the next one opened is placed
 * around it and kept on the screen. Windows are made with plain new and own their content, whose
 * destructor sets a flag the test reads. The splash deletes itself, so its tests hold it by a
 * SafePointer, which turns null when it goes. The icon test needs no display and looks at the
 * rendered pixels.
 */
#include "kit/windows/MyDocumentWindow.h"

#include "kit/windows/ProgramIcon.h"
#include "kit/windows/Splash.h"
#include "support/gui/GuiTestSupport.h"
#include "app/support/ShellProfile.h"

#include <gtest/gtest.h>

namespace {

// A content that knows when it is deleted.
class Content : public juce::Component {
public:
    // With the default size of 0 the content leaves the window's size to the window's own
    // arguments.
    explicit Content(bool* deleted, int w = 0, int h = 0) : deleted(deleted) { setSize(w, h); }
    ~Content() override { *deleted = true; }

private:
    // Belongs to the test and has to outlive the content, whose destructor writes to it.
    bool* deleted;
};

} // namespace

TEST(DocumentWindow, ADialogRemembersItsCentreAndReopensThere)
{
    KORV_REQUIRE_DISPLAY();
    korvtest::ShellProfile profile;
    // With -1 in both settings no place is stored yet, so the dialog opens in the middle of the
    // screen.
    theSettings.displayDlgX = -1;
    theSettings.displayDlgY = -1;
    bool deleted = false;
    auto* first = new MyDocumentWindow(new Content(&deleted), true, false, 400, 300, true);
    first->setVisible(true);
    // The first dialog ever is centred on the screen.
    const juce::Rectangle<int> screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_EQ(first->getBounds().getCentre(), screen.getCentre());
    first->setTopLeftPosition(100, 50);
    korvtest::gui::DrainMessages();

    // Stays -1 until the dialog answers, so an answer of 0 can be told from none. The modal
    // callback arrives through the message loop, so the test pumps for it, while the content is
    // gone as soon as the close button returns.
    int result = -1;
    first->enterModalState(false, juce::ModalCallbackFunction::create([&result](int r) { result = r; }), false);
    first->closeButtonPressed();
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(korvtest::gui::PumpUntil([&result] { return result >= 0; }));
    EXPECT_EQ(result, 0); // the close button answers 0
    // The centre is stored, not the corner: 100 + 400 / 2 = 300 and 50 + 300 / 2 = 200.
    EXPECT_EQ(theSettings.displayDlgX, 300);
    EXPECT_EQ(theSettings.displayDlgY, 200);

    bool deleted2 = false;
    auto* second = new MyDocumentWindow(new Content(&deleted2), true, false, 200, 100, true);
    // The second dialog has another size but the same centre: 300 - 200 / 2 = 200 and 200 - 100 /
    // 2 = 150.
    EXPECT_EQ(second->getBounds(), juce::Rectangle<int>(200, 150, 200, 100));
    second->CloseWithResult(MyDocumentWindow::kOk);
    EXPECT_TRUE(deleted2);
}

// Opening and closing this window must not write its own position over the stored one.
TEST(DocumentWindow, AToolWindowLeavesTheDialogPlaceAlone)
{
    KORV_REQUIRE_DISPLAY();
    korvtest::ShellProfile profile;
    theSettings.displayDlgX = 123;
    theSettings.displayDlgY = 456;
    bool deleted = false;
    auto* window = new MyDocumentWindow(new Content(&deleted), false, true, 0, 0, false);
    // Neither size nor content size: 320 x 240.
    EXPECT_EQ(window->getWidth(), 320);
    EXPECT_EQ(window->getHeight(), 240);
    window->CloseWithResult(MyDocumentWindow::kCancel);
    EXPECT_EQ(theSettings.displayDlgX, 123);
    EXPECT_EQ(theSettings.displayDlgY, 456);
}

TEST(DocumentWindow, AStoredPlaceOffTheScreenOpensOnIt)
{
    KORV_REQUIRE_DISPLAY();
    korvtest::ShellProfile profile;
    theSettings.displayDlgX = 9000;
    theSettings.displayDlgY = 9000;
    bool deleted = false;
    // A width and height of 0 take the size of the content, 300 x 200. The stored centre lies far
    // outside the screen, so the window has to be moved until all of it is visible.
    auto* window = new MyDocumentWindow(new Content(&deleted, 300, 200), true, false, 0, 0, true);
    const juce::Rectangle<int> screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_TRUE(screen.contains(window->getBounds())) << window->getBounds().toString();
    EXPECT_EQ(window->getWidth(), 300);
    // Deleting the window directly, without closing it, frees the content as well.
    delete window;
    EXPECT_TRUE(deleted);
}

TEST(ProgramIcon, TheLogoFillsItsSquareInItsColour)
{
    const juce::Image icon = RenderDrawableIcon(64, juce::Colours::red);
    ASSERT_EQ(icon.getWidth(), 64);
    ASSERT_EQ(icon.getHeight(), 64);
    EXPECT_TRUE(icon.getPixelAt(0, 0).isTransparent());
    // The logo may have a hole in the middle, so a transparent centre is accepted, but no other
    // colour than red.
    EXPECT_TRUE(icon.getPixelAt(32, 32).isTransparent() || icon.getPixelAt(32, 32).getRed() > 200);
    int opaque = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const juce::Colour c = icon.getPixelAt(x, y);
            // Only fully opaque pixels have to show the pure colour; the smoothed edges are left
            // out.
            if (c.getAlpha() == 255) {
                ++opaque;
                EXPECT_EQ(c.getRed(), 255);
                EXPECT_EQ(c.getGreen(), 0);
            }
        }
    // More than a fifth of the 4096 pixels, so a few stray dots don't pass as a logo.
    EXPECT_GT(opaque, 64 * 64 / 5);
    // Fitted and centred: the drawn box spans the square, equally far from
    // opposite edges.
    int left = 64, right = -1, top = 64, bottom = -1;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (icon.getPixelAt(x, y).getAlpha() > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // Scaling keeps the proportions, so only the longer side has to touch both edges. The other
    // side may be off centre by one pixel from rounding.
    EXPECT_TRUE((left == 0 && right == 63) || (top == 0 && bottom == 63));
    EXPECT_NEAR(left, 63 - right, 1);
    EXPECT_NEAR(top, 63 - bottom, 1);
    // A size of 0 still gives an image one pixel wide, not an invalid one.
    EXPECT_EQ(RenderDrawableIcon(0, juce::Colours::red).getWidth(), 1);
}

TEST(Splash, ShowsItsSizeAndGoesAfterItsTime)
{
    KORV_REQUIRE_DISPLAY();
    korvtest::ShellProfile profile;
    juce::Component::SafePointer<juce::Component> splash(new Splash());
    EXPECT_EQ(splash->getWidth(), Splash::kWidth);
    EXPECT_EQ(splash->getHeight(), Splash::kHeight);
    EXPECT_TRUE(splash->isOnDesktop());
    EXPECT_TRUE(splash->isAlwaysOnTop());
    const juce::Image picture = korvtest::gui::Snapshot(*splash);
    EXPECT_EQ(picture.getPixelAt(0, 0), juce::Colours::black);  // the frame
    EXPECT_EQ(picture.getPixelAt(300, 170), juce::Colours::white);
    static_cast<Splash*>(splash.getComponent())->Show(0.2);
    EXPECT_TRUE(korvtest::gui::PumpUntil([&splash] { return splash == nullptr; }));
}

// The click goes to another window, not to the splash, so the splash has to notice clicks outside
// itself. The check before it shows that the splash was still up until then.
TEST(Splash, AClickAnywhereRemovesIt)
{
    KORV_REQUIRE_DISPLAY();
    korvtest::ShellProfile profile;
    auto* shown = new Splash();
    juce::Component::SafePointer<juce::Component> splash(shown);
    shown->Show(Splash::kAboutSeconds);
    korvtest::gui::DrainMessages();
    EXPECT_NE(splash, nullptr);
    juce::Component target;
    korvtest::gui::TestWindow window(target, 50, 50);
    window.Click(target, {10, 10});
    EXPECT_TRUE(korvtest::gui::PumpUntil([&splash] { return splash == nullptr; }));
}
