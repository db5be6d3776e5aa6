/*
 * Writes short tool paths through DxfFeedDrawing into a temporary file, reads the finished DXF
 * back and compares its structure and polylines. Draw produces the text, Groups splits it into
 * code and value pairs, and ReadEntities turns the ENTITIES section into polylines. ReadEntities
 * stops at the first thing out of order and leaves closedProperly false, so the tests check that
 * flag before they compare vertices.
 */
#include "converters/export/DxfFeedDrawing.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Group {
    int code;
    std::string value;
};

std::vector<Group> Groups(const std::string& text)
{
    std::vector<Group> groups;
    std::istringstream in(text);
    std::string code, value;
    // A group is two lines; a single line left at the end is dropped. getline removes just the
    // newline, so a carriage return would stay in the value and make comparisons fail.
    while (std::getline(in, code) && std::getline(in, value))
        groups.push_back({std::stoi(code), value});
    return groups;
}

struct Vertex {
    double x, y, z;
};

// The polylines of the ENTITIES section, each as its vertices.
struct Entities {
    std::vector<std::vector<Vertex>> polylines;
    // Runs parallel to polylines: layers[p] belongs to polylines[p].
    std::vector<std::string> layers;
    bool closedProperly = false; // SEQEND after every polyline, then ENDSEC and EOF
};

Entities ReadEntities(const std::vector<Group>& groups)
{
    Entities out;
    size_t i = 0;
    // Without an ENTITIES section i reaches the end, the loop below does not run and
    // closedProperly stays false.
    while (i < groups.size() && !(groups[i].code == 2 && groups[i].value == "ENTITIES"))
        ++i;
    bool open = false;
    for (++i; i < groups.size(); ++i) {
        const Group& g = groups[i];
        // Code 0 starts a new item; the groups between belong to the item before and are read
        // there.
        if (g.code != 0)
            continue;
        if (g.value == "POLYLINE") {
            // A POLYLINE inside an open one means that a SEQEND is lacking.
            if (open)
                return out;
            open = true;
            out.polylines.emplace_back();
            // The layer is expected directly after POLYLINE; at any other place it is recorded as
            // empty and the layer check fails.
            out.layers.push_back(groups[i + 1].code == 8 ? groups[i + 1].value : "");
        } else if (g.value == "VERTEX") {
            if (!open)
                return out;
            // A coordinate that is not in the file stays NAN, which equals nothing, so the
            // comparison in the test fails. In the same way flags stays -1 when group 70 is
            // absent.
            Vertex v{NAN, NAN, NAN};
            int flags = -1;
            for (size_t k = i + 1; k < groups.size() && groups[k].code != 0; ++k) {
                if (groups[k].code == 10) v.x = std::stod(groups[k].value);
                if (groups[k].code == 20) v.y = std::stod(groups[k].value);
                if (groups[k].code == 30) v.z = std::stod(groups[k].value);
                if (groups[k].code == 70) flags = std::stoi(groups[k].value);
            }
            EXPECT_EQ(flags, 32);
            out.polylines.back().push_back(v);
        } else if (g.value == "SEQEND") {
            if (!open)
                return out;
            open = false;
        } else if (g.value == "ENDSEC") {
            // EOF has to be the very last group, so text after it counts as a failure too.
            out.closedProperly = !open && i + 1 < groups.size() && groups[i + 1].value == "EOF"
                                 && i + 2 == groups.size();
            return out;
        } else {
            return out;
        }
    }
    return out;
}

struct Move {
    double x, y, z;
    // Passed to AddPoint unchanged. In the cases below 2 is a traverse and 3 to 6 are moves that
    // draw.
    int kind;
};

std::string Draw(const std::vector<Move>& moves, double unsetAxisValue = 0.0)
{
    // Declared first and so destroyed last: the folder outlives the ExportFile that writes into
    // it.
    korvtest::TempDir tmp;
    const juce::File target = tmp.file("out.dxf");
    ExportFile file(target);
    EXPECT_TRUE(file.Open());
    DxfFeedDrawing drawing;
    EXPECT_TRUE(drawing.Begin(file));
    for (const Move& m : moves) {
        // unsetAxisValue goes to the fourth axis, so a test can make an axis other than X, Y and Z
        // unknown.
        const double p[kAxisCount] = {m.x, m.y, m.z, unsetAxisValue, 0, 0, 0, 0, 0};
        drawing.AddPoint(p, m.kind);
    }
    // End comes before Commit, since the closing groups belong in the file that Commit puts in
    // place. The target is read after that.
    drawing.End();
    EXPECT_TRUE(file.Commit()) << file.Error();
    return korvtest::readFile(target);
}

} // namespace

