/*
 * Opens, feeds and closes the one virtual Xbox 360 pad through the entry points resolved from the
 * loaded client library. vigem_link_open runs load, client, connect, target, add in that order,
 * stopping at the first failure with a line on stderr and leaving what it made in the link.
 * vigem_link_close releases whatever is set, so it is also the cleanup after a failed open.
 */
#include "reportpad_feeder/vigem_link.h"

#include <iostream>

namespace reportpad {

namespace {

bool fail(const char* text) {
  std::cerr << text << std::flush;
  return false;
}

bool fail_status(const char* what, uint32_t status) {
  std::cerr << what << " failed: 0x" << std::hex << status << std::dec << "\n" << std::flush;
  return false;
}

}  // namespace

bool vigem_link_load(VigemLink& link, const WideString& path) {
  // An empty option path means the bare library name; an empty result from vigem_option_file fails
  // before any library is loaded.
  const WideString name = path.empty() ? WideString(kVigemDllName) : vigem_option_file(path);
  if (name.empty()) return false;
  link.module = platform_load_library(name);
  if (!link.module) return false;
  return resolve_vigem_entry_points(link.module, link.entry);
}

bool vigem_link_open(VigemLink& link, const WideString& path) {
  if (!vigem_link_load(link, path)) return fail("Failed to load ViGEmClient.dll.\n");
  // From here on each failure returns with the earlier objects still held in the link, for
  // vigem_link_close to release.
  link.client = link.entry.vigem_alloc();
  if (!link.client) return fail("vigem_alloc failed.\n");
  const uint32_t connected = link.entry.vigem_connect(link.client);
  if (connected != kVigemSuccess) return fail_status("vigem_connect", connected);
  link.target = link.entry.vigem_target_x360_alloc();
  if (!link.target) return fail("vigem_target_x360_alloc failed.\n");
  const uint32_t added = link.entry.vigem_target_add(link.client, link.target);
  if (added != kVigemSuccess) return fail_status("vigem_target_add", added);
  return true;
}

void vigem_link_send(VigemLink& link, const X360Report& report) {
  // Updates are dropped until both client and target exist.
  if (link.client && link.target) link.entry.vigem_target_x360_update(link.client, link.target, report);
}

void vigem_link_close(VigemLink& link) {
  if (link.client && link.target) {
    link.entry.vigem_target_remove(link.client, link.target);
    link.entry.vigem_target_free(link.target);
  }
  if (link.client) {
    link.entry.vigem_disconnect(link.client);
    link.entry.vigem_free(link.client);
  }
  if (link.module) {
    platform_free_library(link.module);
    link.module = nullptr;
  }
  link.client = nullptr;
  link.target = nullptr;
}

}  // namespace reportpad
