#include "support/TestSupport.h"

#include <cstdlib>
#include <stdlib.h>
#include <fstream>
#include <sstream>

namespace korvtest {

juce::File dataDir()
{
    if (const char* env = std::getenv("KORV_TEST_DATA"))
        return juce::File(juce::String::fromUTF8(env));
    return juce::File::getCurrentWorkingDirectory().getChildFile("tests/data");
}

TempDir::TempDir()
{
    // mkdtemp picks and creates the folder in one step: test programs run in
    // parallel, and a name that was free a moment ago may be taken by now.
    auto pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getChildFile("korvtest-XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp(pattern.data()) != nullptr)
        folder = juce::File(pattern);
    else
    {
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("korvtest", "", false);
        folder.createDirectory();
    }
}

TempDir::~TempDir() { folder.deleteRecursively(); }

std::string readFile(const juce::File& f)
{
    std::ifstream in(f.getFullPathName().toStdString(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const juce::File& f, const std::string& bytes)
{
    std::ofstream out(f.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace korvtest
