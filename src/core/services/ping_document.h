// The status ping's request document and its masked log copy. The values
// are gathered by the platform side (registry, counters, browsers); this
// code only decides what goes where.
//
// The document is one flat line: an XML declaration, " <request> ", one
// element per field with no blanks between tag and value, "</request>".
// Values are escaped ("&", "<", ">"): some come from the network or the
// registry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ping {

constexpr char kDefaultReportSuite[] = "moxinstallstat";
// What the ping reports for a run that changed nothing.
constexpr int kResultNothingChanged = -128;

// Tells the metrics service which kind of sender posted the document.
struct ProofOfOrigin {
  std::string productionAddress;  // scheme and host of the production service
  uint32_t number = 0;            // 24 bits, for the production service
  std::string httpsWord;          // for another https address
  std::string plainWord;          // for an address without https
};

// The part of the status address after its first comma, else the default.
std::string reportSuite(const std::string& statusAddress);
// The token for the status address.
std::string proofOfOriginToken(const std::string& statusAddress, const ProofOfOrigin& proof);

// 1638 (another version installed), or 1602/1603 with the status "exists",
// become kResultNothingChanged.
int adjustResult(int result, const std::string& installStatus);

// "<name>value</name>" with the value escaped.
void appendXmlElement(std::string& document, const std::string& name, const std::string& value);

// Everything the document carries, in the platform's terms.
struct Fields {
  std::string statusAddress;
  std::string visitorId;
  std::string proofToken;
  std::optional<std::string> deployStatus;
  uint32_t statusError = 0;
  uint32_t extendedStatusError = 0;
  std::string fullVersion;
  int offeredSponsorCount = -1;
  int updaterResult = -99;
  std::string carriedUpdaterVersion;
  std::string updaterVersion;
  bool process32 = true;
  bool machineAmd64 = false;
  std::string osName;
  std::string method;
  std::string country;
  std::string installAttempts;
  std::string machineCounted;
  std::string updateCount;
  int defaultBrowser = 0;
  std::string browserFlags;
  // The driver's newest other version, as given to the ping (twice: the
  // 32-bit process reports the first, the 64-bit one the second).
  std::optional<std::string> previousVersionA;
  std::optional<std::string> previousVersionB;
  // The newest installed version the process found itself, "XX" for none.
  std::string processPreviousVersion = "XX";
  int adjustedResult = 0;
  std::string installStatus;
  // The removal report's line, when a report was passed.
  std::optional<std::string> removalReport;
};

// The whole document.
std::string composeDocument(const Fields& fields);

// "B" + "1"/"0" for each of three browsers installed + "00".
std::string browserFlags(bool first, bool second, bool third);

// The document as the log shows it: "$name#value$name#value...", the proof
// token's value replaced by as many "X" characters.
std::string loggedValues(const std::string& document);

// A visitor id from the tick count and the time in seconds since 1970: the
// lower-case hexadecimal of the tick count, the time's low and high 32 bits,
// padded with "f" towards 16 characters, split in half by a hyphen.
std::string makeVisitorId(uint32_t tickCount, uint64_t secondsSince1970);

}  // namespace ping
