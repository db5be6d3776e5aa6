#pragma once
// Where the log and probe files that a program names in its comment
// commands may be written: inside the profile folder, or inside the folder
// that the settings file's key "gcodeLogFolder" names. A program is text
// from anywhere, so its file names never reach other places.
#include <juce_core/juce_core.h>

#include <vector>

inline constexpr const char* kCommentFileFolderKey = "gcodeLogFolder";

// The path to open for name: a relative name inside the first folder, an
// absolute one as it is. Empty, with the reason in refusal, for an empty
// name, a name with a ".." part, a folder that does not exist, or a place
// outside every folder (a link in the folders that leads out counts as
// outside). The file itself must then be opened without following a link.
juce::String ResolveCommentFilePath(const juce::String& name, const std::vector<juce::File>& folders,
                                    juce::String& refusal);

// The profile folder and the configured folder, when one is set.
std::vector<juce::File> CommentFileFolders();

// ResolveCommentFilePath over CommentFileFolders(), a refusal written to the
// log.
juce::String AllowedCommentFilePath(const juce::String& name);
