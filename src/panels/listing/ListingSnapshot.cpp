// tools/ui-snapshot's page of the program listing: the --program file
// previewed by a loader of its own, a few rows selected and bookmarked, and
// a sample line in the MDI line.
#include "kit/snapshot/SnapshotPage.h"
#include "interpreter/Interp.h"
#include "interpreter/run/Preparation.h"
#include "panels/listing/Comp_GCode.h"
#include "panels/mdi/MdiMachinePort.h"
#include "view3d/loader/GCodeLoader.h"

namespace {

class ListingSnapshotPage final : public juce::Component {
public:
    explicit ListingSnapshotPage(const UiSnapshot::Context& context)
    {
        Interpreter::PrepareInterpreter(theInterp, context.profileFolder);
        theGCodeLoader.store(&loader);
        loader.StartLoading();
        loader.WaitUntilIdle(60000);
        listing = std::make_unique<Comp_GCode>(port);
        addAndMakeVisible(*listing);
        setSize(context.width > 0 ? context.width : 520, context.height > 0 ? context.height : 600);
        listing->SetBookmarks(1, 3);
        listing->SelectLine(4);
        listing->GetMdi().setText("G1 X1.5 Y2 F300", false);
    }
    ~ListingSnapshotPage() override
    {
        listing.reset();
        theGCodeLoader.store(nullptr);
    }
    void resized() override { listing->setBounds(getLocalBounds()); }

private:
    GCode_Loader loader;
    MdiMachinePort port;
    std::unique_ptr<Comp_GCode> listing;
};

} // namespace

namespace UiSnapshot {

std::unique_ptr<juce::Component> MakeListing(const Context& context)
{
    return std::make_unique<ListingSnapshotPage>(context);
}

} // namespace UiSnapshot
