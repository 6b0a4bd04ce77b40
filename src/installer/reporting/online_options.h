// The options document of the maker's update server, the country lookup and
// the banner picture, asked for once per run after the package is written.
// Every failure ends in the defaults: no status address (no ping), the
// country as it was, no banner file. Nothing is shown to the user, and no
// system dialog either in a silent run.
#pragma once

#include <string>

#include "installer/reporting/run_texts.h"

// Fills the status address, banner base and country of `texts` and fetches
// the banner; 1 when a status address was found, else 0. Never throws.
int GetOptionsFromXmlIfOnline(RunTexts& texts, std::string& offlineOptions, bool silent);

// The country from the policy value Country, else from the COUNTRY header of
// the country service at `address` (which must be an allowed address), kept
// in the policy value; 1 when `texts.country` was set, else 0 and "YY".
int GetCountry(const std::string& address, RunTexts& texts, bool silent);

// Where the banner picture of this build is kept:
// <user data>\Mox\Quor\qpk<product version>\QuorBanner.jpg; empty without a
// user data folder.
std::string GetBannerPath();
