// The emergency stop through the window, on the simulated controller: the
// red toolbar button and "Machine/Emergency Stop" engage it and, engaged,
// release it again, so that the machinist recovers at the machine; the
// Escape key and the control socket's "estop" only ever engage it. The
// state is read back over the control socket ("isestop").
#include "app/e2e/MenuSteps.h"
#include "app/shell/kit/ProgramDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace {

using korvtest::e2e::ProgramSession;
using korvtest::e2e::UiItem;
using korvtest::e2e::UiSnapshot;
namespace Xdo = korvtest::e2e::Xdo;

constexpr const char* kButton = "Layout_Main/Toolbar/Emergency Stop";

bool EStopIs(ProgramSession& program, bool engaged)
{
    return program.WaitForReply("isestop", [engaged](const std::string& r) { return r == (engaged ? "1" : "0"); });
}

std::string IsEStop(ProgramSession& program)
{
    return program.Control().Ask("isestop").value_or("(no answer)");
}

// The red button shows the state: pressed in while engaged.
bool ButtonShows(ProgramSession& program, bool engaged)
{
    return program.WaitUntilUi(kButton, [engaged](const UiItem& i) { return i.Toggled() == engaged; });
}

bool ChooseEmergencyStop(ProgramSession& program)
{
    return korvtest::e2e::ChooseMenuItem(program, "Machine", "Emergency Stop");
}

// The MDI line's text (a key no command is bound to types into it; the line
// shows G-code in capitals).
std::string MdiText(ProgramSession& program)
{
    const std::optional<UiSnapshot> ui = program.Ui("Comp_MDI");
    const UiItem* mdi = ui ? ui->Find("Comp_MDI") : nullptr;
    return mdi != nullptr ? mdi->text : std::string();
}

} // namespace

TEST(EmergencyStopEndToEnd, TheRedButtonAndTheMenuItemEngageAndReleaseIt)
{
    KORV_REQUIRE_E2E();
    ProgramSession program;
    ASSERT_TRUE(program.Start()) << program.Why();
    ASSERT_TRUE(EStopIs(program, false)) << program.Why();

    // The red button: engaged, then released by the same button.
    ASSERT_TRUE(program.ClickItem(kButton)) << program.Why();
    EXPECT_TRUE(EStopIs(program, true)) << program.Why();
    EXPECT_TRUE(ButtonShows(program, true)) << program.Why();
    ASSERT_TRUE(program.ClickItem(kButton)) << program.Why();
    EXPECT_TRUE(EStopIs(program, false)) << program.Why();
    EXPECT_TRUE(ButtonShows(program, false)) << program.Why();

    // "Machine/Emergency Stop": the same.
    ASSERT_TRUE(ChooseEmergencyStop(program)) << program.Why();
    EXPECT_TRUE(EStopIs(program, true)) << program.Why();
    ASSERT_TRUE(ChooseEmergencyStop(program)) << program.Why();
    EXPECT_TRUE(EStopIs(program, false)) << program.Why();

    // Engaged by one, released by the other; and the machine takes a move
    // afterwards, so the release is a real one.
    ASSERT_TRUE(program.ClickItem(kButton)) << program.Why();
    ASSERT_TRUE(EStopIs(program, true)) << program.Why();
    ASSERT_TRUE(ChooseEmergencyStop(program)) << program.Why();
    ASSERT_TRUE(EStopIs(program, false)) << program.Why();
    ASSERT_TRUE(program.Control().Send("mdi G0 X3"));
    EXPECT_TRUE(program.WaitForReply("posmachinex", [](const std::string& r) {
        return std::abs(juce::String(r).getDoubleValue() - 3.0) < 1e-6;
    })) << program.Why();

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}

TEST(EmergencyStopEndToEnd, EscapeAndTheSocketsEStopOnlyEngageIt)
{
    KORV_REQUIRE_E2E();
    ProgramSession program;
    ASSERT_TRUE(program.Start()) << program.Why();
    ASSERT_TRUE(EStopIs(program, false)) << program.Why();
    ASSERT_TRUE(program.FocusMainWindow());

    // Escape engages; Escape again leaves it engaged. The "q" typed after it
    // reaches the MDI line only once the window has handled the Escape.
    ASSERT_TRUE(Xdo::Key("Escape"));
    ASSERT_TRUE(EStopIs(program, true)) << program.Why();
    ASSERT_TRUE(Xdo::Key("Escape"));
    ASSERT_TRUE(Xdo::Key("q"));
    ASSERT_TRUE(korvtest::e2e::WaitUntil([&] { return MdiText(program).find_first_of("qQ") != std::string::npos; }))
        << program.Ui().value_or(UiSnapshot{}).raw;
    EXPECT_EQ(IsEStop(program), "1");
    EXPECT_TRUE(ButtonShows(program, true)) << program.Why();

    // The red button releases what Escape engaged.
    ASSERT_TRUE(program.ClickItem(kButton)) << program.Why();
    ASSERT_TRUE(EStopIs(program, false)) << program.Why();

    // The socket's "estop" engages, and again leaves it engaged: the
    // program sent after it is loaded only once the second "estop" ran.
    ASSERT_TRUE(program.Control().Send("estop"));
    ASSERT_TRUE(EStopIs(program, true)) << program.Why();
    ASSERT_TRUE(program.Control().Send("estop"));
    ASSERT_TRUE(program.Control().Send("gcode G0 X1"));
    ASSERT_TRUE(program.WaitForReply("param _linecount", [](const std::string& r) {
        return juce::String(r).getDoubleValue() >= 1.0;
    })) << program.Why();
    EXPECT_EQ(IsEStop(program), "1");
    // Only its own "estop off" releases it from the socket.
    ASSERT_TRUE(program.Control().Send("estop off"));
    EXPECT_TRUE(EStopIs(program, false)) << program.Why();

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}
