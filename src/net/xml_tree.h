#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// An XML document as plain values: what the feed and the update answer are
// read from. Names are local names (a namespace prefix is dropped); texts
// are in the system's ANSI code page like every other text of the program.
struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;  // the element's own text and CDATA, children's left out
    std::vector<XmlElement> children;

    // The first child of that name, or nullptr.
    const XmlElement* Child(std::string_view childName) const;
    // The first child's text, or empty.
    std::string ChildText(std::string_view childName) const;
    // The attribute's value, or empty.
    std::string Attribute(std::string_view attributeName) const;
};

// The outcome of reading a document: the root element, or why there is none.
struct XmlDocument {
    bool ok = false;
    XmlElement root;
    std::string error;  // e.g. "line 3, column 7: ..." when not ok
};
