/*
 * Feeds small XML texts to ReadXmlPairs and checks the root name and the ordered name and value
 * pairs that come back. Texts that must be accepted go through Read, which reports a refusal with
 * the text and the reader's error. Texts that must be refused call ReadXmlPairs directly, because
 * the error and the document are checked after the failure.
 */
#include "settings/XmlPairsReader.h"

#include <gtest/gtest.h>

namespace {

XmlPairsDocument Read(const std::string& text)
{
    XmlPairsDocument doc;
    std::string error;
    // EXPECT, because the ASSERT macros return without a value and cannot stand in a function that
    // returns one.
    EXPECT_TRUE(ReadXmlPairs(text, doc, error)) << text << ": " << error;
    return doc;
}

} // namespace

TEST(XmlPairsReader, ChildrenOfTheRootBecomePairs)
{
    const auto doc = Read("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c -->\n<Settings>\n"
                          "  <a>1</a>\n  <b/>\n  <c  >x</c >\n</Settings>\n<!-- after -->\n");
    EXPECT_EQ(doc.rootName, "Settings");
    ASSERT_EQ(doc.children.size(), 3u);
    EXPECT_EQ(doc.children[0], (std::pair<std::string, std::string>{"a", "1"}));
    EXPECT_EQ(doc.children[1], (std::pair<std::string, std::string>{"b", ""}));
    EXPECT_EQ(doc.children[2], (std::pair<std::string, std::string>{"c", "x"}));
}

TEST(XmlPairsReader, TextInsideAChildAtAnyDepthIsConcatenated)
{
    // The word "loose" lies directly under the root and makes no pair. The comment and the
    // processing instruction add nothing to the value, while the markup characters inside CDATA
    // stay literal.
    const auto doc = Read("<R>loose<k>one<n a='1'>two<m/>three</n><!-- skip --><?pi skip?><![CDATA[<raw>&]]></k></R>");
    ASSERT_EQ(doc.children.size(), 1u);
    EXPECT_EQ(doc.children[0].second, "onetwothree<raw>&");
}

TEST(XmlPairsReader, ReferencesAndLineEnds)
{
    // A referenced carriage return survives, but literal "\r\n" and a lone "\r" both become "\n".
    // The reference to U+00E9 comes out as its two UTF-8 bytes, c3 a9.
    const auto doc = Read("<R><k>&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&#xe9;&#13;|a\r\nb\rc</k><w> </w></R>");
    EXPECT_EQ(doc.children[0].second, "&<>\"'AB\xc3\xa9\r|a\nb\nc");
    EXPECT_EQ(doc.children[1].second, " "); // blanks are content
}

TEST(XmlPairsReader, ReferencesToControlCharactersFromOlderWritersAreKept)
{
    const auto doc = Read("<R><k>a&#1;b</k></R>");
    // The literal is in two parts because "\x01b" would be read as the single character 0x1b.
    EXPECT_EQ(doc.children[0].second, std::string("a\x01" "b"));
}

TEST(XmlPairsReader, AttributesAreAcceptedAndIgnored)
{
    // The ">" inside the quoted value must not end the tag.
    const auto doc = Read("<R version=\"2\"><k unit='mm' x = \"a>b\">5</k></R>");
    ASSERT_EQ(doc.children.size(), 1u);
    EXPECT_EQ(doc.children[0].second, "5");
}

TEST(XmlPairsReader, RefusesWhatIsNotWellFormed)
{
    // The numeric references here have valid digits except for "ZZ", but name nothing usable:
    // zero, a surrogate, and one past the last code point, U+10FFFF.
    const char* const cases[] = {
        "",
        "plain text",
        "<R><a>1</b></R>",
        "<R><a>1</a>",
        "<R><a>1</a></R><S/>",
        "<R><a>&nbsp;</a></R>",
        "<R><a>&#0;</a></R>",
        "<R><a>&#xd800;</a></R>",
        "<R><a>&#x110000;</a></R>",
        "<R><a>&#xZZ;</a></R>",
        "<R><a>& b</a></R>",
        "<R a=1/>",
        "<R a=\"1/>",
        "<Ra=\"1\"/>x",
        "<!DOCTYPE R [<!ENTITY e \"x\">]><R>&e;</R>",
        "<R><!ENTITY e \"x\"></R>",
        "<R><!-- open</R>",
        "<R><a><![CDATA[x</a></R>",
        "<R><1a/></R>",
        "</R>",
        "text<R/>",
        "<R><?pi never closed</R>",
    };
    for (const char* text : cases)
    {
        XmlPairsDocument doc;
        std::string error;
        EXPECT_FALSE(ReadXmlPairs(text, doc, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        // Pairs already read must not survive a refusal: in "<R><a>1</a>" the pair is complete
        // before the text runs out.
        EXPECT_TRUE(doc.children.empty()) << text;
    }
}

TEST(XmlPairsReader, ProcessingInstructionBeforeTextInsideAValue)
{
    // Text after a processing instruction inside an element is content.
    const auto doc = Read("<R><k>a<?p; b?>c</k></R>");
    EXPECT_EQ(doc.children[0].second, "ac");
}

TEST(XmlPairsReader, DeepNestingNeedsNoStack)
{
    // A reader that called itself for each element would need 200000 nested calls here.
    std::string text = "<R><k>";
    for (int i = 0; i < 200000; ++i)
        text += "<n>";
    text += "deep";
    for (int i = 0; i < 200000; ++i)
        text += "</n>";
    text += "</k></R>";
    const auto doc = Read(text);
    EXPECT_EQ(doc.children[0].second, "deep");
}
