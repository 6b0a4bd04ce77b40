// The texts of one run that the online options fill and the status ping
// reads; one value, kept by the run's reporting.
#pragma once

#include <string>

struct RunTexts {
  std::string country = "YY";   // at most 19 characters
  std::string method = "qoff";  // at most 19 characters
  std::string statusAddress;    // at most 255 characters; empty: no ping
  std::string bannerBase;       // at most 255 characters
};
