/*
 * Decides by text alone what kind a file is, what extension it gets and what a chooser lists; no
 * file is opened here. FilterText writes the '|' and ';' form that ParseFilter and ChooserEntries
 * take apart again. The classifier's table and the filter patterns are separate lists, so a new
 * extension has to be considered in both.
 */
#include "commands/files/FileKinds.h"

#include <array>
#include <initializer_list>

namespace FileKind {

namespace {

struct KindExtensions {
    int kind;
    // An initializer_list does not own its elements; they live as long as the static table it is
    // part of.
    std::initializer_list<const char*> extensions;
};

// In the order they are tried.
const std::array<KindExtensions, 6>& ClassifiedExtensions()
{
    static const std::array<KindExtensions, 6> table{{
        {Dxf, {".dxf"}},
        {Hpgl, {".plt", ".plo", ".hg", ".hgl", ".hpg", ".hpgl", ".hpgl2"}},
        {Gerber, {".gbr", ".grb", ".gko", ".gm1", ".gbo", ".gbs", ".gbp", ".gto", ".gts", ".gtp", ".top", ".bot",
                  ".cmp", ".sol", ".plc", ".pls", ".stc", ".sts", ".smc", ".sms", ".ssc", ".sss", ".gbl", ".gtl"}},
        {NcDrill, {".drl", ".drd", ".ncd"}},
        {Csv, {".csv"}},
        {Settings, {".settings"}},
    }};
    return table;
}

const char* const kGCodePatterns = "*.nc;*.tap;*.cnc;*.iso;*.gcode;*.ncf;*.txt";
const char* const kHpglPatterns = "*.plt;*.plo;*.hg;*.hgl;*.hpg;*.hpgl;*.hpgl2";
const char* const kGerberPatterns =
    "*.gbr;*.gbl;*.gtl;*.gko;*.grb;*.cmp;*.sol;*.plc;*.pls;*.stc;*.sts;*.smc;*.sms;*.ssc;*.sss";

} // namespace

int Classify(const juce::String& path)
{
    const int dot = path.lastIndexOfChar('.');
    // A '.' in a folder name does not count: in "/jobs.dxf/part" the last '.' lies before the last
    // '/', so the result is Any.
    if (dot < 0 || dot < path.lastIndexOfChar('/'))
        return Any;
    // Only the last extension matters: "part.dxf.nc" gives ".nc", which is not in the table, so
    // Any. "part.DXF" gives Dxf.
    const juce::String extension = path.substring(dot);
    for (const KindExtensions& entry : ClassifiedExtensions())
        for (const char* candidate : entry.extensions)
            if (extension.equalsIgnoreCase(candidate))
                return entry.kind;
    return Any;
}

juce::String DefaultExtension(int kind)
{
    switch (kind) {
    case GCode: return ".nc";
    case Dxf: return ".dxf";
    case Hpgl: return ".plt";
    case Gerber: return ".gbr";
    case NcDrill: return ".ncd";
    case Csv: return ".csv";
    case Stl: return ".stl";
    case Settings: return ".settings";
    // The empty result makes WithDefaultExtension leave a name as it is.
    default: return {};
    }
}

juce::String FilterText(int kind)
{
    const juce::String all = "All Files|*";
    switch (kind) {
    case GCode: return juce::String("G-Code Files|") + kGCodePatterns + "|" + all;
    case Dxf: return "DXF Files|*.dxf|" + all;
    case Hpgl: return juce::String("PLT/HPGL Files|") + kHpglPatterns + "|" + all;
    case Gerber: return juce::String("Gerber Files|") + kGerberPatterns + "|" + all;
    case NcDrill: return "NC Drill Files|*.ncd;*.nc;*.drl;*.drd;*.txt|" + all;
    case Csv: return "CSV Files|*.csv|" + all;
    case Stl: return "STL Files|*.stl|" + all;
    case Settings: return "Settings Files|*.settings|" + all;
    default:
        // Here "All Files" is the first entry, while the named kinds put their own patterns first
        // and "All Files" last.
        return all + "|G-Code Files|" + kGCodePatterns + "|DXF Files|*.dxf|PLT/HPGL Files|" + kHpglPatterns
               + "|Gerber Files|" + kGerberPatterns + "|NC Drill Files|*.ncd;*.nc;*.drl;*.drd|CSV Files|*.csv";
    }
}

std::vector<FilterEntry> ParseFilter(const juce::String& filterText)
{
    juce::StringArray parts;
    parts.addTokens(filterText, "|", "");
    std::vector<FilterEntry> entries;
    // Parts are taken in pairs, and a last one without a partner is dropped: "A|*.a|B" gives one
    // entry, and "*" gives none.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        FilterEntry entry;
        entry.description = parts[i];
        entry.patterns.addTokens(parts[i + 1], ";", "");
        entry.patterns.removeEmptyStrings();
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<FilterEntry> ChooserEntries(const juce::String& filterText)
{
    std::vector<FilterEntry> entries = ParseFilter(filterText);
    if (!entries.empty())
        return entries;
    // Reached when the text held no pair. The whole text is then a pattern list, and an empty one
    // becomes "*", so the chooser has at least one pattern.
    FilterEntry only;
    only.patterns.addTokens(filterText.trim(), ";", "");
    only.patterns.removeEmptyStrings();
    if (only.patterns.isEmpty())
        only.patterns.add("*");
    only.description = only.patterns.joinIntoString(";") == "*" ? juce::String("All Files") : juce::String();
    return {only};
}

juce::String WithDefaultExtension(const juce::String& path, const juce::String& extension)
{
    if (extension.isEmpty())
        return path;
    // Only the part after the last '/' is searched: "/a.b/part" with ".nc" becomes "/a.b/part.nc",
    // while "/a/part.v2" stays as it is.
    const juce::String name = path.fromLastOccurrenceOf("/", false, false);
    return name.containsChar('.') ? path : path + extension;
}

} // namespace FileKind
