#include "commands/scripts/ScriptFiles.h"

#include <gtest/gtest.h>

TEST(ScriptFiles, Placeholder) { EXPECT_EQ(ScriptFiles::ScriptFileNameOfPath("Machine/Move/To Zero"), "_Move.To_Zero.gcode"); }
