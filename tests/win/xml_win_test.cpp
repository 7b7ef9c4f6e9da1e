#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "net/xml_win.h"

namespace {

TEST(XmlWin, ElementsAttributesAndTexts) {
    const XmlDocument doc = ParseXml(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<rss version=\"2.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
        "  <channel><title>Pelto &amp; Co</title>\n"
        "    <item><title>Quorvane Version 1.2</title><dc:creator>Pelto</dc:creator>\n"
        "      <description><![CDATA[<p>New & faster</p>]]></description><empty/></item>\n"
        "  </channel>\n"
        "</rss>\n");
    ASSERT_TRUE(doc.ok) << doc.error;
    EXPECT_EQ(doc.root.name, "rss");
    ASSERT_EQ(doc.root.attributes.size(), 1u);  // the namespace declaration is not data
    EXPECT_EQ(doc.root.Attribute("version"), "2.0");
    const XmlElement* channel = doc.root.Child("channel");
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->ChildText("title"), "Pelto & Co");
    const XmlElement* item = channel->Child("item");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ChildText("creator"), "Pelto");  // local name without its prefix
    EXPECT_EQ(item->ChildText("description"), "<p>New & faster</p>");
    ASSERT_NE(item->Child("empty"), nullptr);
    EXPECT_EQ(item->ChildText("missing"), "");
}

TEST(XmlWin, AnEmptyDocumentElementIsADocument) {
    const XmlDocument doc = ParseXml("<update name=\"Quorvane\"/>");
    ASSERT_TRUE(doc.ok) << doc.error;
    EXPECT_EQ(doc.root.name, "update");
    EXPECT_EQ(doc.root.Attribute("name"), "Quorvane");
    EXPECT_TRUE(doc.root.children.empty());
}

TEST(XmlWin, TextComesBackInTheAnsiCodePage) {
    const XmlDocument doc = ParseXml("<t>Price \xC2\xA3" "5 caf\xC3\xA9</t>");  // UTF-8
    ASSERT_TRUE(doc.ok) << doc.error;
    const wchar_t wide[] = L"Price \u00A35 caf\u00E9";
    char expected[64] = {};
    ::WideCharToMultiByte(CP_ACP, 0, wide, -1, expected, sizeof(expected), nullptr, nullptr);
    EXPECT_EQ(doc.root.text, expected);
}

TEST(XmlWin, BrokenDocumentsGiveWhereAndWhy) {
    struct {
        const char* what;
        std::string text;
        const char* where;
    } cases[] = {
        {"end tag of another element", "<rss>\n<channel>\n<item></channel>\n</rss>", "line 3"},
        {"an error page", "<html><body>Not Found</html>", "line 1"},
        {"two documents", "<a/><b/>", "line 1"},
        {"cut off inside an element", "<update name=\"Quorvane\"><version>9.1", "line 1"},
        {"cut off inside a tag", "<update name=\"Quor", "line 1"},
        // Where these fail depends on the XML reader's version; that they fail does not.
        {"plain text", "Service Unavailable", nullptr},
        {"empty", "", nullptr},
    };
    for (const auto& c : cases) {
        const XmlDocument doc = ParseXml(c.text);
        EXPECT_FALSE(doc.ok) << c.what;
        EXPECT_FALSE(doc.error.empty()) << c.what;
        if (c.where) {
            EXPECT_EQ(doc.error.rfind(c.where, 0), 0u) << c.what << ": " << doc.error;
        }
    }
}

TEST(XmlWin, DocumentTypesAreRefusedSoNoEntityIsExpanded) {
    const XmlDocument doc = ParseXml(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>\n"
        "<r>&b;&b;&b;</r>");
    EXPECT_FALSE(doc.ok);
    EXPECT_NE(doc.error.find("not well-formed"), std::string::npos) << doc.error;
}

TEST(XmlWin, DeepNestingIsRefused) {
    std::string deep;
    for (int i = 0; i < 40; ++i) deep += "<a>";
    for (int i = 0; i < 40; ++i) deep += "</a>";
    EXPECT_FALSE(ParseXml(deep).ok);
    std::string shallow;
    for (int i = 0; i < 20; ++i) shallow += "<a>";
    for (int i = 0; i < 20; ++i) shallow += "</a>";
    EXPECT_TRUE(ParseXml(shallow).ok);
}

}  // namespace
