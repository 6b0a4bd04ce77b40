/*
 * Builds the status ping's XML request as one string and holds the rules for the values that need
 * one. composeDocument works out only the report suite itself; it reads the token, adjusted
 * result, browser flags and visitor id from Fields, so the caller fills those in first. Each field
 * goes through appendXmlElement, which escapes the value. loggedValues goes the other way: it
 * masks a copy of the finished text and splits it at angle brackets and blanks, so it depends on
 * the layout written here.
 */
#include "core/services/ping_document.h"

#include <cstdio>

#include "core/base/tstrings.h"

namespace ping {

namespace {

// loggedValues shows nothing until it meets the "request" tag, so a renamed tag would leave the
// log copy empty.
constexpr char kHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <request> ";
constexpr char kTail[] = "</request>";

std::string hex(uint32_t value) {
  // Eight digits for 0xffffffff and the terminating null. Nothing is padded: 0 gives "0".
  char text[9];
  std::snprintf(text, sizeof(text), "%x", value);
  return text;
}

}  // namespace

std::string reportSuite(const std::string& statusAddress) {
  const std::size_t comma = statusAddress.find(',');
  // A comma at the very end gives an empty suite, not the default.
  return comma == std::string::npos ? kDefaultReportSuite : statusAddress.substr(comma + 1);
}

std::string proofOfOriginToken(const std::string& statusAddress, const ProofOfOrigin& proof) {
  if (statusAddress.find("https://") == std::string::npos) return proof.plainWord;
  // An empty production address would compare equal to the start of any address, so it is ruled
  // out first.
  if (!proof.productionAddress.empty() &&
      statusAddress.compare(0, proof.productionAddress.size(), proof.productionAddress) == 0) {
    char text[16];
    // The mask keeps 24 bits, so the token has exactly six digits, leading zeros included.
    std::snprintf(text, sizeof(text), "%06x", proof.number & 0xFFFFFFu);
    return text;
  }
  return proof.httpsWord;
}

int adjustResult(int result, const std::string& installStatus) {
  if (result == 1638 || (installStatus == "exists" && (result == 1603 || result == 1602))) {
    return kResultNothingChanged;
  }
  return result;
}

void appendXmlElement(std::string& document, const std::string& name, const std::string& value) {
  document += '<';
  document += name;
  document += '>';
  // The name is written unescaped and has to be a valid tag already. Quotes in the value can stay,
  // since it is element text and not an attribute.
  for (char c : value) {
    switch (c) {
      case '&':
        document += "&amp;";
        break;
      case '<':
        document += "&lt;";
        break;
      case '>':
        document += "&gt;";
        break;
      default:
        document += c;
    }
  }
  document += "</";
  document += name;
  document += '>';
}

std::string composeDocument(const Fields& f) {
  std::string d = kHead;
  auto add = [&d](const char* name, const std::string& value) { appendXmlElement(d, name, value); };
  auto number = [](long long value) { return std::to_string(value); };
  add("sc_xml_ver", "1.0");
  add("reportsuiteid", reportSuite(f.statusAddress));
  add("visitorid", f.visitorId);
  add("prop21", f.visitorId);
  add("prop20", f.proofToken);
  add("pagename", "ic");
  add("evar42", f.deployStatus.value_or("XX"));
  // The cast makes the code signed: 0xffffffff is written as -1, not as 4294967295.
  add("evar24", number(static_cast<int32_t>(f.statusError)));
  add("evar25", number(static_cast<int32_t>(f.extendedStatusError)));
  add("evar2", f.fullVersion);
  add("evar15", f.fullVersion);
  add("evar40", number(f.offeredSponsorCount));
  add("evar26", number(f.updaterResult));
  add("evar27", f.carriedUpdaterVersion);
  add("evar28", f.updaterVersion);
  add("evar4", f.process32 ? "i586" : "amd64");
  add("evar5", f.machineAmd64 ? "amd64" : "i586");
  add("evar6", f.osName);
  add("evar7", f.method);
  add("evar8", f.country);
  add("events", "event6,event7");
  add("evar17", f.installAttempts);
  add("evar18", f.machineCounted);
  add("evar19", f.updateCount);
  add("evar29", number(f.defaultBrowser));
  add("evar30", "-1");
  add("evar31", f.process32 ? "32bit" : "64bit");
  // A document carries either evar33 or evar34, never both.
  if (f.process32) {
    const std::string& a = f.previousVersionA.value_or(std::string());
    // One character is too short to count as a version: "9" falls back to processPreviousVersion,
    // "91" is used.
    const bool usable = f.previousVersionA && a.size() >= 2 && a != "NA";
    add("evar33", usable ? a : f.processPreviousVersion);
  } else {
    const bool usable = f.previousVersionB && !f.previousVersionB->empty();
    add("evar34", usable ? *f.previousVersionB : "XX");
  }
  add("evar50", f.browserFlags);
  std::string product =
      ";qpk|" + number(f.adjustedResult) + "~" + (f.process32 ? "32bit" : "64bit");
  // The status follows the bitness without a separator, as in ";qpk|0~32bitupgrade".
  if (!f.installStatus.empty() && f.installStatus != "exists") product += f.installStatus;
  add("products", product);
  if (f.removalReport && !f.removalReport->empty()) add("list1", *f.removalReport);
  d += kTail;
  return d;
}

std::string browserFlags(bool first, bool second, bool third) {
  std::string flags = "B";
  for (bool installed : {first, second, third}) flags += installed ? '1' : '0';
  return flags + "00";
}

std::string loggedValues(const std::string& document) {
  std::string copy = document;
  static const char kOpen[] = "<prop20>";
  static const char kClose[] = "</prop20>";
  const std::size_t open = copy.find(kOpen);
  if (open != std::string::npos) {
    const std::size_t value = open + sizeof(kOpen) - 1;
    const std::size_t close = copy.find(kClose, value);
    // Masking has to come before the splitting below, which copies tokens straight to the output.
    if (close != std::string::npos) copy.replace(value, close - value, close - value, 'X');
  }

  std::string out;
  bool started = false;
  bool pairClosed = true;
  std::size_t at = 0;
  while (at < copy.size()) {
    const std::size_t start = copy.find_first_not_of("<> ", at);
    if (start == std::string::npos) break;
    std::size_t end = copy.find_first_of("<> ", start);
    if (end == std::string::npos) end = copy.size();
    const std::string token = copy.substr(start, end - start);
    at = end;
    if (!started) {
      started = tstrings::toLower(token) == "request";
      continue;
    }
    // Without a slash, a token is a name if the last pair is closed, else the value of the open
    // pair. With a slash it is a closing tag: "<a></a>" leaves the pair open until "/a", which
    // adds the lone "#", while "<b>1</b>" is already closed by "1", so "/b" adds nothing.
    if (token.find('/') == std::string::npos) {
      out += (pairClosed ? "$" : "#") + token;
      pairClosed = !pairClosed;
    } else if (!pairClosed) {
      out += '#';
      pairClosed = true;
    }
  }
  return out;
}

std::string makeVisitorId(uint32_t tickCount, uint64_t secondsSince1970) {
  std::string text = hex(tickCount) + hex(static_cast<uint32_t>(secondsSince1970)) +
                     hex(static_cast<uint32_t>(secondsSince1970 >> 32));
  // Stops at 16 characters or after eight "f", whichever comes first: tick count 5 and time 0
  // start as "500" and end with eleven characters.
  for (int added = 0; text.size() < 16 && added < 8; ++added) text += 'f';
  // With an odd length the second half gets the extra character.
  const std::size_t half = text.size() / 2;
  return text.substr(0, half) + "-" + text.substr(half);
}

}  // namespace ping
