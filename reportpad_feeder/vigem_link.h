// The reduced virtual-pad client of reportpad_feeder and syspad_feeder: the
// library file named by --vigem-dll (a bare name is a file of the working
// folder) or, without the option, the bare library name from the program's
// folder or the system folder; one client, one Xbox 360 target, and report
// updates whose status is never examined.
#pragma once

#include "core/virtual_pad.h"

namespace reportpad {

struct VigemLink {
  void* module = nullptr;
  VigemEntryPoints entry;
  void* client = nullptr;
  void* target = nullptr;
};

// Loads the option's file, or without it the bare library name (never from
// the current directory or PATH), and resolves the nine entry points; a
// library missing one stays loaded.
bool vigem_link_load(VigemLink& link, const WideString& path);
// Load, client, connection, target; each failure prints its line on stderr.
bool vigem_link_open(VigemLink& link, const WideString& path);
void vigem_link_send(VigemLink& link, const X360Report& report);
// Target before client before library; any state back to empty.
void vigem_link_close(VigemLink& link);

}  // namespace reportpad
