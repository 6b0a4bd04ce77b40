/*
 * Reads and writes the updater's five settings as 32-bit numbers and replaces those that cannot be
 * read. Config turns its typed calls into getValue and setValue on its RegData, which maps each
 * spec to its layout with resolve and then moves the number through the Store, either plain or as
 * protected text. Errors travel as exceptions: RegData logs and rethrows them, Config's setters
 * let them pass, and its getters catch them, write a replacement back and return it.
 */
#include "core/updater/au_config.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <mutex>
#include <random>
#include <stdexcept>

#include "core/base/log.h"
#include "core/base/vex_error.h"

namespace au {

const ValueSpec kFrequency{CheckerKey, "Frequency", EncryptionString};
const ValueSpec kUpdateSchedule{CheckerKey, "UpdateSchedule", EncryptionString};
const ValueSpec kUpdateMin{CheckerKey, "UpdateMin", EncryptionString};
const ValueSpec kNotifyDownload{CheckerKey, "NotifyDownload", EncryptionNone};
const ValueSpec kNotifyInstall{CheckerKey, "NotifyInstall", EncryptionNone};

void checkLocation(Location location) {
  if (location != PolicyKey && location != CheckerKey) {
    VEX_THROW(std::logic_error, "unknown reg location");
  }
}

// Works on a copy, so the shared constants stay as they are. In layout 0, kFrequency becomes
// PolicyKey with EncryptionNone, while kNotifyInstall changes only its location; in layout 1 both
// come back unchanged.
ValueSpec resolve(const ValueSpec& spec, int layout) {
  ValueSpec resolved = spec;
  if (layout == kLayoutBefore28) {
    if (resolved.location == CheckerKey) resolved.location = PolicyKey;
    if (resolved.encryptionType == EncryptionString) resolved.encryptionType = EncryptionNone;
  }
  return resolved;
}

RegData::RegData(int layout, std::unique_ptr<Store> store)
    : layout_(layout), store_(std::move(store)) {
  VEX_ASSERT(store_ != nullptr);
}

uint32_t RegData::getValue(const ValueSpec& spec) {
  try {
    return read(resolve(spec, layout_));
  } catch (const std::exception& e) {
    QLOG(Error) << "getValue(DWORD) failed: " << e.what();
    // A bare throw passes on the original exception object, so callers still see its own type.
    throw;
  }
}

void RegData::setValue(const ValueSpec& spec, uint32_t value) {
  try {
    write(resolve(spec, layout_), value);
  } catch (const std::exception& e) {
    QLOG(Error) << "setValue(DWORD) failed: " << e.what();
    throw;
  }
}

uint32_t RegData::read(const ValueSpec& spec) {
  checkLocation(spec.location);  // an unknown location throws before anything is read
  switch (spec.encryptionType) {
    case EncryptionNone:
      return store_->readDword(spec.location, spec.name);
    case EncryptionString: {
      // Undoes write in reverse order: Base64 text to protected bytes, then those to the plain
      // four bytes.
      const std::vector<unsigned char> sealed =
          store_->fromBase64(store_->readString(spec.location, spec.name));
      const std::vector<unsigned char> plain = store_->unprotect(sealed);
      uint32_t value = 0;
      // The copy below needs exactly four bytes; a shorter or longer result is refused rather than
      // padded or cut.
      if (plain.size() != sizeof value) {
        VEX_THROW(std::runtime_error, "decrypted data has wrong size");
      }
      std::memcpy(&value, plain.data(), sizeof value);
      return value;
    }
  }
  // Reached only when encryptionType holds a number that is none of the enumerators.
  VEX_THROW(std::logic_error, "unknown encryptionType");
}

void RegData::write(const ValueSpec& spec, uint32_t value) {
  checkLocation(spec.location);
  switch (spec.encryptionType) {
    case EncryptionNone:
      store_->writeDword(spec.location, spec.name, value);
      return;
    case EncryptionString: {
      std::vector<unsigned char> plain(sizeof value);
      // The bytes go in as they lie in memory, the same form read copies back out.
      std::memcpy(plain.data(), &value, sizeof value);
      store_->writeString(spec.location, spec.name, store_->toBase64(store_->protect(plain)));
      return;
    }
  }
  VEX_THROW(std::logic_error, "unknown encryptionType");
}

Config::Config(int layout, std::unique_ptr<Store> store)
    : data_(layout, std::move(store)), layout_(layout) {}

Schedule Config::getSchedule(bool* ok) {
  if (ok != nullptr) *ok = true;
  try {
    // Filled locally, so when a later value fails, those already read are dropped and the whole
    // schedule is drawn anew.
    Schedule schedule;
    schedule.frequency = data_.getValue(kFrequency);
    schedule.hour = data_.getValue(kUpdateSchedule);
    schedule.minute = data_.getValue(kUpdateMin);
    return schedule;
  } catch (const std::exception& e) {
    QLOG_AS(Error, "au::Config::getSchedule")
        << "getSchedule failed: " << e.what() << ", rescheduling";
  }
  const Schedule fresh = randomSchedule(drawRandom);
  try {
    setSchedule(fresh);
  } catch (const std::exception&) {
    // The drawn schedule is still returned, though it was not stored in full.
    if (ok != nullptr) *ok = false;  // logged by setValue
  }
  return fresh;
}

void Config::setSchedule(const Schedule& schedule) {
  data_.setValue(kFrequency, schedule.frequency);
  data_.setValue(kUpdateSchedule, schedule.hour);
  data_.setValue(kUpdateMin, schedule.minute);
}

int Config::getNotifyType() {
  try {
    const uint32_t download = data_.getValue(kNotifyDownload);
    const uint32_t install = data_.getValue(kNotifyInstall);
    // Any nonzero number counts as set. With 1 and 1, or 0 and 0, the two comparisons agree and
    // this throws; with 1 and 0 they differ and the pair is accepted.
    if ((download == 0) == (install == 0)) VEX_THROW(std::runtime_error, "inconsistent data");
    return install != 0 ? kNotifyBeforeInstall : kNotifyBeforeDownload;
  } catch (const std::exception& e) {
    QLOG_AS(Error, "au::Config::getNotifyType")
        << "getNotifyType failed: " << e.what() << ", reset to default";
  }
  try {
    setNotifyType(kNotifyBeforeDownload);
  } catch (const std::exception&) {
    // Logged by setValue; the default stands for this run.
  }
  return kNotifyBeforeDownload;
}

void Config::setNotifyType(int type) {
  // Checked before the first write, so an unknown type leaves the stored pair untouched.
  if (type != kNotifyBeforeDownload && type != kNotifyBeforeInstall) {
    QLOG_AS(Error, "au::Config::setNotifyType") << "setNotifyType: unknown value: " << type;
    VEX_THROW(std::runtime_error, "unknown notifyType");
  }
  data_.setValue(kNotifyDownload, type == kNotifyBeforeDownload ? 1 : 0);
  data_.setValue(kNotifyInstall, type == kNotifyBeforeInstall ? 1 : 0);
}

Schedule randomSchedule(const std::function<unsigned()>& draw) {
  // Separate statements fix which draw feeds which field. Draws 8, 3, 50, 125 give day bits 1 and
  // 3, so frequency 0x0802, then hour 2 and minute 5.
  const unsigned r1 = draw();
  const unsigned r2 = draw();
  const unsigned r3 = draw();
  const unsigned r4 = draw();
  Schedule schedule;
  schedule.frequency = (1u << (r1 % 7)) | ((1u << (r2 % 7)) << 8);
  schedule.hour = r3 % 24;
  schedule.minute = r4 % 60;
  return schedule;
}

unsigned drawRandom() {
  static std::mutex lock;
  static std::mt19937* generator = nullptr;
  // Held for creation and drawing alike, because each draw also changes the generator's state.
  std::lock_guard<std::mutex> guard(lock);
  if (generator == nullptr) {
    std::random_device device;
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    std::seed_seq seed{device(), device(), static_cast<unsigned>(now),
                       static_cast<unsigned>(static_cast<unsigned long long>(now) >> 32)};
    generator = new std::mt19937(seed);  // lives as long as the process
  }
  return static_cast<unsigned>((*generator)());
}

}  // namespace au
