// Documents reach the reader from the network. Whatever the bytes, reading
// ends, the tree is no deeper than the cap, and it is released whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/base/fuzz_check.h"
#include "core/xml/minimal_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  XmlTree tree = parseXmlTree(text);
  std::vector<std::pair<const XmlNode*, std::size_t>> pending;
  if (tree) pending.emplace_back(tree.get(), 0);
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    // Elements nest at most kMaxXmlDepth deep; the innermost may hold text.
    check(depth < kMaxXmlDepth || (node->isText && depth == kMaxXmlDepth));
    check(!node->isText || (node->firstChild == nullptr && node->attributes.empty()));
    check(node->isText || node->name.find('<') == std::string::npos);
    if (!node->isText) {
      check(findXmlElement(node, node->name) == node);
      for (const auto& attribute : node->attributes) {
        check(getXmlAttribute(node, attribute.first) != nullptr);
      }
    }
    if (node->nextSibling != nullptr) pending.emplace_back(node->nextSibling, depth);
    if (node->firstChild != nullptr) pending.emplace_back(node->firstChild, depth + 1);
  }
  return 0;
}
