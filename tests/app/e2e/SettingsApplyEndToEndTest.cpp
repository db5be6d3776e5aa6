// A settings apply shows every value it changed at once: the window after
// the apply looks as the window of a program started with those settings
// does. Each case starts the program twice: once with the values in its
// settings file (the reference), once with the defaults and then the values
// applied while it runs; both are compared as the "ui" query reports them
// (every component's place, state and text) and as the X server shows them
// (the main window's pixels below its caption), without a program and with
// one opened after the apply (the apply closes the program). The values
// arrive as a settings file opened in the running program, whose import
// runs the apply's steps (the camera of the Geometry page is the dialog's
// alone, and a description renames the window the kit looks for: neither
// is among the cases).
#include "app/shell/kit/ProgramDriver.h"
#include "app/shell/kit/ScreenGrab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using korvtest::e2e::DifferingArea;
using korvtest::e2e::GrabScreen;
using korvtest::e2e::ProgramSession;
using korvtest::e2e::ScreenPicture;
using korvtest::e2e::ScreenRect;
using korvtest::e2e::UiItem;
using korvtest::e2e::UiSnapshot;

// What the window shows, in a form two starts of the program share.
struct Shown {
    std::vector<std::string> lines; // the ui items, without what differs by nature
    ScreenPicture picture;          // the main window below its caption
    bool ok = false;
};

// The status bar's lamp shows the controller's connection, which the apply
// makes again and a start makes at its own pace: not a value of the
// settings.
bool IsLamp(const UiItem& item)
{
    return item.type == "StatusLamp";
}

// An item's line, without the keyboard focus and the active-window marks
// (which window holds the focus depends on how the values arrived), the
// main window's caption (an applied file adds its run-only mark), and the
// 3D view's frame counter.
std::string Line(const UiItem& item)
{
    std::string flags;
    for (char c : item.flags)
        if (c != 'f' && c != 'a')
            flags += c;
    std::string text = item.text;
    if (item.path == "main" || text.find(" frames, ") != std::string::npos || IsLamp(item))
        text.clear();
    std::ostringstream out;
    out << item.path << '\t' << item.type << '\t' << item.x << ' ' << item.y << ' ' << item.w << ' ' << item.h << '\t'
        << flags << '\t' << text;
    return out.str();
}

void Blank(ScreenPicture& picture, const UiItem& item)
{
    for (int py = std::max(item.y, picture.y); py < std::min(item.y + item.h, picture.y + picture.h); ++py)
        for (int px = std::max(item.x, picture.x); px < std::min(item.x + item.w, picture.x + picture.w); ++px)
            picture.pixels[static_cast<size_t>(py - picture.y) * static_cast<size_t>(picture.w)
                           + static_cast<size_t>(px - picture.x)] = 0;
}

// Blanks the title bar's own drawing above the form (its caption names the
// session and an applied file's run-only mark), keeping the components that
// lie in it (the menu bar, the window's buttons).
void HideCaption(ScreenPicture& picture, const UiSnapshot& ui, int formTop)
{
    const auto inComponent = [&](int sx, int sy) {
        for (const UiItem& item : ui.items)
            if (item.path.rfind("main/", 0) == 0 && item.y + item.h <= formTop && sx >= item.x && sx < item.x + item.w
                && sy >= item.y && sy < item.y + item.h)
                return true;
        return false;
    };
    for (int py = 0; py < picture.h && picture.y + py < formTop; ++py)
        for (int px = 0; px < picture.w; ++px)
            if (!inComponent(picture.x + px, picture.y + py))
                picture.pixels[static_cast<size_t>(py) * static_cast<size_t>(picture.w) + static_cast<size_t>(px)] = 0;
}

