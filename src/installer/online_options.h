// The options document of the maker's update server.
#pragma once

#include <string>

// 1 when a status address was found, else 0.
int GetOptionsFromXmlIfOnline(std::string& offlineOptions);
