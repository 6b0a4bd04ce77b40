// The options document of the maker's update server, the country lookup and
// the banner picture, asked for once per run after the package is written,
// beside the user's work (online_services.h). Every failure ends in the
// defaults: no status address (no ping), the country as it was, no banner.
// Nothing is shown to the user, no system dialog either, and nothing is
// written on the machine: what the run keeps of them is handed on.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "installer/reporting/run_texts.h"
#include "platform/background_task.h"

// What the steps below hand on: the signal that cancels their requests, and
// where the texts are published as they are reached: once the options are
// read, and once more, final, when the country is settled too; the country
// the country service gave, and the banner's bytes once their digest is
// checked (each may be unset).
struct OnlineContext {
  const CancelSignal* cancel = nullptr;
  std::function<void(const RunTexts& texts, bool final)> publish;
  std::function<void(const std::string& country)> countryLookedUp;
  std::function<void(std::vector<char> picture)> bannerArrived;
};

// Fills the status address, banner base and country of `texts` and fetches
// the banner; 1 when a status address was found, else 0. Never throws.
int GetOptionsFromXmlIfOnline(RunTexts& texts, std::string& offlineOptions,
                              const OnlineContext& context = {});

// The country from the policy value Country, else from the COUNTRY header of
// the country service at `address` (which must be an allowed address, as
// every redirect of it), handed to `context.countryLookedUp`; 1 when
// `texts.country` was set, else 0 and "YY".
int GetCountry(const std::string& address, RunTexts& texts, const OnlineContext& context = {});
