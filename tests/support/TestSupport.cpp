#include "support/TestSupport.h"

#include <cstdlib>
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
    folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                 .getNonexistentChildFile("korvtest", "", false);
    folder.createDirectory();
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