TEST(DxfFeedDrawing, RunsOfFeedMovesBecomePolylinesOnLayerFeed)
{
    // The end of a traverse is the start of the next run: kinds 2, 3, 3 give one polyline of three
    // vertices. When a feed comes first no start is known, so its own end is the first vertex. A
    // traverse with no feed after it draws nothing.
    const struct {
        const char* name;
        std::vector<Move> moves;
        std::vector<std::vector<Vertex>> expected;
    } cases[] = {
        {"one traverse and two feeds",
         {{1, 2, 3, 2}, {4, 2, 3, 3}, {4, 6, 3, 3}},
         {{{1, 2, 3}, {4, 2, 3}, {4, 6, 3}}}},
        {"arc chords continue the run",
         {{0, 0, 0, 2}, {1, 0, 0, 3}, {1.5, 0.5, 0, 4}, {2, 1, 0, 4}},
         {{{0, 0, 0}, {1, 0, 0}, {1.5, 0.5, 0}, {2, 1, 0}}}},
        {"a traverse splits the runs",
         {{0, 0, 0, 2}, {1, 0, 0, 3}, {5, 5, 5, 2}, {6, 5, 5, 3}, {7, 5, 5, 5}},
         {{{0, 0, 0}, {1, 0, 0}}, {{5, 5, 5}, {6, 5, 5}, {7, 5, 5}}}},
        {"first move a feed: its start is unknown",
         {{1, 1, 1, 3}, {2, 1, 1, 3}},
         {{{1, 1, 1}, {2, 1, 1}}}},
        {"synchronised and probe moves are feeds", {{0, 0, 0, 2}, {0, 0, -1, 6}}, {{{0, 0, 0}, {0, 0, -1}}}},
        {"traverses only", {{0, 0, 0, 2}, {1, 1, 1, 2}}, {}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        const std::string text = Draw(c.moves);
        const Entities entities = ReadEntities(Groups(text));
        EXPECT_TRUE(entities.closedProperly) << c.name;
        // A wrong count ends the test here, before the loops index past the end of the result.
        ASSERT_EQ(entities.polylines.size(), c.expected.size()) << c.name;
        for (size_t p = 0; p < c.expected.size(); ++p) {
            EXPECT_EQ(entities.layers[p], "Feed") << c.name;
            ASSERT_EQ(entities.polylines[p].size(), c.expected[p].size()) << c.name;
            for (size_t v = 0; v < c.expected[p].size(); ++v) {
                // Allows a few units in the last place, so the file must carry the coordinates
                // with nearly full double precision.
                EXPECT_DOUBLE_EQ(entities.polylines[p][v].x, c.expected[p][v].x) << c.name;
                EXPECT_DOUBLE_EQ(entities.polylines[p][v].y, c.expected[p][v].y) << c.name;
                EXPECT_DOUBLE_EQ(entities.polylines[p][v].z, c.expected[p][v].z) << c.name;
            }
        }
    }
}

TEST(DxfFeedDrawing, PointsWithAnUnknownAxisWriteNoEmptyPolylines)
{
    // every point has an axis that is not set: no vertex can be written, so
    // no POLYLINE appears at all
    const std::string text = Draw({{0, 0, 0, 2}, {1, 0, 0, 3}, {2, 0, 0, 3}}, NAN);
    const Entities entities = ReadEntities(Groups(text));
    EXPECT_TRUE(entities.closedProperly);
    EXPECT_TRUE(entities.polylines.empty());
    // Searches the whole text, because ReadEntities would not notice a polyline outside the
    // ENTITIES section.
    EXPECT_EQ(text.find("POLYLINE"), std::string::npos);
}

TEST(DxfFeedDrawing, HeaderTablesAndBlocksForR12)
{
    const std::vector<Group> groups = Groups(Draw({}));
    ASSERT_GE(groups.size(), 4u);
    EXPECT_EQ(groups[0].code, 999);
    EXPECT_EQ(groups[0].value, "Korvander");
    EXPECT_EQ(groups[1].value, "SECTION");
    EXPECT_EQ(groups[2].value, "HEADER");
    EXPECT_EQ(groups[3].value, "$ACADVER");
    EXPECT_EQ(groups[4].value, "AC1009");
    std::vector<std::string> layers, tables, blocks;
    // Stops one short of the end because the name is taken from the group after the match. Testing
    // for code 0 keeps the table that is itself named LAYER apart from the layer entries.
    for (size_t i = 0; i + 1 < groups.size(); ++i) {
        if (groups[i].code == 0 && groups[i].value == "LAYER")
            layers.push_back(groups[i + 1].value);
        if (groups[i].code == 0 && groups[i].value == "TABLE")
            tables.push_back(groups[i + 1].value);
        if (groups[i].code == 0 && groups[i].value == "BLOCK")
            blocks.push_back(groups[i + 1 + (groups[i + 1].code == 5)].value);
    }
    EXPECT_EQ(layers, (std::vector<std::string>{"0", "Feed", "Traverse"}));
    EXPECT_EQ(blocks, (std::vector<std::string>{"*MODEL_SPACE", "*PAPER_SPACE", "*PAPER_SPACE0"}));
    // Layers and blocks are compared in order, while for the tables being present is enough.
    for (const char* table : {"APPID", "VPORT", "LTYPE", "LAYER", "STYLE", "VIEW", "UCS", "DIMSTYLE"})
        EXPECT_NE(std::find(tables.begin(), tables.end(), table), tables.end()) << table;
}
