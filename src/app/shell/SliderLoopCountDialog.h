#pragma once
// The loops question of Start Loop as the program asks it: the command
// layer's LoopCountDialog port, which the shell hands the operations object.
#include "commands/start/ProgramStarts.h"

class SliderLoopCountDialog final : public LoopCountDialog {
public:
    // An alert window with a number field 1 .. 100000 and OK / Cancel,
    // modal but answered asynchronously.
    void Ask(std::function<void(int runs)> answer) override;
};
