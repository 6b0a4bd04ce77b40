// Process-wide texts of one run, set by the driver and the online options and
// read by the status ping.
#pragma once

#include <string>

struct RunTexts {
  std::string country = "YY";   // at most 19 characters
  std::string method = "qoff";  // at most 19 characters
  std::string statusAddress;    // at most 255 characters; empty: no ping
  std::string bannerBase;       // at most 255 characters
};

// Used on the driver's thread only.
RunTexts& runTexts();
