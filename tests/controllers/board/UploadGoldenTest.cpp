// The upload frames for a fixture settings file, byte for byte against a
// checked dump. KORV_UPDATE_GOLDEN=1 rewrites the dump (check it by hand
// against the configuration layouts before committing it).
#include "BoardFixture.h"

#include "settings/MySettings.h"
#include "support/TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using boardtest::BoardTest;
using fakeboard::Bytes;

namespace {

// One frame as rows of 16 hex bytes with their offset; the sequence number
// and checksum show as "..", rows of zeros after the last non-zero byte are
// left out.
std::string Dump(const Bytes& frame)
{
    size_t end = frame.size();
    while (end > 8 && frame[end - 1] == 0)
        --end;
    std::string text;
    char line[24];
    for (size_t row = 0; row < end; row += 16) {
        std::snprintf(line, sizeof line, "%04zX:", row);
        text += line;
        for (size_t i = row; i < row + 16 && i < frame.size(); ++i) {
            if (i == 6 || i == 7) {
                text += " ..";
                continue;
            }
            std::snprintf(line, sizeof line, " %02X", frame[i]);
            text += line;
        }
        text += "\n";
    }
    return text;
}

} // namespace

TEST_F(BoardTest, UploadFramesOfAFixtureSettingsFile)
{
    const juce::File fixture = korvtest::dataDir().getChildFile("controllers/board_upload.settings");
    ASSERT_TRUE(fixture.existsAsFile());
    korvtest::TempDir tmp;
    ASSERT_TRUE(fixture.copyFileTo(tmp.file("Settings.settings")));
    theMySettings = new MySettings(tmp.file("Settings.settings"), "Settings");
    LoadSettings();
    delete theMySettings;
    theMySettings = nullptr;
    ASSERT_DOUBLE_EQ(theSettings.cycleTime, 0.002); // the fixture was read
    ASSERT_EQ(theSettings.thcAxis, 2);

    ASSERT_TRUE(ConnectScripted({}, true));
    std::string dump;
    for (const Bytes& frame : link->sent) {
        if (frame[Frame::kCommand] == 0x02)
            dump += "# configuration " + std::to_string(frame[Frame::kParam2]) + "\n" + Dump(frame);
        else if (frame[Frame::kCommand] == 0x45)
            dump += "# closing spindle code\n" + Dump(frame);
    }

    const juce::File golden = korvtest::dataDir().getChildFile("controllers/board_upload_frames.txt");
    if (std::getenv("KORV_UPDATE_GOLDEN") != nullptr)
        korvtest::writeFile(golden, dump);
    EXPECT_EQ(dump, korvtest::readFile(golden));
}
