#include "core/xml/minimal_xml.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The tree as text: an element is its name, its attributes in the order
// kept ({name=value,...}) and its children in parentheses; a text node is
// quoted; siblings are separated by blanks.
std::string dump(const XmlNode* node) {
  std::string text;
  for (; node != nullptr; node = node->nextSibling) {
    if (!text.empty()) text += ' ';
    if (node->isText) {
      text += "'" + node->name + "'";
      continue;
    }
    text += node->name.empty() ? "?" : node->name;
    if (!node->attributes.empty()) {
      text += '{';
      for (std::size_t i = 0; i < node->attributes.size(); ++i) {
        if (i > 0) text += ',';
        text += node->attributes[i].first + "=" + node->attributes[i].second;
      }
      text += '}';
    }
    if (node->firstChild != nullptr) text += "(" + dump(node->firstChild) + ")";
  }
  return text;
}

struct XmlCase {
  const char* label;
  const char* document;
  const char* tree;
};

class MinimalXmlTest : public testing::TestWithParam<XmlCase> {};

TEST_P(MinimalXmlTest, ReadsTheTree) {
  XmlTree tree = parseXmlTree(GetParam().document);
  EXPECT_EQ(GetParam().tree, dump(tree.get())) << GetParam().document;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MinimalXmlTest,
    testing::Values(
        XmlCase{"elements_and_text", "<a><b>1.9.0_31</b><c/></a>", "a(b('1.9.0_31') c)"},
        XmlCase{"blanks_between_tags", "\r\n <a>\n\t<b> x y </b>\n</a>\n", "a(b('x y '))"},
        XmlCase{"top_level_siblings", "<a/><b/>text", "a b 'text'"},
        XmlCase{"declaration_pi_comments",
                "<?xml version=\"1.0\"?><!-- c --><!DOCTYPE q><a><!--x--><b/></a>", "a(b)"},
        XmlCase{"unclosed_comment_ends_the_text", "<a/><!-- never closed <b/>", "a"},
        XmlCase{"entities", "<a>&amp;&lt;&gt;&apos;&quote;&quot;&#65;&amp</a>",
                "a('&<>'\"&quot;&#65;&amp')"},
        XmlCase{"attributes_last_first", "<f id=\"1.9.0\" x=y/>", "f{x=y/>,id=1.9.0}"},
        XmlCase{"attribute_values_not_decoded", "<f a=\"&amp;\"/>", "f{a=&amp;}"},
        XmlCase{"duplicate_attribute", "<f id=\"1.9.0\" id=\"1.8.0\"/>", "f{id=1.8.0,id=1.9.0}"},
        XmlCase{"unquoted_value_takes_the_tag_end", "<f id=1.9.0>\n<l>1</l></f>", "f{id=1.9.0>}"},
        XmlCase{"single_quote_is_ordinary", "<f id='1'/>", "f{id='1'/>}"},
        XmlCase{"name_without_value_dropped", "<f a b=\"2\"/>", "f{b=2}"},
        // The value starts right after "=": a blank there ends it at once.
        XmlCase{"blank_after_equals", "<f b = \"2\"/>", "f{b=}"},
        XmlCase{"unterminated_quote", "<f a=\"open", "f{a=open}"},
        XmlCase{"end_tag_name_not_checked", "<a><b>1</bee><c/></a>", "a(b('1') c)"},
        // The rest of the level after a text node is read as the parent's
        // siblings.
        XmlCase{"text_ends_its_level", "<a>t<b/></a><c/>", "a('t') b"},
        XmlCase{"no_tree_without_a_start", "</a><b/>", ""}, XmlCase{"empty", "", ""},
        XmlCase{"empty_name", "< a/>", "?"}));

TEST(MinimalXml, LookupsAreExactAndSkipText) {
  XmlTree tree = parseXmlTree("text<Family id=\"1\"/><family id=\"2\" id=\"3\"/>");
  ASSERT_NE(nullptr, tree);
  EXPECT_EQ(nullptr, findXmlElement(tree.get(), "FAMILY"));
  const XmlNode* family = findXmlElement(tree.get(), "family");
  // The text node ends the top level: nothing after it is read.
  EXPECT_EQ(nullptr, family);
  tree = parseXmlTree("<Family id=\"1\"/>t2");
  family = findXmlElement(tree.get(), "Family");
  ASSERT_NE(nullptr, family);
  ASSERT_NE(nullptr, getXmlAttribute(family, "id"));
  EXPECT_EQ("1", *getXmlAttribute(family, "id"));
  EXPECT_EQ(nullptr, getXmlAttribute(family, "ID"));
  EXPECT_EQ(nullptr, getXmlAttribute(nullptr, "id"));
  EXPECT_EQ(nullptr, findXmlElement(nullptr, "id"));
}

TEST(MinimalXml, DeepDocumentsAreRejectedLongOnesRead) {
  std::string deep;
  for (std::size_t i = 0; i < kMaxXmlDepth; ++i) deep += "<d>";
  EXPECT_NE(nullptr, parseXmlTree(deep + "x").get());
  EXPECT_EQ(nullptr, parseXmlTree(deep + "<d>x").get());
  std::string hostile;
  for (int i = 0; i < 300000; ++i) hostile += "<a>";
  EXPECT_EQ(nullptr, parseXmlTree(hostile).get());
  // Unnamed start tags: the first one's attribute name takes the rest.
  EXPECT_EQ("?", dump(parseXmlTree(std::string(1 << 20, '<')).get()));
  std::string wide = "<r>";
  for (int i = 0; i < 200000; ++i) wide += "<e/>";
  XmlTree tree = parseXmlTree(wide + "</r>");
  ASSERT_NE(nullptr, tree);
  std::size_t count = 0;
  for (const XmlNode* n = tree->firstChild; n != nullptr; n = n->nextSibling) ++count;
  EXPECT_EQ(200000u, count);
}

}  // namespace
