// What every importer does with a source that is no regular file: a FIFO
// would block the import until some writer came, a device would never end
// it. Both fail at once with a clear reason and leave the program as it was.
#include "converters/ConverterTestSupport.h"
#include "converters/threads/HeadlessImport.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

namespace {

TEST(ImportSource, FifosAndDevicesFailAtOnceWithAReason)
{
    korvtest::TempDir folder;
    const juce::File fifo = folder.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    theProgram.Clear();
    theProgram.SetText("G00 X9\n", 7);
    theProgram.BuildLineIndex();
    for (const juce::String& kind : AvailableImportKinds()) {
        for (const juce::File& source : {fifo, juce::File("/dev/zero")}) {
            const HeadlessImportResult result = RunImportHeadless(source, kind, {});
            EXPECT_EQ(6, result.state) << kind << " " << source.getFullPathName();
            EXPECT_THAT(result.error.toLowerCase().toStdString(), ::testing::HasSubstr("not a regular file"))
                << kind << " " << source.getFullPathName();
            EXPECT_EQ("G00 X9\n", convtest::ProgramText(theProgram)) << kind;
        }
    }
    theProgram.Clear();
    theProgram.BuildLineIndex();
}

} // namespace
