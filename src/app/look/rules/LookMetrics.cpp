/*
 * Supplies the measurements behind the window, menu, toolbar and widget drawing, computed from
 * plain sizes without touching a component. The title bar functions build on one another:
 * PlaceTitle yields the title's left edge and the reserved menu room, PathSpace turns these into
 * room for the path, and PathCharactersToDrop and PathArea fit the path into it. Much of the code
 * is clamping, so that tiny or negative sizes still give usable results.
 */
#include "app/look/rules/LookMetrics.h"

#include <algorithm>
#include <cmath>

namespace LookMetrics {

TitleBarButtons PlaceTitleBarButtons(int x, int y, int w, int h, int dialogSize, bool onLeft, bool hasMinimise,
                                     bool hasMaximise, bool hasClose)
{
    TitleBarButtons out;
    const int s = dialogSize + 4;
    const int top = std::max(y, 4) + (h - s) / 2;
    // With x 0, w 400 and dialogSize 20 the buttons are 24 wide. On the right close stands at 370,
    // maximise at 340 and minimise at 316, the extra quarter gap following close; on the left they
    // stand at 4, 28 and 52 without gaps.
    int position = onLeft ? x + 4 : x + w - s / 4 - s;

    if (hasClose) {
        out.close = {position, top, s, s};
        position += onLeft ? s : -(s + s / 4);
    }
    // On the left minimise comes before maximise; on the right after it.
    const bool firstIsMinimise = onLeft;
    const bool hasFirst = firstIsMinimise ? hasMinimise : hasMaximise;
    const bool hasSecond = firstIsMinimise ? hasMaximise : hasMinimise;
    KitRect& first = firstIsMinimise ? out.minimise : out.maximise;
    KitRect& second = firstIsMinimise ? out.maximise : out.minimise;
    if (hasFirst) {
        first = {position, top, s, s};
        position += onLeft ? s : -s;
    }
    if (hasSecond)
        second = {position, top, s, s};
    return out;
}

juce::String TitleBarText(const juce::String& windowName, bool readOnly)
{
    return readOnly ? windowName + "(R)" : windowName;
}

float TitleFontHeight(int barHeight)
{
    return std::clamp(0.75f * static_cast<float>(std::min(barHeight, 32)), 0.1f, 10000.0f);
}

float PathFontHeight(int barHeight)
{
    return std::clamp(0.6f * static_cast<float>(std::min(barHeight, 28)), 0.1f, 10000.0f);
}

TitlePlacement PlaceTitle(int w, int h, int dialogSize, int menuBarRight, float textWidth, float fontHeight)
{
    TitlePlacement out;
    const int buttonRoom = std::max(0, 5 * dialogSize);
    // Room for five button sizes is kept at the right. With w 400, dialogSize 20, the menu ending
    // at 120 and a text width of 100, the title may take 180 and starts at 200, against the
    // buttons.
    out.buttonsLeft = w - std::min(std::max(w, 0), buttonRoom);
    out.reserved = std::clamp(menuBarRight, 0, std::max(out.buttonsLeft, 0));
    const float limit = static_cast<float>(out.buttonsLeft - out.reserved);
    out.width = std::max(0.0f, std::min(textWidth, limit));
    out.area = {static_cast<float>(out.buttonsLeft) - out.width, (static_cast<float>(h) - fontHeight) / 2.0f - 2.0f,
                out.width, static_cast<float>(h)};
    return out;
}

float PathSpace(float titleX, int reserved, int dialogSize)
{
    const float left = std::min(titleX, static_cast<float>(reserved));
    const float room = std::max(0.0f, titleX - left);
    // One dialogSize stays free between path and title: a title at 200 and reserved 120 leave 60.
    return room - std::min(room, static_cast<float>(std::max(dialogSize, 0)));
}

int PathCharactersToDrop(float space, float pathWidth, int characterCount)
{
    if (!(pathWidth > space) || characterCount <= 0)
        return 0;
    // The 3 extra characters leave room for a mark of the cut. For a space of 60, a width of 240
    // and 40 characters, 30 + 3 = 33 are dropped.
    const double drop = std::floor((1.0 - static_cast<double>(space) / pathWidth) * characterCount + 3.0);
    return static_cast<int>(std::clamp(drop, 0.0, static_cast<double>(characterCount)));
}

KitRectF PathArea(float titleX, int reserved, float space, float width, int barHeight, float fontHeight)
{
    const float left = std::min(titleX, static_cast<float>(reserved));
    const float shown = std::min(space, width);
    // Aligned to the right end of the space, so a short path stands next to the title.
    return {left + space - shown, (static_cast<float>(barHeight) - fontHeight) / 1.5f - 2.0f, shown,
            static_cast<float>(barHeight)};
}

KitRectF TitleButtonSphere(int dialogSize)
{
    const float d = static_cast<float>(dialogSize + 4);
    return {0.17f * d - 1.0f, 0.17f * d - 1.0f, 0.66f * d, 0.66f * d};
}

KitRectF TitleButtonShapeArea(int dialogSize)
{
    const float d = static_cast<float>(dialogSize + 4);
    return {0.3f * d - 1.0f, 0.3f * d - 1.0f, 0.4f * d, 0.4f * d};
}

void PopupMenuItemSize(bool isSeparator, float textWidth, int menuSize, int& width, int& height)
{
    if (isSeparator) {
        width = 50;
        height = 10;
        return;
    }
    height = menuSize;
    // A non-finite width counts as 0, since rounding it to an integer has no defined result.
    const float text = std::isfinite(textWidth) ? std::clamp(textWidth, 0.0f, 1.0e6f) : 0.0f;
    width = static_cast<int>(std::lround(text)) + 2 * menuSize;
}

uint8_t MenuBarItemAlpha(uint8_t textAlpha, bool barEnabled, bool highlighted)
{
    const float factor = !barEnabled ? 0.5f : (highlighted ? 1.0f : 0.8f);
    return static_cast<uint8_t>(std::min(255L, std::lround(static_cast<float>(textAlpha) * factor)));
}

float ToolbarLabelFontHeight(int h)
{
    return std::min(0.85f * static_cast<float>(std::max(h, 0)), 14.0f);
}

int ToolbarLabelLines(int h, float fontHeight)
{
    const int whole = static_cast<int>(fontHeight);
    // A font height below 1 truncates to 0 and would divide by zero, hence the single line.
    return whole > 0 ? std::max(1, h / whole) : 1;
}

ProgressLook ClassifyProgress(double progress)
{
    if (progress >= 1.0)
        return ProgressLook::Busy;
    if (progress > 0.0)
        return ProgressLook::Bar;
    return ProgressLook::Nothing; // also NaN
}

float ProgressBarFill(int w, double progress)
{
    const double room = std::max(0, w - 2);
    return static_cast<float>(std::clamp(room * progress, 0.0, room));
}

std::vector<int> ProgressStripeStarts(int w, int h, uint32_t millisecondCounter)
{
    std::vector<int> starts;
    if (h <= 0 || w <= 0)
        return starts;
    const int64_t stripe = 2 * static_cast<int64_t>(h);
    // The pattern advances one pixel per 15 ms and wraps after one period: at height 20 that is 40
    // pixels, or 600 ms.
    const int64_t position = static_cast<int64_t>(millisecondCounter / 15) % stripe;
    // Starting at or left of 0 and running one period past the width keeps both ends covered
    // despite the slant.
    for (int64_t x = -position; x < w + stripe; x += stripe)
        starts.push_back(static_cast<int>(x));
    return starts;
}

ToggleMetrics MeasureToggle(int w, int h)
{
    ToggleMetrics m;
    m.fontHeight = std::min(0.75f * static_cast<float>(h), 15.0f);
    m.tickSize = 1.1f * m.fontHeight;
    m.tickBox = {4.0f, (static_cast<float>(h) - m.tickSize) / 2.0f, m.tickSize, m.tickSize};
    const int tick = static_cast<int>(std::floor(m.tickSize));
    // At height 20 the tick is 16, so the text starts at 21 and ends 2 pixels before the right
    // edge.
    m.textArea = {tick + 5, 0, std::max(0, w - tick - 7), h};
    return m;
}

KitRect AlertIconArea(int textAreaX, int textAreaY, int iconColumn, int textHeight)
{
    // The window's layout puts 40 pixels of title room above the text's
    // own height before the first field or button row.
    constexpr int kGap = 6;
    // The smaller of the column's and the text's room decides. A column of 80, textHeight 30 and
    // textAreaY 20 give min(68, 44) = 44; less than 16 still gives 16.
    const int size = std::clamp(std::min(iconColumn - 2 * kGap, textHeight + 40 - textAreaY - kGap), 16, 64);
    return {textAreaX + kGap, textAreaY + kGap, size, size};
}

void SliderBoxLayout(int w, int h, KitRect& textBox, KitRect& buttons)
{
    const int width = std::max(w, 0);
    // Below 40 pixels the buttons take the whole width and the text box gets none.
    const int b = std::min(width, 40);
    textBox = {0, 0, width - b, h};
    buttons = {width - b, 0, b, h};
}

} // namespace LookMetrics
