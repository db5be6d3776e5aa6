#include "view3d/loader/MainWindowPreview.h"

MainWindowPreview::MainWindowPreview() : PreviewPortAdapter(*owned)
{
    SetTheGCodeLoader(owned.get());
}

MainWindowPreview::~MainWindowPreview()
{
    // The system parameters let go of the loader before it goes.
    if (theGCodeLoader.load() == owned.get())
        SetTheGCodeLoader(nullptr);
}

std::unique_ptr<PreviewPort> MakeMainWindowPreview()
{
    return std::make_unique<MainWindowPreview>();
}
