#pragma once
// The keyboard modifiers held at this moment, as the X server knows them.
// JUCE keeps its own modifier state only from the events its windows
// received (a key held while another window had the focus, or pressed before
// the program started, is not in it), so a command that asks "is Ctrl held?"
// asks the server itself.

// Flags 1 Shift, 2 Ctrl, 4 Alt. Without an X display: JUCE's own state.
// Message thread.
int ReadHeldModifierKeys();
