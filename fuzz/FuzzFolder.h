#pragma once
// A temporary folder for the fuzz targets that read files through the
// product's own file paths: made at the first input, removed at the end.
#include <juce_core/juce_core.h>

struct FuzzFolder {
    explicit FuzzFolder(const char* name) : root(juce::File::createTempFile(name)) { root.createDirectory(); }
    ~FuzzFolder() { root.deleteRecursively(); }
    juce::File root;
};
