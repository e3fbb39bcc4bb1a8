// Recorded calls in place of SetupAPI's own, put into the probe's import
// table: Wine implements neither the property-change restart nor a way to read
// its parameters back, and no registry state makes a property read fail.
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

// From now on reads of SPDRP_LOWERFILTERS fail with `error`, and writes of it
// are counted instead of made.
bool FailLowerFilterReads(DWORD error);
int LowerFilterWrites();
