// What a run reports to the metrics service.
#pragma once

#include <cstdint>
#include <string>

// What the out-of-date version removal found and did, for the status ping.
struct RemovalReport {
  bool present = false;
  std::string text;  // the report line; empty when nothing was offered
};

// The status ping's arguments, in the order the ping takes them.
struct PingArguments {
  bool pingsEnabled = true;  // WEB_ANALYTICS
  bool hasPreviousVersionA = false;
  std::string previousVersionA;
  int result = 0;
  int updaterResult = -99;
  std::string updaterVersion;
  bool hasPreviousVersionB = false;
  std::string previousVersionB;
  bool hasDeployStatus = false;
  std::string deployStatus;
  uint32_t msiStatusError = 0;
  uint32_t msiStatusExtendedError = 0;
  const RemovalReport* removalReport = nullptr;  // none for a cancelled dialog
  // The product key's InstallStatus as the run read it for this ping
  // ("reinstall" and "decline" hold it back); empty when there is none.
  std::string installStatus;
};
