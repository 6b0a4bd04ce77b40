// The options document of the maker's update server.
#pragma once

#include <string>

#include "installer/run_texts.h"

// Fills the status address, banner base and country of `texts`; 1 when a
// status address was found, else 0.
int GetOptionsFromXmlIfOnline(RunTexts& texts, std::string& offlineOptions);
