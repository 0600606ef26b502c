// A POSIX ACL as Linux stores it in the extended attributes "system.posix_acl_access" and
// "system.posix_acl_default": a version word, then one entry per tag (owner 0x01, named user
// 0x02, owning group 0x04, named group 0x08, mask 0x10, others 0x20) with its rwx bits.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

struct PosixAclEntry {
  uint16_t tag, perm;
  uint32_t id;  // the named user's or group's id; ~0u for the other tags
};

inline std::string PosixAclBytes(std::initializer_list<PosixAclEntry> entries) {
  const uint32_t version = 2;
  std::string out(reinterpret_cast<const char*>(&version), sizeof version);
  for (const PosixAclEntry& e : entries) out.append(reinterpret_cast<const char*>(&e), sizeof e);
  return out;
}
