/*
 * Turns successive input words into the command ids to run by comparing each word with the stored
 * one. An invalid status disarms the comparison, and the next valid sample only arms it again.
 */
#include "app/refresh/rules/InputEdges.h"

#include "commands/table/CommandIds.h"

namespace UiTick {

bool IsJogCommand(int id)
{
    return CommandId::kJogWithPins.Contains(id);
}

std::vector<int> InputEdges::Tick(const InputSample& sample, const std::vector<PinBinding>& bindings)
{
    std::vector<int> run;
    if (!sample.statusValid) {
        lastInputs = 0;
        armed = false;
        return run;
    }
    const uint16_t now = sample.inputs;
    if (!armed || sample.connection != lastConnection) {
        // Only what is on now; nothing has switched yet.
        armed = true;
        lastConnection = sample.connection;
        lastInputs = now;
        return run;
    }
    if (now != lastInputs && sample.gateOpen) {
        // With lastInputs 0x05 and now 0x06 this gives 0x02: input 2, pin 0x102.
        const unsigned rising = static_cast<unsigned>(now) & ~static_cast<unsigned>(lastInputs);
        for (const PinBinding& binding : bindings) {
            if (!binding.enabled || IsJogCommand(binding.id))
                continue;
            const int input = binding.pin - kFirstInputPin;
            // The range is tested first, since shifting by a negative count is undefined.
            if (input >= 0 && input < kInputPinCount && (rising & (1u << input)) != 0)
                run.push_back(binding.id);
        }
    }
    lastInputs = now;
    return run;
}

} // namespace UiTick
