// The automatic updater's settings as the updater itself keeps them: when it
// checks for updates (the schedule) and whether it asks the user before
// downloading or before installing (the notification type). The launcher
// reads them in the layout of the updater it replaces and writes them in the
// layout of the new one.
//
// Updaters from 2.8.0.0 on (layout 1) keep the five values in the policy
// key's "qucheck" subkey, the three schedule values as Base64 text of data
// protected by the system for the machine; older ones (layout 0) keep all
// five as plain DWORDs in the policy key itself. Portable: the registry and
// the system's data protection are a Store the platform supplies.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace au {

constexpr int kLayoutBefore28 = 0;
constexpr int kLayoutFrom28 = 1;

enum Location : int { PolicyKey = 0, CheckerKey = 1 };
enum EncryptionType : int { EncryptionNone = 0, EncryptionString = 2 };

struct ValueSpec {
  Location location;
  const char* name;
  EncryptionType encryptionType;
};

// The settings, as the current layout maps them.
extern const ValueSpec kFrequency;
extern const ValueSpec kUpdateSchedule;
extern const ValueSpec kUpdateMin;
extern const ValueSpec kNotifyDownload;
extern const ValueSpec kNotifyInstall;

// Throws VexError<std::logic_error> "unknown reg location" for a location
// that is none of the two (the keys themselves are the store's).
void checkLocation(Location location);

// `spec` as `layout` stores it: layout 0 moves every value to the policy key
// and stores it plainly.
ValueSpec resolve(const ValueSpec& spec, int layout);

struct Schedule {
  uint32_t frequency = 0;  // a day bit in each of the two low bytes
  uint32_t hour = 0;
  uint32_t minute = 0;
};
inline bool operator==(const Schedule& a, const Schedule& b) {
  return a.frequency == b.frequency && a.hour == b.hour && a.minute == b.minute;
}

constexpr int kNotifyBeforeDownload = 0;
constexpr int kNotifyBeforeInstall = 1;

// Where the values live. Every operation throws (std::runtime_error or a
// subclass) on failure; the texts of the conversions are part of the
// contract (they reach the log).
class Store {
 public:
  virtual ~Store() = default;
  virtual uint32_t readDword(Location location, const std::string& name) = 0;
  virtual std::string readString(Location location, const std::string& name) = 0;
  virtual void writeDword(Location location, const std::string& name, uint32_t value) = 0;
  virtual void writeString(Location location, const std::string& name,
                           const std::string& value) = 0;
  // Base64 without line breaks. Failures: "binary2string (phase1) failed,
  // sysError=<code>" (measuring) or "... (phase2) ..." (converting).
  virtual std::string toBase64(const std::vector<unsigned char>& data) = 0;
  // Failures: "string2binary (phase1) failed, sysError=<code>" or "(phase2)".
  virtual std::vector<unsigned char> fromBase64(const std::string& text) = 0;
  // Protection for the machine. Failures: "encryption failed, sysError=<code>"
  // and "decryption failed, sysError=<code>".
  virtual std::vector<unsigned char> protect(const std::vector<unsigned char>& data) = 0;
  virtual std::vector<unsigned char> unprotect(const std::vector<unsigned char>& data) = 0;
};

// Each setting mapped to its value in the store, in one layout.
class RegData {
 public:
  RegData(int layout, std::unique_ptr<Store> store);
  int layout() const { return layout_; }

  // Throws the store's error, VexError<std::runtime_error> "decrypted data
  // has wrong size", or VexError<std::logic_error> "unknown encryptionType" /
  // "unknown reg location"; every error is logged at ERROR ("getValue(DWORD)
  // failed: <text>") before it leaves.
  uint32_t getValue(const ValueSpec& spec);
  // As getValue; logged as "setValue(DWORD) failed: <text>".
  void setValue(const ValueSpec& spec, uint32_t value);

 private:
  uint32_t read(const ValueSpec& spec);
  void write(const ValueSpec& spec, uint32_t value);

  int layout_;
  std::unique_ptr<Store> store_;
};

// The typed view of the settings for one read or one write.
class Config {
 public:
  Config(int layout, std::unique_ptr<Store> store);
  virtual ~Config() = default;
  int layout() const { return layout_; }

  // The stored schedule. One that cannot be read is replaced by a random
  // one, which is written back; `ok` (when given) is false only when that
  // write failed. Never throws.
  Schedule getSchedule(bool* ok = nullptr);
  // Writes "Frequency", "UpdateSchedule", "UpdateMin" in this order; throws.
  void setSchedule(const Schedule& schedule);
  // kNotifyBeforeDownload or kNotifyBeforeInstall. Values that cannot be
  // read or contradict each other (both or neither set) are reset to
  // kNotifyBeforeDownload. Never throws.
  int getNotifyType();
  // Throws VexError<std::runtime_error> "unknown notifyType" for another
  // type, and the store's errors.
  void setNotifyType(int type);

 private:
  RegData data_;
  int layout_;
};

// A schedule from four successive draws: the frequency word's two low bytes
// each get one bit (1 << (draw % 7)), the hour is draw % 24, the minute
// draw % 60.
Schedule randomSchedule(const std::function<unsigned()>& draw);
// The process's generator: seeded once, on first use, from the system's
// random source and the clock, so that machines do not all check for
// updates at the same moment.
unsigned drawRandom();

}  // namespace au
