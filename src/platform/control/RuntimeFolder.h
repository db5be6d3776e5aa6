#pragma once
// The folder of this user's running program: its single-instance lock and
// its control socket live there, and every client (tools/control-send, a
// later start) finds them by the same rule.
//
// With XDG_RUNTIME_DIR naming a real folder of this user that no other user
// may write to, it is $XDG_RUNTIME_DIR/korvander. Otherwise it lies in the
// temporary folder ($TMPDIR when absolute, else /tmp):
//   1. "korvander-<uid>" when that is a real folder (not a link) of this user;
//   2. else the first by name of this user's real folders
//      "korvander-<uid>-XXXXXX" (as a program made them before);
//   3. else "korvander-<uid>", made now with mode 0700;
//   4. and when that name is taken by something not ours (another user made
//      it first), a fresh folder "korvander-<uid>-XXXXXX" made by mkdtemp,
//      whose name nobody can take first; a program that runs later, or a
//      client, finds it by rule 2.
// Only the program makes folders (rules 3 and 4); clients only look (rules
// 1 and 2, else the name of rule 1 for their message). No other user can
// create a folder that belongs to this user, so what rules 1 and 2 find is
// this user's own; the program still makes it private (mode 0700), and
// clients hold it to that before they trust a socket in it.
#include <string>

namespace Platform {

// The folder as a client finds it (nothing is made). Absolute, without a
// trailing '/'.
std::string FindRuntimeFolder();

// The folder as the program needs it: found or made by the rules above and
// made private. Empty with the reason in error when none can be had; when
// rule 4 chose the folder, note (when given) says why.
std::string PrepareRuntimeFolder(std::string& error, std::string* note = nullptr);

} // namespace Platform
