// A minimal reader for the small XML documents of the maker's services (the
// latest-version document, the online options). It builds a tree of
// elements and text nodes and reports nothing: text it cannot make sense of
// gives fewer nodes, or none. It is not a conforming XML parser; its rules,
// quirks included, are those the services' documents are written for:
//
// - Comments, processing instructions and declarations ("<!DOCTYPE ...>")
//   are skipped wherever a token may start.
// - Text nodes keep their trailing blanks; "&amp;", "&lt;", "&gt;",
//   "&apos;" and "&quote;" are decoded, every other entity stays as written
//   (also the standard one for a double quote). Attribute values are not
//   decoded.
// - An unquoted attribute value runs to the next blank, ">" included.
// - End-tag names are not compared with their elements'.
// - A text node ends its level: nodes after it at that level are not read.
//
// A document nested deeper than kMaxXmlDepth elements is malformed and
// gives no tree. Reading never recurses along siblings, so neither long nor
// deep input can exhaust the stack.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

constexpr std::size_t kMaxXmlDepth = 64;

struct XmlNode {
  bool isText = false;
  // The element's name; for a text node its decoded text.
  std::string name;
  XmlNode* nextSibling = nullptr;
  XmlNode* firstChild = nullptr;
  // (name, value) pairs, the last attribute of the tag first.
  std::vector<std::pair<std::string, std::string>> attributes;
};

// The first top-level node (with its siblings), or null. The tree belongs
// to the caller: release it with freeXmlTree (or hold it in an XmlTree).
// Reading stops at the first NUL byte.
XmlNode* parseXmlText(const char* text);

// The first element named exactly `name` among `node` and its following
// siblings (text nodes are passed over), or null.
const XmlNode* findXmlElement(const XmlNode* node, const std::string& name);

// The value of the element's attribute named exactly `name` (of several,
// the last in the tag), or null.
const std::string* getXmlAttribute(const XmlNode* element, const std::string& name);

// Releases the node, its siblings and their children.
void freeXmlTree(XmlNode* node);

struct XmlTreeDeleter {
  void operator()(XmlNode* node) const { freeXmlTree(node); }
};
using XmlTree = std::unique_ptr<XmlNode, XmlTreeDeleter>;

inline XmlTree parseXmlTree(const std::string& text) { return XmlTree(parseXmlText(text.c_str())); }
