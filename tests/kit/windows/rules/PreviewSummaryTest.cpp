/*
 * Builds one set of facts step by step and checks the line described from it: empty for untouched
 * facts, then busy, failed and loaded.
 */
#include "kit/windows/rules/PreviewSummary.h"

#include <gtest/gtest.h>

TEST(PreviewSummary, TellsWhatThePreviewHolds)
{
    PreviewSummary::Facts facts;
    EXPECT_EQ(PreviewSummary::Describe(facts), "");
    facts.busy = true;
    EXPECT_EQ(PreviewSummary::Describe(facts), "Preview being made");
    facts.busy = false;
    facts.problem = "Unknown word\n\nLine (3):\nG99 Q";
    EXPECT_EQ(PreviewSummary::Describe(facts), "Preview failed: Unknown word");
    facts.problem = {};
    facts.loaded = true;
    facts.points = 12;
    facts.lines = 7;
    facts.minX = -1.5;
    facts.maxX = 100.0;
    facts.minY = 0.0004;
    facts.maxY = 50.1236;
    facts.minZ = -0.0001;
    facts.maxZ = 5.0;
    facts.length = 1234.5;
    // Coordinates round to three decimals without trailing zeros: 50.1236 gives 50.124, and
    // -0.0001 gives 0, not -0.
    EXPECT_EQ(PreviewSummary::Describe(facts),
              "Preview: 12 points of 7 lines, X -1.5 .. 100, Y 0 .. 50.124, Z 0 .. 5, path 1234.5 mm");
}
