#include "installer/online_options.h"

// Not built yet: behaves as a launcher without network access (no options,
// no status address, the country as it was).
int GetOptionsFromXmlIfOnline(RunTexts& texts, std::string& offlineOptions) {
  offlineOptions.clear();
  texts.statusAddress.clear();
  return 0;
}
