// Runs arbitrary bytes as the profile's "Kinematics.txt", through the file
// and the kinematics script context as the start does, with small time and
// memory limits. Script errors, time-outs and exhausted memory are normal
// outcomes (the start then warns); crashes, leaks and undefined behaviour
// are not. Afterwards the context's source is empty and a second run of a
// plain script succeeds: one bad file leaves nothing behind.
#include "FuzzCheck.h"
#include "FuzzFolder.h"

#include "interpreter/script/Script.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace {

struct Fixture : FuzzFolder {
    Fixture() : FuzzFolder("kinematics-fuzz")
    {
        Script::Limits limits;
        limits.timeoutMs = 100;
        limits.memoryBytes = 1u << 20;
        theKinematicsScript.SetLimits(limits, 256u << 10);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fixture fixture;
    const juce::File file = fixture.root.getChildFile("Kinematics.txt");
    file.replaceWithData(data, size);
    (void)Interpreter::RunKinematicsScript(file);
    Check(theKinematicsScript.source.GetLineCount() == 0);
    const char plain[] = "var k = 1 + 1;";
    file.replaceWithData(plain, sizeof plain - 1);
    Check(Interpreter::RunKinematicsScript(file));
    return 0;
}
