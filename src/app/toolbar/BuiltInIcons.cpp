/*
 * Draws the toolbar icons in code and hands them out as serialised paths, keyed by command id.
 * Small shape helpers make the parts, Combined merges them into one path, and Build picks the
 * drawing for an id. Find runs Build over a fixed list of ids on its first call and answers from
 * that table afterwards. The paths carry no colour; ColourOf supplies it separately. An id needs
 * both a case in Build and a place in Find's list.
 */
#include "app/toolbar/BuiltInIcons.h"

#include <map>

namespace BuiltInIcons {

namespace IconShapes {

// Every icon is drawn in a box of about 28 x 28 units; DrawButtonImage
// scales and centres it.
constexpr float kLine = 2.6f;

// Turns line art into the outline of its stroke. The stored path holds geometry but no pen width,
// so the thickness has to become part of the shape. The stroke spreads half the width to each
// side: with 2.6, that is 1.3 units beyond the line.
juce::Path Stroked(const juce::Path& lines, float width = kLine)
{
    juce::Path outline;
    juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath(outline, lines);
    return outline;
}

juce::Path Line(float x0, float y0, float x1, float y1)
{
    juce::Path p;
    p.startNewSubPath(x0, y0);
    p.lineTo(x1, y1);
    return p;
}

juce::Path Triangle(float x0, float y0, float x1, float y1, float x2, float y2)
{
    juce::Path p;
    p.addTriangle(x0, y0, x1, y1, x2, y2);
    return p;
}

juce::Path Octagon(float cx, float cy, float r)
{
    juce::Path p;
    for (int i = 0; i < 8; ++i) {
        // Angles run clockwise from the top, and the half step turns the shape so that it has a
        // flat top edge and not a corner there. With centre (14, 14) and radius 12.5, corner 0 is
        // at 22.5 degrees, about (18.8, 2.5), and corner 7 at 337.5 degrees, about (9.2, 2.5);
        // closeSubPath draws the top edge between them.
        const float a = juce::MathConstants<float>::twoPi * (static_cast<float>(i) + 0.5f) / 8.0f;
        const juce::Point<float> q(cx + r * std::sin(a), cy - r * std::cos(a));
        if (i == 0)
            p.startNewSubPath(q);
        else
            p.lineTo(q);
    }
    p.closeSubPath();
    return p;
}

juce::Path Combined(std::initializer_list<juce::Path> parts)
{
    juce::Path all;
    for (const juce::Path& part : parts)
        all.addPath(part);
    // Parts overlap, as where the two lines of a crosshair cross. Under the even-odd rule an area
    // covered twice would come out as a hole.
    all.setUsingNonZeroWinding(true);
    return all;
}

juce::Path Frame(float x, float y, float w, float h)
{
    juce::Path p;
    p.addRectangle(x, y, w, h);
    return Stroked(p);
}

// A magnifier with something in its lens.
juce::Path Magnifier(const juce::Path& inside)
{
    // The lens is centred on (11, 11) and its rim reaches inwards to a radius of 7.7, so inside
    // must be drawn around that point and stay within it. Line art must arrive already stroked,
    // since inside is added as it is. The handle starts at (17, 17), about 8.5 from the centre, so
    // that it runs into the rim without a gap.
    juce::Path lens;
    lens.addEllipse(2.0f, 2.0f, 18.0f, 18.0f);
    return Combined({Stroked(lens), Stroked(Line(17.0f, 17.0f, 26.0f, 26.0f), 4.0f), inside});
}

// A crosshair of the work zero.
juce::Path Crosshair(float cx, float cy, float r)
{
    juce::Path ring;
    ring.addEllipse(cx - r, cy - r, 2 * r, 2 * r);
    // The hairs run 3 units past the ring and their round caps add 1 more: with centre (14, 14)
    // and radius 8 they cover 2 to 26, inside the box of 28.
    return Combined({Stroked(ring), Stroked(Line(cx - r - 3, cy, cx + r + 3, cy), 2.0f),
                     Stroked(Line(cx, cy - r - 3, cx, cy + r + 3), 2.0f)});
}

juce::Path Arrow(float x0, float y0, float x1, float y1)
{
    const juce::Line<float> shaft(x0, y0, x1, y1);
    juce::Path head;
    // The tip lies at the second point, so the order of the points sets the direction. addArrow
    // gives a closed shape with its own thickness, which needs no stroking.
    head.addArrow(shaft, 2.6f, 9.0f, 8.0f);
    return head;
}

juce::Path House()
{
    juce::Path roof;
    roof.startNewSubPath(2.0f, 14.0f);
    roof.lineTo(14.0f, 3.0f);
    roof.lineTo(26.0f, 14.0f);
    juce::Path body;
    body.startNewSubPath(6.0f, 12.0f);
    body.lineTo(6.0f, 26.0f);
    body.lineTo(22.0f, 26.0f);
    body.lineTo(22.0f, 12.0f);
    juce::Path door;
    door.addRectangle(11.5f, 18.0f, 5.0f, 8.0f);
    return Combined({Stroked(roof), Stroked(body), door});
}

juce::Path Drop(float cx, float top, float size)
{
    juce::Path drop;
    drop.startNewSubPath(cx, top);
    // The curves go from the tip down the right side, round the bottom and back up the left. The
    // lowest point is 0.975 of size below the tip, not the 1.05 of the control points: Drop(14, 1,
    // 18) spans y 1 to about 18.6 and x 5 to 23.
    drop.cubicTo(cx + size * 0.1f, top + size * 0.35f, cx + size * 0.5f, top + size * 0.55f, cx + size * 0.5f, top + size * 0.75f);
    drop.cubicTo(cx + size * 0.5f, top + size * 1.05f, cx - size * 0.5f, top + size * 1.05f, cx - size * 0.5f, top + size * 0.75f);
    drop.cubicTo(cx - size * 0.5f, top + size * 0.55f, cx - size * 0.1f, top + size * 0.35f, cx, top);
    drop.closeSubPath();
    return drop;
}

// A flag on a pole with a number of bars.
juce::Path Flag(int bars)
{
    juce::Path flag;
    flag.addTriangle(6.0f, 3.0f, 22.0f, 8.0f, 6.0f, 13.0f);
    juce::Path marks;
    for (int i = 0; i < bars; ++i)
        marks.addRectangle(10.0f + 6.0f * static_cast<float>(i), 18.0f, 3.0f, 8.0f);
    return Combined({Stroked(Line(6.0f, 3.0f, 6.0f, 26.0f)), flag, marks});
}

// A tool (an end mill) above a surface.
juce::Path ToolOverSurface(bool sensor)
{
    juce::Path shank;
    shank.addRectangle(11.0f, 1.0f, 6.0f, 8.0f);
    juce::Path flute;
    flute.addRectangle(12.0f, 9.0f, 4.0f, 9.0f);
    juce::Path surface = sensor ? juce::Path() : Stroked(Line(2.0f, 26.0f, 26.0f, 26.0f));
    if (sensor)
        surface.addRectangle(7.0f, 22.0f, 14.0f, 5.0f);
    return Combined({shank, flute, surface, Arrow(24.0f, 8.0f, 24.0f, 19.0f)});
}

juce::Path Build(int commandId)
{
    switch (commandId) {
    case 229: { // emergency stop: a stop sign's rim around a bar
        juce::Path bar;
        bar.addRoundedRectangle(7.0f, 11.5f, 14.0f, 5.0f, 1.5f);
        return Combined({Stroked(Octagon(14.0f, 14.0f, 12.5f), 3.0f), bar});
    }
    case 3: { // open
        juce::Path folder;
        folder.startNewSubPath(2.0f, 7.0f);
        folder.lineTo(10.0f, 7.0f);
        folder.lineTo(12.0f, 10.0f);
        folder.lineTo(26.0f, 10.0f);
        folder.lineTo(26.0f, 24.0f);
        folder.lineTo(2.0f, 24.0f);
        folder.closeSubPath();
        return Stroked(folder);
    }
    case 230: return Triangle(6.0f, 3.0f, 25.0f, 14.0f, 6.0f, 25.0f);
    case 231: {
        juce::Path square;
        square.addRectangle(5.0f, 5.0f, 18.0f, 18.0f);
        return square;
    }
    case 232: {
        juce::Path bars;
        bars.addRectangle(6.0f, 4.0f, 6.0f, 20.0f);
        bars.addRectangle(16.0f, 4.0f, 6.0f, 20.0f);
        return bars;
    }
    case 157: { // top view: a square seen from above with a centre mark
        juce::Path dot;
        dot.addEllipse(11.0f, 11.0f, 6.0f, 6.0f);
        return Combined({Frame(3.0f, 3.0f, 22.0f, 22.0f), dot});
    }
    case 158: { // side view
        juce::Path side;
        side.addRectangle(16.0f, 3.0f, 9.0f, 22.0f);
        return Combined({Frame(3.0f, 3.0f, 22.0f, 22.0f), side});
    }
    case 159: { // front view
        juce::Path front;
        front.addRectangle(3.0f, 16.0f, 22.0f, 9.0f);
        return Combined({Frame(3.0f, 3.0f, 22.0f, 22.0f), front});
    }
    case 160: { // perspective: a cube
        juce::Path cube;
        cube.startNewSubPath(14.0f, 2.0f);
        cube.lineTo(25.0f, 8.0f);
        cube.lineTo(25.0f, 20.0f);
        cube.lineTo(14.0f, 26.0f);
        cube.lineTo(3.0f, 20.0f);
        cube.lineTo(3.0f, 8.0f);
        cube.closeSubPath();
        cube.startNewSubPath(3.0f, 8.0f);
        cube.lineTo(14.0f, 14.0f);
        cube.lineTo(25.0f, 8.0f);
        cube.startNewSubPath(14.0f, 14.0f);
        cube.lineTo(14.0f, 26.0f);
        return Stroked(cube, 2.2f);
    }
    case 161: return Magnifier(Combined({Stroked(Line(7.0f, 11.0f, 15.0f, 11.0f)), Stroked(Line(11.0f, 7.0f, 11.0f, 15.0f))}));
    case 162: return Magnifier(Stroked(Line(7.0f, 11.0f, 15.0f, 11.0f)));
    case 163: {
        juce::Path dot;
        dot.addEllipse(8.5f, 8.5f, 5.0f, 5.0f);
        return Magnifier(dot);
    }
    case 164: {
        juce::Path part;
        part.addRectangle(7.5f, 7.5f, 7.0f, 7.0f);
        return Magnifier(part);
    }
    case 262: return Combined({Drop(7.0f, 4.0f, 8.0f), Drop(20.0f, 4.0f, 8.0f), Drop(13.5f, 15.0f, 8.0f)});
    case 263: {
        juce::Path waves;
        waves.startNewSubPath(2.0f, 25.0f);
        waves.quadraticTo(6.0f, 22.0f, 10.0f, 25.0f);
        waves.quadraticTo(14.0f, 28.0f, 18.0f, 25.0f);
        waves.quadraticTo(22.0f, 22.0f, 26.0f, 25.0f);
        return Combined({Drop(14.0f, 1.0f, 18.0f), Stroked(waves, 2.0f)});
    }
    case 264: { // spindle: a turning ring around the axis
        juce::Path ring;
        // Arc angles also run clockwise from the top, so 0.4 to 2 pi - 0.4 leaves a gap of 0.8
        // radians there. The ring ends at about (9.7, 3.9), where the arrow takes over and points
        // into the gap.
        ring.addCentredArc(14.0f, 14.0f, 11.0f, 11.0f, 0.0f, 0.4f, juce::MathConstants<float>::twoPi - 0.4f, true);
        juce::Path axis;
        axis.addEllipse(10.0f, 10.0f, 8.0f, 8.0f);
        return Combined({Stroked(ring), axis, Arrow(9.0f, 3.5f, 14.5f, 3.0f)});
    }
    case 882: return Combined({Crosshair(18.0f, 18.0f, 5.0f), Arrow(3.0f, 3.0f, 13.0f, 13.0f)}); // move to zero
    case 895: { // X and Y to zero
        return Combined({Stroked(Line(3.0f, 25.0f, 25.0f, 25.0f)), Stroked(Line(3.0f, 3.0f, 3.0f, 25.0f)),
                         Arrow(18.0f, 10.0f, 8.0f, 20.0f)});
    }
    case 897: return Flag(1);
    case 898: return Flag(2);
    case 946: { // work offset to zero: the crosshair at the origin of the axes
        return Combined({Crosshair(14.0f, 14.0f, 7.0f), Stroked(Line(2.0f, 26.0f, 26.0f, 2.0f), 2.0f)});
    }
    case 939: return Crosshair(14.0f, 14.0f, 8.0f);
    case 932: return Combined({Stroked(Line(3.0f, 25.0f, 25.0f, 25.0f)), Arrow(14.0f, 3.0f, 14.0f, 22.0f)});
    case 941: { // work position measure: a probe touching the work
        juce::Path ball;
        ball.addEllipse(10.5f, 15.0f, 7.0f, 7.0f);
        return Combined({Stroked(Line(14.0f, 1.0f, 14.0f, 16.0f)), ball, Stroked(Line(2.0f, 25.0f, 26.0f, 25.0f))});
    }
    case 978: return ToolOverSurface(true);
    case 1006: return House();
    // An id in Find's list without a case here would still be stored, as an empty path. Find would
    // return a block for it, so createItem would take the icon branch and not fall back to a text
    // label.
    default: return {};
    }
}

} // namespace IconShapes

const juce::MemoryBlock* Find(int commandId)
{
    // Built once, on the first call; C++ makes this initialisation thread-safe. The map does not
    // change afterwards, so returned pointers stay valid while the program runs, and callers must
    // not free them.
    static const std::map<int, juce::MemoryBlock> icons = [] {
        std::map<int, juce::MemoryBlock> all;
        for (int id : {229, 3, 230, 231, 232, 157, 158, 159, 160, 161, 162, 163, 164, 262, 263, 264, 882, 895, 897, 898,
                       946, 939, 932, 941, 978, 1006}) {
            juce::MemoryOutputStream out;
            IconShapes::Build(id).writePathToStream(out);
            all[id] = out.getMemoryBlock();
        }
        return all;
    }();
    const auto found = icons.find(commandId);
    return found != icons.end() ? &found->second : nullptr;
}

juce::Colour ColourOf(int commandId, juce::Colour textColour)
{
    return commandId == 229 ? juce::Colour(0xffff0000) : textColour;
}

} // namespace BuiltInIcons
