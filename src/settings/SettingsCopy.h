#pragma once
// A copy of the whole live record taken on a thread other than the message
// thread (the kinematic interpolator takes one at the start of every run, on
// the engine thread) reads every field, also those the message thread writes
// meanwhile. The fields written while the machine may run (the simulator's
// write-back of its positions) are therefore written with the copy lock held,
// and such a copy is taken with it held, so that it never reads a field
// being written. Both hold the lock only for the copy or for those few
// writes, never across a wait.
#include "settings/SettingsData.h"

#include <mutex>

namespace SettingsCopy {

// The lock of those writes and copies.
std::mutex& Lock();

// target = source, with the lock held.
void Take(SettingsData& target, const SettingsData& source);

} // namespace SettingsCopy