bool Overlap(const UiItem& a, const UiItem& b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Whether an ancestor clips the item away (a list's spare rows below its
// last visible one): it does not show, however many of them a list keeps.
bool ClippedAway(const UiItem& item, const std::map<std::string, const UiItem*>& byPath)
{
    for (size_t slash = item.path.rfind('/'); slash != std::string::npos && slash > 0;
         slash = item.path.rfind('/', slash - 1)) {
        const auto parent = byPath.find(item.path.substr(0, slash));
        if (parent != byPath.end() && parent->second->w > 0 && parent->second->h > 0 && !Overlap(item, *parent->second)
            && parent->second->type.find("Viewport") != std::string::npos)
            return true;
    }
    return false;
}

// The main window's items only: a settings import leaves no other window.
Shown Look(ProgramSession& program)
{
    Shown shown;
    const std::optional<UiSnapshot> ui = program.Ui();
    if (!ui || ui->items.empty() || ui->items.front().path != "main")
        return shown;
    const UiItem& window = ui->items.front();
    int top = window.y + window.h;
    std::map<std::string, const UiItem*> byPath;
    for (const UiItem& item : ui->items)
        byPath[item.path] = &item;
    for (const UiItem& item : ui->items) {
        if (item.path.rfind("main/", 0) != 0 || ClippedAway(item, byPath))
            continue;
        shown.lines.push_back(Line(item));
        top = std::min(top, item.y);
    }
    shown.picture = GrabScreen(program.Display()->Name(), window.x, top, window.w, window.y + window.h - top);
    shown.ok = !shown.picture.Empty();
    if (const UiItem* form = ui->Find("main/MainForm"))
        HideCaption(shown.picture, *ui, form->y);
    for (const UiItem& item : ui->items)
        if (IsLamp(item))
            Blank(shown.picture, item);
    return shown;
}

bool Same(const Shown& a, const Shown& b)
{
    return a.ok && b.ok && a.lines == b.lines && a.picture.pixels.size() == b.picture.pixels.size()
           && DifferingArea(a.picture, b.picture).w == 0;
}

// The reference: what the window shows once two looks a moment apart agree.
Shown Settled(ProgramSession& program)
{
    Shown last = Look(program);
    Shown now;
    korvtest::e2e::WaitUntil([&] {
        now = Look(program);
        const bool same = Same(now, last);
        last = now;
        return same;
    }, korvtest::e2e::kWaitMs, 300);
    return now;
}

// Where the applied window differs from the reference, for the failure.
std::string Differences(const Shown& reference, const Shown& applied, const std::string& name)
{
    std::ostringstream out;
    if (!reference.ok || !applied.ok)
        return "a look failed";
    std::vector<std::string> only;
    for (const std::string& line : reference.lines)
        if (std::find(applied.lines.begin(), applied.lines.end(), line) == applied.lines.end())
            only.push_back("  restart: " + line);
    for (const std::string& line : applied.lines)
        if (std::find(reference.lines.begin(), reference.lines.end(), line) == reference.lines.end())
            only.push_back("  applied: " + line);
    for (size_t i = 0; i < only.size() && i < 40; ++i)
        out << only[i] << "\n";
    const ScreenRect area = DifferingArea(reference.picture, applied.picture);
    if (area.w > 0) {
        out << "  pixels differ in " << area.x << "," << area.y << " " << area.w << "x" << area.h;
        if (const char* folder = std::getenv("KORV_TEST_PICTURES")) {
            reference.picture.WritePpm(std::string(folder) + "/" + name + "-restart.ppm");
            applied.picture.WritePpm(std::string(folder) + "/" + name + "-applied.ppm");
        }
    }
    if (const char* folder = std::getenv("KORV_TEST_PICTURES")) {
        for (const auto& [shown, which] : {std::pair{&reference, "-restart.txt"}, std::pair{&applied, "-applied.txt"}}) {
            std::string all;
            for (const std::string& line : shown->lines)
                all += line + "\n";
            juce::File(std::string(folder) + "/" + name + which).replaceWithText(all);
        }
    }
    if (area.w == 0 && reference.picture.pixels.size() != applied.picture.pixels.size())
        out << "  the window's size differs";
    return out.str();
}

const char* const kProgram = "G0 X0 Y0 Z2\nG1 Z-1 F300\nG1 X20 Y10\nG2 X30 Y10 I5 J0\nG1 Y-5\nG0 Z2\nM30\n";

bool OpenProgram(ProgramSession& program)
{
    const juce::File part = program.Root().getChildFile("part.nc");
    return part.replaceWithText(kProgram) && program.Control().Send("open " + part.getFullPathName().toStdString())
           && program.WaitForReply("linecount", [](const std::string& r) { return r == "7"; })
           && program.WaitUntilUi("Comp_GCode/RowComponent", [](const UiItem& i) { return i.text == "1: G0 X0 Y0 Z2"; })
           && program.WaitForItem("main", [&](const UiItem&) {
                  const std::optional<UiSnapshot> ui = program.Ui();
                  if (!ui)
                      return false;
                  for (const UiItem& item : ui->items)
                      if (item.text.find("toolpath complete") != std::string::npos)
                          return true;
                  return false;
              }).has_value();
}

struct Case {
    const char* name;
    std::vector<std::string> settings; // lines of the settings file
};

// The values of the settings file the reference starts with, in the
// applied program's own settings file (which names its title and
// controller), as a file to open.
juce::File SettingsFileFor(ProgramSession& program, const Case& c)
{
    juce::String text = program.Profile().getChildFile("Settings.settings").loadFileAsString();
    juce::String extra;
    for (const std::string& line : c.settings)
        extra << "  " << juce::String(line) << "\n";
    const juce::File file = program.Root().getChildFile("applied.settings");
    file.replaceWithText(text.replace("</Settings>", extra + "</Settings>"));
    return file;
}

class SettingsApplyEndToEnd : public testing::TestWithParam<Case> {};

TEST_P(SettingsApplyEndToEnd, TheWindowAfterTheApplyIsTheWindowOfAStartWithTheValues)
{
    KORV_REQUIRE_E2E();
    const Case& c = GetParam();
    Shown referenceEmpty, referenceLoaded;
    {
        ProgramSession::Options options;
        options.settings = c.settings;
        ProgramSession reference(options);
        ASSERT_TRUE(reference.Start()) << reference.Why();
        referenceEmpty = Settled(reference);
        ASSERT_TRUE(OpenProgram(reference)) << reference.Why();
        referenceLoaded = Settled(reference);
        EXPECT_EQ(reference.Terminate(), 0) << reference.Output();
    }
    ASSERT_TRUE(referenceEmpty.ok && referenceLoaded.ok);

    ProgramSession applied;
    ASSERT_TRUE(applied.Start()) << applied.Why();
    const Shown defaultsEmpty = Settled(applied);
    ASSERT_TRUE(OpenProgram(applied)) << applied.Why();
    const Shown defaultsLoaded = Settled(applied);
    // The values show somewhere (else the case proves nothing).
    if (!c.settings.empty()) {
        EXPECT_FALSE(Same(defaultsEmpty, referenceEmpty) && Same(defaultsLoaded, referenceLoaded));
    }
    const juce::File file = SettingsFileFor(applied, c);
    ASSERT_TRUE(applied.Control().Send("open " + file.getFullPathName().toStdString()));
    ASSERT_TRUE(korvtest::e2e::WaitUntil([&] {
        return applied.Output().find("for this run only: changes will not be saved") != std::string::npos;
    })) << applied.Output();
    Shown empty;
    const bool emptySame = korvtest::e2e::WaitUntil([&] {
        empty = Look(applied);
        return Same(empty, referenceEmpty);
    }, 15000, 300);
    EXPECT_TRUE(emptySame) << "without a program:\n" << Differences(referenceEmpty, empty, std::string(c.name) + "-empty");
    ASSERT_TRUE(OpenProgram(applied)) << applied.Why();
    Shown loaded;
    const bool loadedSame = korvtest::e2e::WaitUntil([&] {
        loaded = Look(applied);
        return Same(loaded, referenceLoaded);
    }, 15000, 300);
    EXPECT_TRUE(loadedSame) << "with a program:\n" << Differences(referenceLoaded, loaded, std::string(c.name) + "-loaded");
    EXPECT_EQ(applied.Terminate(), 0) << applied.Output();
}

const Case kCases[] = {
    {"Nothing", {}},
    {"Inches", {"<units>1</units>"}},
    {"Decimals", {"<displayNumberOfDecimals>4</displayNumberOfDecimals>"}},
    {"PositionRows", {"<displayNumberOfPosRows>6</displayNumberOfPosRows>"}},
    {"AxisOrder", {"<displayAxisOrder0>1</displayAxisOrder0>", "<displayAxisOrder1>0</displayAxisOrder1>"}},
    {"JogStepAndSpeed", {"<jogStep>0.5</jogStep>", "<jogSpeed>30</jogSpeed>"}},
    {"JogPanelHidden", {"<displayJogPanel>0</displayJogPanel>"}},
    {"JogPanelOther", {"<displayJogPanel>2</displayJogPanel>"}},
    {"JogCross", {"<displayJogPanel>2</displayJogPanel>", "<displayJogCrossXY>1</displayJogCrossXY>", "<displayJogCrossUV>1</displayJogCrossUV>"}},
    {"ToolbarWithoutPictures", {"<displayToolbarButtons>0</displayToolbarButtons>"}},
    {"ToolbarSize", {"<displayToolbarSize>60</displayToolbarSize>"}},
    {"MenuSize", {"<displayMenuSize>32</displayMenuSize>"}},
    {"ListingFont", {"<displayGCodeTextSize>22</displayGCodeTextSize>"}},
    {"ListingColours", {"<colorGCodeGWord>0xff00ff00</colorGCodeGWord>", "<colorGCodeAxisWord>0xffff0000</colorGCodeAxisWord>"}},
    {"ColourSet", {"<displayColorSet>2</displayColorSet>"}},
    {"CustomColours", {"<displayColorSet>3</displayColorSet>", "<displayColorCustom>0xff802020</displayColorCustom>",
                       "<displayColorCustomWork>0xff2020ff</displayColorCustomWork>"}},
    {"ViewColours", {"<color3DBack>0xff203040</color3DBack>", "<color3DGrid>0xff00ff00</color3DGrid>"}},
    {"ToolpathColours", {"<color3DToolpathLine>0xffff0000</color3DToolpathLine>",
                         "<color3DToolpathArc>0xff0000ff</color3DToolpathArc>",
                         "<color3DToolpathTraverse>0xffffffff</color3DToolpathTraverse>"}},
    {"ToolpathLook", {"<color3DAlpha>0.8</color3DAlpha>", "<color3DThickness>3</color3DThickness>"}},
    {"Limits", {"<motionLimitPos0>50</motionLimitPos0>", "<motionLimitNeg1>-40</motionLimitNeg1>"}},
    {"StatePanels", {"<displayMainState>0</displayMainState>", "<displayIOState>0</displayIOState>"}},
    {"StateRows", {"<displaySpeedPanel>0</displaySpeedPanel>", "<displaySpindlePanel>0</displaySpindlePanel>"}},
    {"StateCodes", {"<displayStateGCodes>0</displayStateGCodes>", "<displayCommandHistory>1</displayCommandHistory>"}},
    {"HandleSize", {"<displayHandleSize>5</displayHandleSize>"}},
    {"AxisOrigin", {"<displayAxisOrigin0>10</displayAxisOrigin0>", "<displayAxisOrientation2>30</displayAxisOrientation2>"}},
    {"Resolution", {"<displayResolution>2</displayResolution>"}},
};

INSTANTIATE_TEST_SUITE_P(Values, SettingsApplyEndToEnd, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
