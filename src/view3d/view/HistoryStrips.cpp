/*
 * Keeps the tool-path history in display lists, so that an unchanged history is drawn without
 * copying its points again. Draw compiles the lists when needed and calls them; Release deletes
 * them and zeroes their names, which makes the next Draw compile again.
 */
#include "view3d/view/HistoryStrips.h"

namespace View3D {

using namespace juce::gl;

void HistoryStrips::Draw(Scene::ToolpathHistory& history)
{
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT, GL_POINT);
    glLineWidth(1.0f);
    glPushMatrix();
    // The dirty flag is cleared before the copy: a position added while the
    // lists compile marks it again for the next frame.
    const bool changed = history.TakeDirty();
    if (changed || lists[0] == 0) {
        float colour[4];
        history.GetColour(colour);
        for (int g = 0; g < 3; ++g) {
            if (lists[g] == 0)
                lists[g] = glGenLists(1);
            // glGenLists answers 0 on failure; that group is then skipped.
            if (lists[g] == 0)
                continue;
            const std::vector<float> strip = history.CopyStrip(g);
            glNewList(lists[g], GL_COMPILE);
            glBegin(GL_LINE_STRIP);
            glColor4fv(colour);
            // The bound drops an incomplete last point: 7 floats give 2 points, an empty strip
            // none.
            for (std::size_t i = 0; i + 2 < strip.size(); i += 3)
                glVertex3fv(&strip[i]);
            glEnd();
            glEndList();
            pointCount[g] = static_cast<int>(strip.size() / 3);
        }
        ++compiles;
    }
    for (const GLuint list : lists)
        if (list != 0)
            glCallList(list);
    glPopMatrix();
}

void HistoryStrips::Release()
{
    for (GLuint& list : lists) {
        if (list != 0)
            glDeleteLists(list, 1);
        list = 0;
    }
}

} // namespace View3D
