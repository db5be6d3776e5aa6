/*
 * Builds DXF text group by group through chained calls, wraps it in sections and runs it through
 * DxfReader into a fresh Dxf2GCode. The entity helpers return a Groups whose text can be joined
 * with that of others and given to File, and File's result is what Read takes. The outcome keeps
 * the importer alive, so a test can look at its layers, paths and messages afterwards.
 */
#pragma once
// DXF text made by hand for the importer tests, and the importer's layers
// read back.
#include "converters/dxf/Dxf2GCode.h"
#include "converters/dxf/DxfReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace dxftest {

// Group lines: G(0, "LINE").G(10, 1.5) ...
struct Groups {
    std::string text;

    Groups& G(int code, const std::string& value)
    {
        text += std::to_string(code) + "\n" + value + "\n";
        return *this;
    }
    Groups& G(int code, double value)
    {
        std::ostringstream s;
        // 17 significant digits bring a double back unchanged when it is read: 0.1 is written as
        // 0.10000000000000001.
        s.precision(17);
        s << value;
        return G(code, s.str());
    }
    Groups& G(int code, int value) { return G(code, std::to_string(value)); }
    Groups& Point(int code, double x, double y, double z = 0.0)
    {
        // Y and Z follow X in steps of 10: Point(11, ...) writes the groups 11, 21 and 31.
        return G(code, x).G(code + 10, y).G(code + 20, z);
    }
};

// A whole file: the blocks and the entities in their sections.
inline std::string File(const std::string& entities, const std::string& blocks = "")
{
    std::string text = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n";
    // The blocks stand before the entities, so an INSERT names a block that has been read already.
    text += "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n";
    text += "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
    return text;
}

inline Groups Line(double x1, double y1, double x2, double y2, const char* layer = "0")
{
    Groups g;
    g.G(0, "LINE").G(8, layer).Point(10, x1, y1).Point(11, x2, y2);
    return g;
}

inline Groups Arc(double cx, double cy, double r, double a1, double a2, const char* layer = "0")
{
    Groups g;
    g.G(0, "ARC").G(8, layer).Point(10, cx, cy).G(40, r).G(50, a1).G(51, a2);
    return g;
}

inline Groups Block(const char* name, double bx, double by, const std::string& entities)
{
    Groups g;
    g.G(0, "BLOCK").G(8, "0").G(2, name).G(70, 0).Point(10, bx, by);
    // The entities belong to the block because they stand between BLOCK and ENDBLK.
    g.text += entities;
    g.G(0, "ENDBLK").G(8, "0");
    return g;
}

inline Groups Insert(const char* name, double x, double y, double sx = 1, double sy = 1, double angle = 0,
                     const char* layer = "0")
{
    Groups g;
    g.G(0, "INSERT").G(8, layer).G(2, name).Point(10, x, y).G(41, sx).G(42, sy).G(43, 1.0).G(50, angle);
    return g;
}

struct ReadResult {
    std::unique_ptr<Dxf2GCode> importer;
    bool ok = false;
    juce::String error;

    const ImportLayer* Layer(const char* name) const { return importer->Writer().FindLayer(name); }
    // The paths of a layer (none when it does not exist).
    std::vector<const ImportPath*> Paths(const char* name) const
    {
        // These pointers are borrowed from the importer: Read(text).Paths("0") would leave them
        // dangling once the temporary is gone, so keep the ReadResult in a variable.
        std::vector<const ImportPath*> paths;
        if (const ImportLayer* layer = Layer(name))
            for (const auto& path : layer->Paths)
                paths.push_back(path.get());
        return paths;
    }
    std::vector<juce::String> Messages() const { return importer->Messages(); }
    bool HasMessage(const char* part) const
    {
        for (const juce::String& m : Messages())
            if (m.contains(part))
                return true;
        return false;
    }
};

inline ReadResult Read(const std::string& text, size_t vertexLimit = Dxf2GCode::kMaxVertices)
{
    ReadResult r;
    r.importer = std::make_unique<Dxf2GCode>();
    // The limit has to be set before the read starts, because the importer is filled during it.
    r.importer->SetVertexLimit(vertexLimit);
    r.ok = DxfReader::Read(text, *r.importer, r.error);
    return r;
}

inline void ExpectVertex(const ImportVertex& v, double x, double y, double z, double bulge, double tolerance = 1e-8)
{
    EXPECT_NEAR(x, v.X, tolerance);
    EXPECT_NEAR(y, v.Y, tolerance);
    EXPECT_NEAR(z, v.Z, tolerance);
    EXPECT_NEAR(bulge, v.Bulge, tolerance);
}

} // namespace dxftest
