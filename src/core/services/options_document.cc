/*
 * Parses the XML text, walks the "information" entries in document order and copies the texts of
 * the accepted ones into the caller's options. Each accepted entry writes over the same fields, so
 * what comes out depends on the order of entries. The functions after it build the document's and
 * the banner's address and check a country code's form.
 */
#include "core/services/options_document.h"

#include "core/xml/minimal_xml.h"

namespace services {

namespace {

// The element's text, when the element is there and its text fits.
bool textOf(const XmlNode* parent, const char* name, std::string& value) {
  // `value` is written only on success, so a caller's earlier text survives a missing or overlong
  // element.
  const XmlNode* element = findXmlElement(parent->firstChild, name);
  if (element == nullptr) return false;
  // An element without a child reads as the empty text, which fits: an empty msi-url clears a base
  // taken from an earlier entry.
  const std::string text = element->firstChild != nullptr ? element->firstChild->name : "";
  if (text.size() > kMaxOptionText) return false;
  value = text;
  return true;
}

}  // namespace

int readOptionsDocument(const std::string& text, const std::string& languageTag,
                        OnlineOptions& options) {
  const XmlTree tree = parseXmlTree(text);
  const XmlNode* root = tree.get();
  if (root == nullptr || root->isText || root->name != "quor-update") return 0;
  int result = 0;
  for (const XmlNode* entry = findXmlElement(root->firstChild, "information"); entry != nullptr;
       entry = findXmlElement(entry->nextSibling, "information")) {
    const std::string* version = getXmlAttribute(entry, "version");
    if (version == nullptr || *version != "1.0") continue;
    const std::string* language = getXmlAttribute(entry, "xml:lang");
    if (language == nullptr || (*language != languageTag && *language != "en")) continue;

    // The result speaks for the latest accepted entry alone: English with an address, then German
    // with "0", gives 0 while statusAddress still holds the English one.
    result = 0;
    textOf(entry, "offline-options", options.offlineOptions);
    // Read into a local first, so that "0" never reaches statusAddress.
    std::string status;
    if (textOf(entry, "post-status", status) && status != "0") {
      options.statusAddress = status;
      result = 1;
    }
    textOf(entry, "cntry-lookup", options.countryAddress);
    textOf(entry, "msi-url", options.bannerBase);
    if (*language == languageTag) break;
  }
  return result;
}

std::string optionsDocumentAddress(const std::string& host, const std::string& productVersion,
                                   const std::string& fullVersion) {
  // "9.3.0_17" gives "9.3.0"; without "_" find returns npos and the whole version is taken.
  const std::string numbers = productVersion.substr(0, productVersion.find('_'));
  return "https://" + host + "/update/" + numbers + "/" + fullVersion + ".xml";
}

std::string bannerAddress(const std::string& base, const std::string& languageTag) {
  return base + "/QuorBanner_" + languageTag + ".jpg";
}

bool isCountryCode(const std::string& value) {
  // The size is compared first, so both indexes exist. The ranges are plain byte comparisons and
  // do not depend on the locale.
  return value.size() == 2 && value[0] >= 'A' && value[0] <= 'Z' && value[1] >= 'A' &&
         value[1] <= 'Z';
}

}  // namespace services
