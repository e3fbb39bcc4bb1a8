// Records the class-installer calls of the device restart: Wine implements
// neither the property-change restart nor a way to read the parameters back,
// so the probe puts recorders into its own import table in their place.
#pragma once

#include <windows.h>
#include <setupapi.h>

#include <string>

struct TRestartRecord {
  int setParamsCalls = 0;
  DWORD paramsSize = 0;
  SP_PROPCHANGE_PARAMS params{};
  int callInstallerCalls = 0;
  DI_FUNCTION installFunction = 0;
};

TRestartRecord& RestartRecord();
// True when both imports were replaced.
bool RecordRestartCalls();
