#pragma once
// The preview loader as the main window holds it: one GCode_Loader, made the
// program's theGCodeLoader (the source of the interpreter's "_progress",
// "_runtime", "_linecount" and "_file_*" parameters) for as long as it
// lives, with the command layer's port over it. The shell makes it through
// ShellParts::Parts::makePreviewLoader, after the command object and before
// the listing; deleting it stops a running preview and waits for it.
#include "view3d/loader/PreviewPortAdapter.h"

#include <memory>

namespace PreviewDetail {
// Constructed before the port so that the port's reference is to a loader
// that exists, and destroyed after it.
struct OwnedLoader {
    std::unique_ptr<GCode_Loader> owned = std::make_unique<GCode_Loader>();
};
} // namespace PreviewDetail

class MainWindowPreview final : private PreviewDetail::OwnedLoader, public PreviewPortAdapter {
public:
    MainWindowPreview();
    ~MainWindowPreview() override;

    GCode_Loader& Loader() { return *owned; }
};

// For ShellParts::Parts::makePreviewLoader.
std::unique_ptr<PreviewPort> MakeMainWindowPreview();
