/*
 * Exercises the updater settings against an in-memory registry, so that the stored form of a
 * value, the order of writes and the answer to bad data can be checked without a real machine. A
 * test fills or inspects a FakeMachine, which the code under test reaches through a FakeStore
 * holding a reference to it. The stores are short-lived and the machine is not, so a second Config
 * on the same machine shows what the first one left behind. Where the setup itself writes, the
 * write list is cleared afterwards so that only later writes count.
 */
#include "core/updater/au_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <stdexcept>
#include <utility>

#include "support/log_capture.h"

namespace {

// The log holds a record whose message contains `text`.
bool logHas(const test_support::ScopedLogCapture& log, const std::string& text) {
  for (const std::string& message : log.messages()) {
    if (message.find(text) != std::string::npos) return true;
  }
  return false;
}

// The registry as a map of (location, name) to a DWORD or a text; protection
// is a reversible marker, Base64 is kept as hexadecimal digits so that what
// the settings wrote stays readable in the test.
struct FakeMachine {
  std::map<std::pair<int, std::string>, uint32_t> dwords;
  std::map<std::pair<int, std::string>, std::string> strings;
  std::vector<std::string> writes;  // "<location>:<name>" in order
  std::string failWritesOf;         // a name whose writes fail
};

// Failures are thrown as std::runtime_error with fixed texts, and the tests look for these texts
// in the log. Changing a message here means changing the expectations below as well.
class FakeStore : public au::Store {
 public:
  // Keeps only a reference, so the machine must outlive the store and the Config that owns the
  // store.
  explicit FakeStore(FakeMachine& machine) : m_(machine) {}

