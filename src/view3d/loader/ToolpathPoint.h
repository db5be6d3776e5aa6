#pragma once
// One point of the previewed toolpath: the end of a move (or of an arc
// chord), in the layout the 3D view uploads unchanged as a vertex buffer
// (stride 48, positions of the three axis groups at 0, 12 and 24, the colour
// at 36, the program line at 40, which the picking pass reads as a colour).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Move kinds as the interpreter reports them.
enum ToolpathMoveType : int32_t {
    kMoveTraverse = 2,
    kMoveLine = 3,
    kMoveArcChord = 4,
    kMoveSynchronised = 5,
    kMoveProbe = 6,
};

struct ToolpathPoint {
    float position[9];  // X Y Z A B C U V W: end position plus the display origin of each axis
    int32_t typeOrColour; // while loading the move type; once loaded the colour, bytes R, G, B, A in memory order
    int32_t line;       // 0-based program line of the move
    float length;       // path length from the start up to this point
};

static_assert(std::is_standard_layout_v<ToolpathPoint> && std::is_trivially_copyable_v<ToolpathPoint>,
              "points are copied to the graphics card as bytes");
static_assert(sizeof(ToolpathPoint) == 48, "the vertex stride of the toolpath buffers");
static_assert(offsetof(ToolpathPoint, position) == 0, "axis group XYZ at 0");
static_assert(offsetof(ToolpathPoint, position) + 3 * sizeof(float) == 12, "axis group ABC at 12");
static_assert(offsetof(ToolpathPoint, position) + 6 * sizeof(float) == 24, "axis group UVW at 24");
static_assert(offsetof(ToolpathPoint, typeOrColour) == 36, "the per-point colour at 36");
static_assert(offsetof(ToolpathPoint, line) == 40, "the picking colour (line index) at 40");
static_assert(offsetof(ToolpathPoint, length) == 44, "the cumulative length at 44");

// The colour field's value for the bytes red, green, blue, alpha in memory
// order, whatever the machine's byte order. Inline: the colour pass packs one
// for every point.
inline int32_t PackPointColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    const uint8_t bytes[4] = {red, green, blue, alpha};
    int32_t colour = 0;
    std::memcpy(&colour, bytes, sizeof colour);
    return colour;
}
// The four bytes of a colour field in memory order.
void UnpackPointColour(int32_t colour, uint8_t (&rgba)[4]);
