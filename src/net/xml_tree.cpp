/*
 * Lookups on a parsed element: each scans in order, returns the first exact, case-sensitive match,
 * and gives null or empty text when there is none.
 */
#include "net/xml_tree.h"

const XmlElement* XmlElement::Child(std::string_view childName) const {
    for (const XmlElement& child : children)
        if (child.name == childName) return &child;
    return nullptr;
}

std::string XmlElement::ChildText(std::string_view childName) const {
    const XmlElement* child = Child(childName);
    return child ? child->text : std::string();
}

std::string XmlElement::Attribute(std::string_view attributeName) const {
    for (const auto& [key, value] : attributes)
        if (key == attributeName) return value;
    return {};
}
