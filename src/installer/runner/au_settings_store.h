// The updater's settings on this machine: the keys below
// HKLM\SOFTWARE\QuorSoft\Quor Update\Policy in the 32-bit view (the updater is
// a 32-bit program; the 64-bit launcher names that view explicitly), and
// the system's data protection for the machine.
#pragma once

#include <memory>

#include "core/updater/au_config.h"
#include "platform/reg_key.h"

namespace au {

class RegistryStore : public Store {
 public:
  uint32_t readDword(Location location, const std::string& name) override;
  std::string readString(Location location, const std::string& name) override;
  void writeDword(Location location, const std::string& name, uint32_t value) override;
  void writeString(Location location, const std::string& name, const std::string& value) override;
  std::string toBase64(const std::vector<unsigned char>& data) override;
  std::vector<unsigned char> fromBase64(const std::string& text) override;
  // CryptProtectData for the local machine, without a user interface,
  // description or entropy: any account of this machine, the updater's
  // service among them, can open it; no other machine can.
  std::vector<unsigned char> protect(const std::vector<unsigned char>& data) override;
  std::vector<unsigned char> unprotect(const std::vector<unsigned char>& data) override;

 private:
  // Each location's key, opened for reading or created for writing on first
  // use and closed with the store.
  const RegKey& key(Location location, bool write);
  RegKey keys_[2][2];
};

// The settings of this machine's updater in `layout`.
inline Config MachineConfig(int layout) {
  return Config(layout, std::make_unique<RegistryStore>());
}

}  // namespace au
