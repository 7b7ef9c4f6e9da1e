#pragma once
#include <string_view>

#include "net/xml_tree.h"

// Reads a whole XML document with Windows' XmlLite into plain values.
// Document type declarations are refused (no entity expansion), the depth
// is limited, and texts come back in the system's ANSI code page. A
// document that is not well-formed gives an error naming the line and
// column. Safe to call on any thread.
XmlDocument ParseXml(std::string_view bytes);
