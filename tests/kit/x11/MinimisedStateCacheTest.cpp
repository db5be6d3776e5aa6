#include "kit/x11/MinimisedStateCache.h"

#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

// What the framework asks whenever it tests whether a component shows (in
// setBounds and repaint among others) is answered by the server once and
// then from the cache, with the server's answer.
TEST(MinimisedStateCache, TheFrameworksMinimisedAskReachesTheServerOncePerHold)
{
    KORV_REQUIRE_DISPLAY();
    juce::Component content;
    korvtest::gui::TestWindow window(content, 200, 100);
    juce::ComponentPeer* peer = window.Peer();
    ASSERT_NE(peer, nullptr);
    const bool uncached = peer->isMinimised();

    ASSERT_TRUE(MinimisedStateCache::Install());
    ASSERT_TRUE(MinimisedStateCache::Install()); // once per process
    MinimisedStateCache::Forget();
    const MinimisedStateCache::Counts before = MinimisedStateCache::GetCounts();
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(peer->isMinimised(), uncached);
        EXPECT_TRUE(content.isShowing());
        content.setBounds(0, 0, 200 - i % 2, 100);
    }
    const MinimisedStateCache::Counts during = MinimisedStateCache::GetCounts();
    EXPECT_EQ(during.fromServer - before.fromServer, 1);
    EXPECT_GE(during.fromCache - before.fromCache, 39);

    MinimisedStateCache::Forget();
    EXPECT_EQ(peer->isMinimised(), uncached);
    EXPECT_EQ(MinimisedStateCache::GetCounts().fromServer - during.fromServer, 1);
}
