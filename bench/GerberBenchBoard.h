#pragma once
// A generated circuit board of real size for the Gerber benchmarks: a copper
// pour (a region with a clearance cut by clear flashes and tracks, as CAM
// tools write it), rows of IC pads (rectangles, KiCad's rounded-rectangle
// macro, round pads with holes), vias, and tracks with 45 degree bends and
// arcs joining the pads. Deterministic: the same arguments give the same text.
#include <cmath>
#include <cstdint>
#include <string>

namespace gerberbench {

class BoardText {
public:
    void Line(const std::string& text) { out += text + "\n"; }
    void Move(long x, long y, const char* d) { out += "X" + std::to_string(x) + "Y" + std::to_string(y) + d + "*\n"; }
    std::string out;
};

// Small pseudo-random numbers, the same on every machine.
class Lcg {
public:
    explicit Lcg(uint32_t seed) : state(seed) {}
    uint32_t Next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    long Range(long lo, long hi) { return lo + static_cast<long>(Next() % static_cast<uint32_t>(hi - lo + 1)); }

private:
    uint32_t state;
};

// A board of about `components` ICs of 16 to 48 pads each, so roughly
// components x 60 objects. Units: millimetres in format 4.6 (nanometres).
inline std::string RealSizedBoard(int components, uint32_t seed = 28)
{
    constexpr long kMm = 1000000;
    BoardText b;
    b.Line("G04 generated board for the benchmark*");
    b.Line("%FSLAX46Y46*%");
    b.Line("%MOMM*%");
    b.Line("%AMRoundRect*");
    b.Line("0 Rectangle with rounded corners*");
    b.Line("4,1,4,$2,$3,$4,$5,$6,$7,$8,$9,$2,$3,0*");
    b.Line("1,1,$1+$1,$2,$3*");
    b.Line("1,1,$1+$1,$4,$5*");
    b.Line("1,1,$1+$1,$6,$7*");
    b.Line("1,1,$1+$1,$8,$9*");
    b.Line("20,1,$1+$1,$2,$3,$4,$5,0*");
    b.Line("20,1,$1+$1,$4,$5,$6,$7,0*");
    b.Line("20,1,$1+$1,$6,$7,$8,$9,0*");
    b.Line("20,1,$1+$1,$8,$9,$2,$3,0*%");
    b.Line("%ADD10R,0.600000X1.500000*%");
    b.Line("%ADD11RoundRect,0.100000X-0.300000X-0.700000X0.300000X-0.700000X0.300000X0.700000X-0.300000X0.700000*%");
    b.Line("%ADD12C,1.700000X1.000000*%");
    b.Line("%ADD13C,0.800000*%");
    b.Line("%ADD14C,0.250000*%");
    b.Line("%ADD15C,0.400000*%");
    b.Line("%ADD16C,1.200000*%");
    b.Line("%ADD17O,1.000000X1.800000*%");

    const int columns = 12;
    const long pitch = 16 * kMm;
    const int rows = (components + columns - 1) / columns;
    const long width = columns * pitch + 10 * kMm;
    const long height = rows * pitch + 10 * kMm;
    Lcg random(seed);

    // The pour over the lower left quarter, its outline notched along the top.
    b.Line("G36*");
    b.Move(0, 0, "D02");
    b.Move(width / 2, 0, "D01");
    b.Move(width / 2, height / 2, "D01");
    for (long x = width / 2; x > 0; x -= kMm) {
        b.Move(x, height / 2 - (x / kMm % 2) * kMm / 2, "D01");
    }
    b.Move(0, height / 2, "D01");
    b.Move(0, 0, "D01");
    b.Line("G37*");

    struct Pad {
        long x, y;
    };
    std::string tracks;
    Pad previous{0, 0};
    bool havePrevious = false;
    int vias = 0;
    for (int c = 0; c < components; ++c) {
        const long cx = (c % columns) * pitch + 8 * kMm;
        const long cy = (c / columns) * pitch + 8 * kMm;
        const int side = static_cast<int>(random.Range(4, 12));
        const int kind = c % 3;
        const bool inPour = cx < width / 2 && cy < height / 2;
        b.Line(kind == 0 ? "D10*" : kind == 1 ? "D11*" : "D12*");
        std::string padsText;
        Pad first{0, 0}, last{0, 0};
        for (int row = 0; row < 2; ++row) {
            for (int i = 0; i < side; ++i) {
                const long x = cx - side * 635000L + i * 1270000L;
                const long y = cy + (row == 0 ? -4 : 4) * kMm;
                if (inPour) {
                    // The clearance around the pad, cut out of the pour.
                    b.Line("%LPC*%");
                    b.Line("D16*");
                    b.Move(x, y, "D03");
                    b.Line("%LPD*%");
                    b.Line(kind == 0 ? "D10*" : kind == 1 ? "D11*" : "D12*");
                }
                b.Move(x, y, "D03");
                if (i == 0 && row == 0)
                    first = {x, y};
                last = {x, y};
            }
        }
        // Tracks from every pad of the lower row fanning out downwards with a
        // 45 degree bend, then a via.
        for (int i = 0; i < side; ++i) {
            const long x = cx - side * 635000L + i * 1270000L;
            const long y = cy - 4 * kMm;
            const long bend = random.Range(1, 2) * kMm;
            tracks += "X" + std::to_string(x) + "Y" + std::to_string(y) + "D02*\n";
            tracks += "X" + std::to_string(x) + "Y" + std::to_string(y - bend) + "D01*\n";
            tracks += "X" + std::to_string(x + kMm / 2) + "Y" + std::to_string(y - bend - kMm / 2) + "D01*\n";
            if (++vias % 4 == 0)
                tracks += "D13*\nX" + std::to_string(x + kMm / 2) + "Y" + std::to_string(y - bend - kMm / 2) +
                          "D03*\nD14*\n";
        }
        // The upper row's first and last pads joined by an arc over the part.
        tracks += "D15*\nG75*\n";
        tracks += "X" + std::to_string(first.x) + "Y" + std::to_string(first.y + 8 * kMm) + "D02*\n";
        tracks += "G02X" + std::to_string(last.x) + "Y" + std::to_string(last.y) + "I" +
                  std::to_string((last.x - first.x) / 2) + "J0D01*\nG01*\nD14*\n";
        // A bus from this part to the one before it.
        if (havePrevious) {
            tracks += "X" + std::to_string(previous.x) + "Y" + std::to_string(previous.y) + "D02*\n";
            tracks += "X" + std::to_string(previous.x) + "Y" + std::to_string(first.y) + "D01*\n";
            tracks += "X" + std::to_string(first.x) + "Y" + std::to_string(first.y) + "D01*\n";
        }
        previous = last;
        havePrevious = true;
    }
    b.Line("D14*");
    b.out += tracks;
    // Mounting holes as oval pads in the corners.
    b.Line("D17*");
    b.Move(2 * kMm, 2 * kMm, "D03");
    b.Move(width - 2 * kMm, 2 * kMm, "D03");
    b.Move(2 * kMm, height - 2 * kMm, "D03");
    b.Move(width - 2 * kMm, height - 2 * kMm, "D03");
    b.Line("M02*");
    return b.out;
}

// One macro of `primitives` circles along a line, flashed `flashes` times
// on a grid.
inline std::string ManyPrimitiveMacroFlashes(int primitives, int flashes)
{
    BoardText b;
    b.Line("%FSLAX46Y46*%");
    b.Line("%MOMM*%");
    std::string macro = "%AMMANY*\n";
    for (int i = 0; i < primitives; ++i)
        macro += "1,1,0.2," + std::to_string(i * 0.004) + ",0*\n";
    b.out += macro.substr(0, macro.size() - 1) + "%\n";
    b.Line("%ADD10MANY*%");
    b.Line("D10*");
    for (int i = 0; i < flashes; ++i)
        b.Move((i % 100) * 3000000L, (i / 100) * 1000000L, "D03");
    b.Line("M02*");
    return b.out;
}

// `flashes` small pads as a board of passives has them: pairs of 0.6 x 0.5
// mm rectangles (0402 parts; every fourth row of them turned) and rows of
// round 0.5 mm test points, on a 2 mm grid, about 20 bytes a flash.
inline std::string ManySmallFlashes(int flashes)
{
    BoardText b;
    b.Line("G04 generated board of many small pads*");
    b.Line("%FSLAX46Y46*%");
    b.Line("%MOMM*%");
    b.Line("%ADD10R,0.600000X0.500000*%");
    b.Line("%ADD11R,0.500000X0.600000*%");
    b.Line("%ADD12C,0.500000*%");
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(flashes) / 2.0)));
    int aperture = -1;
    for (int i = 0; i < flashes; ++i) {
        const int part = i / 2;
        const long x = (part % columns) * 2000000L;
        const long y = (part / columns) * 2000000L;
        const int row = part / columns;
        const int kind = row % 7 == 6 ? 12 : row % 4 == 3 ? 11 : 10;
        if (kind != aperture) {
            b.Line("D" + std::to_string(kind) + "*");
            aperture = kind;
        }
        const long shift = i % 2 == 0 ? -500000L : 500000L;
        if (kind == 11)
            b.Move(x, y + shift, "D03");
        else
            b.Move(x + shift, y, "D03");
    }
    b.Line("M02*");
    return b.out;
}

// One aperture macro written over `lines` lines of circle primitives.
inline std::string LongMacro(int lines)
{
    std::string text = "%FSLAX24Y24*%\n%MOMM*%\n%AMHC*\n";
    for (int i = 0; i < lines; ++i)
        text += "1,1,0.1," + std::to_string(i * 0.01) + ",0*\n";
    text += "%\n%ADD10C,0.2*%\nD10*\nX0Y0D03*\nM02*\n";
    return text;
}

} // namespace gerberbench
