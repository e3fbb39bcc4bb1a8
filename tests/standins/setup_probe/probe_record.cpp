/*
 * Replaces SetupAPI imports in this process with local functions that record or fake their calls,
 * then reports what they saw. RecordRestartCalls swaps the class-install-params and
 * class-installer calls for recorders that fill g_record and return TRUE without doing anything.
 * FailLowerFilterReads swaps the registry property getter and setter, keeping the prior pointers
 * so properties other than SPDRP_LOWERFILTERS still reach them. Tests read results afterwards
 * through RestartRecord and LowerFilterWrites; the state is process-wide and never reset.
 */
#include "probe_record.h"

#include "import_patch.h"

#include <cstring>

namespace {

TRestartRecord g_record;

using TSetParams = BOOL(WINAPI*)(HDEVINFO, PSP_DEVINFO_DATA, PSP_CLASSINSTALL_HEADER, DWORD);
using TCallInstaller = BOOL(WINAPI*)(DI_FUNCTION, HDEVINFO, PSP_DEVINFO_DATA);

BOOL WINAPI RecordSetParams(HDEVINFO, PSP_DEVINFO_DATA, PSP_CLASSINSTALL_HEADER header, DWORD size) {
  ++g_record.setParamsCalls;
  g_record.paramsSize = size;
  // The params are copied only when the caller's size covers a whole SP_PROPCHANGE_PARAMS; a
  // shorter size still shows in paramsSize, so a test can tell a short call from a missing one.
  if (header && size >= sizeof g_record.params) std::memcpy(&g_record.params, header, sizeof g_record.params);
  return TRUE;
}

BOOL WINAPI RecordCallInstaller(DI_FUNCTION function, HDEVINFO, PSP_DEVINFO_DATA) {
  ++g_record.callInstallerCalls;
  g_record.installFunction = function;
  return TRUE;
}

DWORD g_readError = 0;
int g_filterWrites = 0;
using TGetProperty = BOOL(WINAPI*)(HDEVINFO, PSP_DEVINFO_DATA, DWORD, PDWORD, PBYTE, DWORD, PDWORD);
using TSetProperty = BOOL(WINAPI*)(HDEVINFO, PSP_DEVINFO_DATA, DWORD, const BYTE*, DWORD);
TGetProperty g_getProperty = nullptr;
TSetProperty g_setProperty = nullptr;

BOOL WINAPI FailingGetProperty(HDEVINFO set, PSP_DEVINFO_DATA el, DWORD property, PDWORD type, PBYTE buffer,
                               DWORD size, PDWORD required) {
  // Other properties go to the getter captured when FailLowerFilterReads patched, so only
  // lower-filter reads fail.
  if (property != SPDRP_LOWERFILTERS) return g_getProperty(set, el, property, type, buffer, size, required);
  // The chosen code is set before returning FALSE, so the caller's GetLastError sees it.
  SetLastError(g_readError);
  return FALSE;
}

BOOL WINAPI CountingSetProperty(HDEVINFO set, PSP_DEVINFO_DATA el, DWORD property, const BYTE* buffer, DWORD size) {
  if (property != SPDRP_LOWERFILTERS) return g_setProperty(set, el, property, buffer, size);
  // Counted, not performed: the registry stays unchanged while success is reported.
  ++g_filterWrites;
  return TRUE;
}

bool Patch(const char* dll, const char* name, void* replacement, void** original = nullptr) {
  return PatchImport(dll, name, replacement, original);
}

}  // namespace

TRestartRecord& RestartRecord() { return g_record; }

bool RecordRestartCalls() {
  TSetParams setParams = RecordSetParams;
  TCallInstaller callInstaller = RecordCallInstaller;
  // The && stops at the first failed patch, so a false result may leave the first import replaced.
  return Patch("setupapi.dll", "SetupDiSetClassInstallParamsA", reinterpret_cast<void*>(setParams)) &&
         Patch("setupapi.dll", "SetupDiCallClassInstaller", reinterpret_cast<void*>(callInstaller));
}

bool FailLowerFilterReads(DWORD error) {
  g_readError = error;
  TGetProperty get = FailingGetProperty;
  TSetProperty set = CountingSetProperty;
  void* oldGet = nullptr;
  void* oldSet = nullptr;
  const bool ok = Patch("setupapi.dll", "SetupDiGetDeviceRegistryPropertyA", reinterpret_cast<void*>(get), &oldGet) &&
                  Patch("setupapi.dll", "SetupDiSetDeviceRegistryPropertyA", reinterpret_cast<void*>(set), &oldSet);
  // The saved originals are stored even when patching failed; one that was never filled stays
  // null.
  g_getProperty = reinterpret_cast<TGetProperty>(oldGet);
  g_setProperty = reinterpret_cast<TSetProperty>(oldSet);
  return ok;
}

int LowerFilterWrites() { return g_filterWrites; }