  uint32_t readDword(au::Location location, const std::string& name) override {
    const auto it = m_.dwords.find({location, name});
    if (it == m_.dwords.end())
      throw std::runtime_error("query dword value (" + name + ") error: 2");
    return it->second;
  }
  std::string readString(au::Location location, const std::string& name) override {
    const auto it = m_.strings.find({location, name});
    if (it == m_.strings.end()) throw std::runtime_error("query value (" + name + ") error: 2");
    return it->second;
  }
  void writeDword(au::Location location, const std::string& name, uint32_t value) override {
    record(location, name);
    // A name holds one kind of value at a time, as in the registry. Without this erase, a DWORD
    // written over a text would leave the old text readable.
    m_.strings.erase({location, name});
    m_.dwords[{location, name}] = value;
  }
  void writeString(au::Location location, const std::string& name,
                   const std::string& value) override {
    record(location, name);
    m_.dwords.erase({location, name});
    m_.strings[{location, name}] = value;
  }
  std::string toBase64(const std::vector<unsigned char>& data) override {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : data) {
      // High digit first, two digits per byte: the marker 0xAA becomes "aa" and 0x04 becomes "04".
      // fromBase64 relies on this fixed width.
      text += digits[c >> 4];
      text += digits[c & 15];
    }
    return text;
  }
  std::vector<unsigned char> fromBase64(const std::string& text) override {
    // Half a byte cannot be decoded, so an odd length stands for malformed text; "abc" takes this
    // path.
    if (text.size() % 2 != 0)
      throw std::runtime_error("string2binary (phase1) failed, sysError=13");
    std::vector<unsigned char> data;
    for (std::size_t i = 0; i < text.size(); i += 2) {
      data.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return data;
  }
  std::vector<unsigned char> protect(const std::vector<unsigned char>& data) override {
    // The marker goes in front, so sealing four bytes gives five, and sealing nothing still gives
    // one.
    std::vector<unsigned char> sealed{0xAA};
    sealed.insert(sealed.end(), data.begin(), data.end());
    return sealed;
  }
  std::vector<unsigned char> unprotect(const std::vector<unsigned char>& data) override {
    // Data sealed elsewhere (another marker) does not open here.
    if (data.empty() || data[0] != 0xAA) {
      throw std::runtime_error("decryption failed, sysError=13");
    }
    return std::vector<unsigned char>(data.begin() + 1, data.end());
  }

 private:
  // Throws before noting the write, and both writers call this before they change the maps. A
  // failed write therefore leaves neither an entry in the list nor a changed value.
  void record(au::Location location, const std::string& name) {
    if (name == m_.failWritesOf) throw std::runtime_error("set value (" + name + ") error: 5");
    m_.writes.push_back(std::to_string(location) + ":" + name);
  }
  FakeMachine& m_;
};

// Each call builds a new Config with its own store, so nothing but the machine carries over
// between two calls.
au::Config configOn(FakeMachine& machine, int layout) {
  return au::Config(layout, std::make_unique<FakeStore>(machine));
}

// The sealed text the fake stores for a value.
std::string sealedText(uint32_t value) {
  // Only there to satisfy the constructor; protect and toBase64 never touch the machine.
  FakeMachine unused;
  FakeStore store(unused);
  std::vector<unsigned char> plain(4);
  // Copies the value in the byte order of the host. On a little-endian machine 0x0204 becomes 04
  // 02 00 00, and the sealed text is "aa04020000".
  std::memcpy(plain.data(), &value, 4);
  return store.toBase64(store.protect(plain));
}

TEST(AuConfigTest, EachLayoutStoresTheSettingsWhereItsUpdaterLooks) {
  struct Case {
    int layout;
    au::Location location;
    bool schedulePlain;
  } cases[] = {{au::kLayoutBefore28, au::PolicyKey, true},
               {au::kLayoutFrom28, au::CheckerKey, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    FakeMachine machine;
    au::Config config = configOn(machine, c.layout);
    config.setSchedule({0x0204, 13, 45});
    config.setNotifyType(au::kNotifyBeforeInstall);
    const std::string where = std::to_string(c.location) + ":";
    // The exact order matters: when a write fails, it decides which values have already been
    // stored.
    EXPECT_EQ((std::vector<std::string>{where + "Frequency", where + "UpdateSchedule",
                                        where + "UpdateMin", where + "NotifyDownload",
                                        where + "NotifyInstall"}),
              machine.writes);
    if (c.schedulePlain) {
      EXPECT_EQ(0x0204u, (machine.dwords[{c.location, "Frequency"}]));
      EXPECT_EQ(45u, (machine.dwords[{c.location, "UpdateMin"}]));
      EXPECT_TRUE(machine.strings.empty());
    } else {
      EXPECT_EQ(sealedText(0x0204), (machine.strings[{c.location, "Frequency"}]));
      EXPECT_EQ(sealedText(13), (machine.strings[{c.location, "UpdateSchedule"}]));
      // Three texts are the three parts of the schedule. The notification values stay plain DWORDs
      // in this layout too, which the checks after this branch read.
      EXPECT_EQ(3u, machine.strings.size());
    }
    // Indexing a map creates a missing entry as 0, so this check alone would also pass for a value
    // never written. The write list compared above shows that it was.
    EXPECT_EQ(0u, (machine.dwords[{c.location, "NotifyDownload"}]));
    EXPECT_EQ(1u, (machine.dwords[{c.location, "NotifyInstall"}]));

    bool ok = false;
    EXPECT_EQ((au::Schedule{0x0204, 13, 45}), config.getSchedule(&ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(au::kNotifyBeforeInstall, config.getNotifyType());
  }
}

TEST(AuConfigTest, ALayoutReadsNothingOfTheOther) {
  FakeMachine machine;
  // Leaves plain DWORDs under PolicyKey, while the newer layout looks for sealed texts under
  // CheckerKey and so finds none.
  configOn(machine, au::kLayoutBefore28).setSchedule({0x0101, 1, 2});
  machine.writes.clear();
  test_support::ScopedLogCapture log;
  bool ok = false;
  const au::Schedule fresh = configOn(machine, au::kLayoutFrom28).getSchedule(&ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(3u, machine.writes.size());  // a fresh schedule, written in the new layout
  EXPECT_EQ(sealedText(fresh.frequency), (machine.strings[{au::CheckerKey, "Frequency"}]));
  EXPECT_TRUE(logHas(log, "getValue(DWORD) failed: query value (Frequency) error: 2"));
  EXPECT_TRUE(logHas(log, "getSchedule failed: query value (Frequency) error: 2, rescheduling"));
}

// Stored schedules that cannot be taken are replaced by a fresh one.
TEST(AuConfigTest, UnreadableSchedulesAreReplacedAndWrittenBack) {
  struct Case {
    const char* name;
    void (*spoil)(FakeMachine&);
    const char* logged;
  } cases[] = {
      {"protected elsewhere",
       [](FakeMachine& m) {
         // Well-formed digits, but the first byte is 0xBB instead of the 0xAA marker, so unprotect
         // throws.
         m.strings[{au::CheckerKey, "Frequency"}] = "bb01020304";
       },
       "decryption failed, sysError=13, rescheduling"},
      {"not Base64",
       [](FakeMachine& m) {
         // Spoils only the last of the three values. The whole schedule is still replaced, as the
         // count of three writes below requires.
         m.strings[{au::CheckerKey, "UpdateMin"}] = "abc";
       },
       "string2binary (phase1) failed, sysError=13, rescheduling"},
      {"eight bytes",
       [](FakeMachine& m) {
         // The marker opens correctly and leaves eight bytes where a DWORD has four.
         m.strings[{au::CheckerKey, "UpdateSchedule"}] = "aa0102030405060708";
       },
       "decrypted data has wrong size, rescheduling"},
      {"no bytes",
       [](FakeMachine& m) {
         // The marker alone: unprotect succeeds and returns no bytes, so the size check has to
         // catch it.
         m.strings[{au::CheckerKey, "Frequency"}] = "aa";
       },
       "decrypted data has wrong size, rescheduling"},
      {"a DWORD where text belongs",
       [](FakeMachine& m) {
         // Both steps are needed, since the maps are changed directly and not through writeDword,
         // which would have removed the text itself.
         m.strings.erase({au::CheckerKey, "Frequency"});
         m.dwords[{au::CheckerKey, "Frequency"}] = 3;
       },
       "query value (Frequency) error: 2, rescheduling"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMachine machine;
    // A complete, readable schedule comes first, so that the one spoiled value is the sole reason
    // for replacing it.
    configOn(machine, au::kLayoutFrom28).setSchedule({0x4040, 23, 59});
    c.spoil(machine);
    machine.writes.clear();
    test_support::ScopedLogCapture log;
    bool ok = false;
    const au::Schedule fresh = configOn(machine, au::kLayoutFrom28).getSchedule(&ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(logHas(log, "getSchedule failed: ")) << log.text();
    EXPECT_TRUE(logHas(log, c.logged)) << log.text();
    EXPECT_EQ(3u, machine.writes.size());
    bool again = false;
    // Reading through a new Config gives the same schedule, so the replacement was stored in full
    // and is not drawn afresh on every call.
    EXPECT_EQ(fresh, configOn(machine, au::kLayoutFrom28).getSchedule(&again));
  }
}

TEST(AuConfigTest, AFreshScheduleThatCannotBeWrittenIsStillReturned) {
  FakeMachine machine;
  machine.failWritesOf = "UpdateSchedule";
  test_support::ScopedLogCapture log;
  // Starts as true so that the false expected below must come from getSchedule.
  bool ok = true;
  const au::Schedule fresh = configOn(machine, au::kLayoutFrom28).getSchedule(&ok);
  EXPECT_FALSE(ok);
  EXPECT_LT(fresh.hour, 24u);
  EXPECT_TRUE(logHas(log, "setValue(DWORD) failed: set value (UpdateSchedule) error: 5"));
  // Frequency was stored, UpdateSchedule threw before it was noted, and UpdateMin was not tried.
  EXPECT_EQ(1u, machine.writes.size());  // the order stops at the failure
}

TEST(AuConfigTest, NotificationValuesThatContradictEachOtherAreReset) {
  struct Case {
    const char* name;
    int download;  // -1: missing
    int install;
    int expected;
    bool reset;
  } cases[] = {
      {"before download", 1, 0, au::kNotifyBeforeDownload, false},
      {"before install", 0, 1, au::kNotifyBeforeInstall, false},
      {"any non-zero counts", 0, 7, au::kNotifyBeforeInstall, false},
      {"both set", 1, 1, au::kNotifyBeforeDownload, true},
      {"neither set", 0, 0, au::kNotifyBeforeDownload, true},
      {"one missing", 1, -1, au::kNotifyBeforeDownload, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMachine machine;
    // A negative number leaves the name out of the map, so that readDword throws for it.
    if (c.download >= 0) machine.dwords[{au::PolicyKey, "NotifyDownload"}] = c.download;
    if (c.install >= 0) machine.dwords[{au::PolicyKey, "NotifyInstall"}] = c.install;
    test_support::ScopedLogCapture log;
    EXPECT_EQ(c.expected, configOn(machine, au::kLayoutBefore28).getNotifyType());
    if (c.reset) {
      // The prefix 0 is the number of PolicyKey. Both values are rewritten even when only one was
      // missing or wrong.
      EXPECT_EQ((std::vector<std::string>{"0:NotifyDownload", "0:NotifyInstall"}), machine.writes);
      EXPECT_EQ(1u, (machine.dwords[{au::PolicyKey, "NotifyDownload"}]));
      EXPECT_EQ(0u, (machine.dwords[{au::PolicyKey, "NotifyInstall"}]));
      // The message belongs to two values that were read and agree with each other. With one
      // missing the reset happens as well, but without this message.
      EXPECT_EQ((c.download == 1 && c.install == 1) || (c.download == 0 && c.install == 0),
                logHas(log, "inconsistent data, reset to default"));
    } else {
      EXPECT_TRUE(machine.writes.empty());
    }
  }
}

TEST(AuConfigTest, AResetThatCannotBeWrittenStillAnswersTheDefault) {
  FakeMachine machine;
  machine.failWritesOf = "NotifyDownload";
  // Nothing is stored, so the getter tries to write the default and fails on its first value. The
  // failure must not reach the caller.
  EXPECT_EQ(au::kNotifyBeforeDownload, configOn(machine, au::kLayoutFrom28).getNotifyType());
}

TEST(AuConfigTest, UnknownNotificationTypesAreRefused) {
  FakeMachine machine;
  test_support::ScopedLogCapture log;
  try {
    configOn(machine, au::kLayoutFrom28).setNotifyType(2);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(nullptr, std::strstr(e.what(), "unknown notifyType"));
  }
  EXPECT_TRUE(logHas(log, "setNotifyType: unknown value: 2"));
  // The type is checked before the first write, so a refused value cannot leave half a setting
  // behind.
  EXPECT_TRUE(machine.writes.empty());
}

TEST(AuConfigTest, UnknownLocationsAndTypesAreProgrammingErrors) {
  FakeMachine machine;
  // Uses RegData directly because the Config calls in these tests give no way to pass a location
  // or an encryption type.
  au::RegData data(au::kLayoutFrom28, std::make_unique<FakeStore>(machine));
  // These are std::logic_error, unlike the std::runtime_error of a store that fails, so a handler
  // for the latter does not swallow them.
  EXPECT_THROW(data.getValue({static_cast<au::Location>(5), "X", au::EncryptionNone}),
               std::logic_error);
  EXPECT_THROW(data.setValue({au::PolicyKey, "X", static_cast<au::EncryptionType>(1)}, 1),
               std::logic_error);
  EXPECT_TRUE(machine.writes.empty());
}

TEST(AuConfigTest, RandomSchedulesHaveOneDayBitPerByteAndATimeOfDay) {
  // Draws that reach every remainder, and the largest draws.
  for (unsigned start : {0u, 1u, 6u, 7u, 23u, 59u, 4294967295u - 3}) {
    unsigned next = start;
    // Four draws are used in a fixed order: low day, second day, hour, minute. Starting at 6 they
    // are 6, 7, 8 and 9, which gives 0x40 and 0x01, so frequency 0x0140, at 8:09.
    const au::Schedule s = au::randomSchedule([&] { return next++; });
    const unsigned low = s.frequency & 0xFF;
    const unsigned second = (s.frequency >> 8) & 0xFF;
    EXPECT_EQ(0u, s.frequency >> 16);
    // Clearing the lowest set bit leaves 0 for a single bit, but also for 0 itself; the comparison
    // with the shifted bit below rules out 0.
    EXPECT_EQ(low & (low - 1), 0u) << low;  // one bit
    EXPECT_EQ(second & (second - 1), 0u) << second;
    EXPECT_EQ(1u << (start % 7), low);
    EXPECT_EQ(1u << ((start + 1) % 7), second);
    EXPECT_EQ((start + 2) % 24, s.hour);
    EXPECT_EQ((start + 3) % 60, s.minute);
  }
}

TEST(AuConfigTest, TheProcessGeneratorDoesNotRepeatItself) {
  // Seeded once: successive schedules differ (with 7*7*24*60 shapes, forty
  // equal ones in a row would mean a constant generator).
  const au::Schedule first = au::randomSchedule(au::drawRandom);
  bool differs = false;
  for (int i = 0; i < 40 && !differs; ++i) differs = !(au::randomSchedule(au::drawRandom) == first);
  EXPECT_TRUE(differs);
  for (int i = 0; i < 200; ++i) {
    const au::Schedule s = au::randomSchedule(au::drawRandom);
    EXPECT_LT(s.hour, 24u);
    EXPECT_LT(s.minute, 60u);
    // Remainders of 7 set bits 0 to 6 in the low byte and bits 8 to 14 in the second, hence the
    // two masks.
    EXPECT_NE(0u, s.frequency & 0x7F);
    EXPECT_NE(0u, s.frequency & 0x7F00);
  }
}

}  // namespace
