// The loader under ThreadSanitizer (scripts/test --tsan): program writers
// (message-thread writers and an import's commit on its converter thread)
// replace the program while previews run, requests start, clear, reload and
// abort them, and readers like the 3D view's render thread, the listing, the
// simulation slider and the system parameters read what is published the
// whole time. Every thread does a fixed amount of work; no step waits on
// time. Afterwards the last program is previewed in full.
#include "LoaderTestImporter.h"
#include "LoaderTestSupport.h"
#include "interpreter/params/StateProviders.h"
#include "view3d/loader/GCodeLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using loadertest::kSafetyWaitMs;

namespace {

// A program of `lines` zigzag moves, every one of them shifted by `shift`.
std::string Zigzag(int lines, int shift)
{
    std::string text = "G21 G90 G94 F1200\nG0 X" + std::to_string(shift) + "\n";
    for (int i = 0; i < lines; ++i) {
        text += "G1 X" + std::to_string(shift + i) + " Y" + std::to_string(i % 2) + "\n";
        if (i % 7 == 0)
            text += "(a comment)\n";
    }
    return text + "M30\n";
}

// What every published toolpath must satisfy, whoever reads it.
int CheckToolpath(const Toolpath& t)
{
    int problems = 0;
    float length = 0.0f;
    for (int i = 0; i < t.PointCount(); ++i) {
        const ToolpathPoint* p = t.Point(i);
        if (p == nullptr || p->line < 0 || p->line >= t.LineCount() || p->length < length)
            ++problems;
        else
            length = p->length;
    }
    for (int line = 0; line < t.LineCount(); ++line) {
        t.ForEachRun(line, [&](ToolpathRunSpan run) {
            if (run.first < 0 || run.count <= 0 || run.first + run.count > t.PointCount())
                ++problems;
        });
    }
    return problems;
}

// Uploads every chunk of each new toolpath, as the renderer does, and draws
// the selected lines' runs.
void RenderThread(const GCode_Loader& loader, const std::atomic<bool>& done, std::atomic<int>& problems)
{
    uint64_t uploaded = 0;
    while (!done.load()) {
        if (loader.PublishedGeneration() == uploaded) {
            std::this_thread::yield();
            continue;
        }
        const ToolpathSnapshot t = loader.Snapshot();
        uploaded = t->Generation();
        double sum = 0.0;
        for (int c = 0; c < t->Points().ChunkCount(); ++c) {
            const ToolpathPoint* chunk = t->Points().ChunkPoints(c);
            for (int i = 0; i < t->Points().ChunkPointCount(c); ++i)
                sum += chunk[i].position[0] + chunk[i].typeOrColour;
        }
        const auto selected = loader.GetSelectedLines();
        for (const int32_t lineFrom1 : *selected) {
            t->ForEachRun(lineFrom1 - 1, [&](ToolpathRunSpan run) {
                if (t->Point(run.first + run.count - 1) == nullptr)
                    ++problems;
            });
        }
        problems += CheckToolpath(*t);
        (void)sum;
    }
}

// Selects lines and reads the position of the move before them, as the
// listing does.
void ListingThread(GCode_Loader& loader, std::atomic<int>& problems)
{
    for (int round = 0; round < 400; ++round) {
        const ToolpathSnapshot t = loader.Snapshot();
        const int line = t->LineCount() > 0 ? (round * 37) % t->LineCount() : 0;
        loader.SetSelectedLines({line + 1, line + 2});
        ToolpathRunSpan run;
        if (t->IsLoaded() && t->Runs().FirstRun(line, run) && t->Point(run.first + run.count - 1) == nullptr)
            ++problems;
        (void)loader.IsLoaded();
        (void)loader.StartRefusal();
        std::this_thread::yield();
    }
}

// Walks the path by length, as the simulation slider does, and reads the
// system parameters' figures.
void SliderThread(const GCode_Loader& loader, std::atomic<int>& problems)
{
    for (int round = 0; round < 400; ++round) {
        const ToolpathSnapshot t = loader.Snapshot();
        const double total = t->Figures().totalLength;
        const int i = t->FindByLength(static_cast<float>(total * (round % 10) / 10.0));
        if (t->PointCount() > 0 && (i < 0 || i > t->PointCount()))
            ++problems;
        for (int k = i; k > 0 && k > i - 5; --k) {
            if (k < t->PointCount() && t->Point(k - 1) == nullptr)
                ++problems;
        }
        (void)Interpreter::StateProviders::GetPreviewFigures();
        (void)loader.GetEstimatedTime();
        std::this_thread::yield();
    }
}

} // namespace

TEST(LoaderThreads, WritersRestartPreviewsWhileReadersReadThePublishedToolpath)
{
    loadertest::LoaderEnvironment environment;
    loadertest::PostRecorder posts;
    theSettings.displayLineLimit = 0;
    theSettings.displayTimeLimit = 0;
    GCode_Loader loader;
    SetTheGCodeLoader(&loader);

    std::atomic<bool> done{false};
    std::atomic<int> problems{0};
    std::thread render(RenderThread, std::cref(loader), std::cref(done), std::ref(problems));
    std::thread listing(ListingThread, std::ref(loader), std::ref(problems));
    std::thread slider(SliderThread, std::cref(loader), std::ref(problems));
    std::thread requests([&] {
        for (int round = 0; round < 60; ++round) {
            switch (round % 5) {
            case 0: loader.StartLoading(); break;
            case 1: loader.Reload(); break;
            case 2: loader.ClearPreview(); break;
            case 3: loader.RequestAbort(); break;
            default: loader.StartLoading(); break;
            }
            std::this_thread::yield();
        }
    });
    std::thread importing([&] {
        loadertest::TestImporter importer;
        for (int round = 0; round < 6; ++round) {
            std::vector<std::string> lines{"G21 G90 F600"};
            for (int i = 0; i < 300; ++i)
                lines.push_back("G1 X" + std::to_string(i) + " Y" + std::to_string((i + round) % 3));
            lines.push_back("M30");
            if (importer.Start(lines))
                importer.WaitUntilDone(kSafetyWaitMs);
        }
    });
    for (int round = 0; round < 40; ++round) {
        const auto then = round % 4 == 3 ? ProgramWriteScope::Then::ClearPreview : ProgramWriteScope::Then::Preview;
        ASSERT_TRUE(loadertest::WriteProgram(round % 4 == 3 ? std::string() : Zigzag(200 + 50 * round, round), then));
    }

    requests.join();
    importing.join();
    listing.join();
    slider.join();
    // The last word: a program of its own, previewed to the end.
    ASSERT_TRUE(loadertest::WriteProgram(Zigzag(500, 1000)));
    ASSERT_TRUE(loader.WaitUntilIdle(kSafetyWaitMs));
    done = true;
    render.join();

    EXPECT_EQ(problems.load(), 0);
    EXPECT_TRUE(loader.IsLoaded());
    const ToolpathSnapshot t = loader.Snapshot();
    EXPECT_EQ(t->LineCount(), theProgram.GetLineCount());
    EXPECT_EQ(t->Point(0)->position[0], 1000.0f);
    EXPECT_EQ(CheckToolpath(*t), 0);
    SetTheGCodeLoader(nullptr);
}
