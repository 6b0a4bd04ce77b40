#include "installer/online_options.h"

// Not built yet: behaves as a launcher without network access (no options,
// no status address, country "YY").
int GetOptionsFromXmlIfOnline(std::string& offlineOptions) {
  offlineOptions.clear();
  return 0;
}
