// The options document of the maker's update server, asked for once per
// run: the status address the ping is posted to, the country service and the
// base address of the banner pictures.
//
//   <quor-update>
//     <information version="1.0" xml:lang="en">
//       <offline-options>...</offline-options>
//       <post-status>https://metrics.example/b/ss,suite</post-status>
//       <cntry-lookup>https://country.example/</cntry-lookup>
//       <msi-url>https://download.example/banners</msi-url>
//     </information>
//     <information version="1.0" xml:lang="de">...</information>
//   </quor-update>
//
// An element's text is the name of its first child node (as the reader
// gives it), so "<post-status><x/></post-status>" reads "x".
#pragma once

#include <string>

namespace services {

// The widest value of each field; a longer one is treated as absent (a cut
// address would be another address).
constexpr std::size_t kMaxOptionText = 255;

struct OnlineOptions {
  std::string offlineOptions;  // kept, not used
  std::string statusAddress;   // empty: no ping
  std::string countryAddress;
  std::string bannerBase;
};

// Reads the "information" entries of version 1.0 whose "xml:lang" is "en"
// or `languageTag`, in order; an entry in the user's language ends the
// reading, so it replaces what an English one before it gave. Values an
// entry lacks stay as they were. Returns 1 when the last entry read named a
// status address (other than "0"), else 0; 0 for text that is not such a
// document.
int readOptionsDocument(const std::string& text, const std::string& languageTag,
                        OnlineOptions& options);

// "https://<host>/update/<a.b.c>/<full version>.xml" for a product version
// "a.b.c_u" and a full version "a.b.c_u-bNN".
std::string optionsDocumentAddress(const std::string& host, const std::string& productVersion,
                                   const std::string& fullVersion);

// "<base>/QuorBanner_<tag>.jpg".
std::string bannerAddress(const std::string& base, const std::string& languageTag);

// A country code is two letters A-Z: the country service's answer, and the
// machine-wide value every later run reuses, are kept only in that form.
bool isCountryCode(const std::string& value);

}  // namespace services
