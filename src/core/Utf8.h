#pragma once
// Checking and decoding of byte text that should be UTF-8 but may come from an
// older editor or a Windows command line in Windows-1252.
#include <juce_core/juce_core.h>

#include <cstddef>

// Strict UTF-8: every sequence complete, no overlong forms, no surrogates,
// nothing above U+10FFFF. NUL bytes are valid UTF-8 and pass; callers that
// must refuse them check for them themselves. The framework's string code
// trusts its UTF-8 input and reads past the end of broken sequences, so bytes
// from outside are checked with this before they become a juce::String.
bool IsStrictUtf8(const void* bytes, size_t size);

// The text of the bytes up to the first NUL (or all of them): UTF-8 when they
// are strict UTF-8, otherwise single-byte Windows-1252, so that files and
// arguments written by older programs still read.
juce::String StringFromUtf8OrCp1252(const char* bytes, size_t size);
