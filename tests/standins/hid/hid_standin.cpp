// Stand-in for the HID library under Wine. A device is told apart by the
// name of the named pipe its handle stands for; its description is the file
// NAME.desc in the folder named by PADFEED_HID_DIR (format:
// tests/host/platform/hid_description.h). Preparsed data is a copy of that
// description; usages and values come from the report bytes.
#include <windows.h>

extern "C" {
#include <hidsdi.h>
}

#include <cstdio>
#include <string>

#include "platform/hid_description.h"

namespace {

// Returns an empty string when the variable is unset or its value needs 1024 or more wide
// characters, because GetEnvironmentVariableW then returns the size it would need. With
// PADFEED_HID_DIR unset, description_of looks for "\NAME.desc".
std::wstring env(const wchar_t* name) {
  wchar_t buf[1024];
  const DWORD n = GetEnvironmentVariableW(name, buf, 1024);
  return (n == 0 || n >= 1024) ? std::wstring() : std::wstring(buf, n);
}

// For a named-pipe handle, FileNameInfo gives the name relative to the pipe file system, for
// example "\padA". FileNameLength counts bytes, so it is divided into characters. The leading
// backslash is dropped, which gives "padA". The call fails when the name does not fit in the
// 2048-byte buffer.
bool pipe_name_of(HANDLE h, std::wstring& name) {
  alignas(8) unsigned char buf[2048];
  if (!GetFileInformationByHandleEx(h, FileNameInfo, buf, sizeof buf)) return false;
  const auto* info = reinterpret_cast<const FILE_NAME_INFO*>(buf);
  name.assign(info->FileName, info->FileNameLength / sizeof(wchar_t));
  if (!name.empty() && name[0] == L'\\') name.erase(0, 1);
  return !name.empty();
}

// Reads and parses the description file again on every call, with no caching. A test can therefore
// change NAME.desc between two HID calls. Returns true whenever the file opens, whatever
// parse_hid_description makes of its text.
bool description_of(HANDLE h, HidDescription& d) {
  std::wstring name;
  if (!pipe_name_of(h, name)) return false;
  const std::wstring path = env(L"PADFEED_HID_DIR") + L"\\" + name + L".desc";
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return false;
  std::string text;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  std::fclose(f);
  d = parse_hid_description(text);
  return true;
}

// The preparsed pointer is the HidDescription allocated by HidD_GetPreparsedData. It is valid only
// until HidD_FreePreparsedData deletes it.
const HidDescription& desc(PHIDP_PREPARSED_DATA p) { return *reinterpret_cast<const HidDescription*>(p); }

}  // namespace

extern "C" {

void NTAPI HidD_GetHidGuid(LPGUID guid) {
  *guid = GUID{0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
}

// Fails in any of three cases: the description cannot be read, it sets fail_attributes, or the
// caller did not set Size to sizeof(HIDD_ATTRIBUTES). VersionNumber is fixed at 0x0100.
BOOLEAN NTAPI HidD_GetAttributes(HANDLE device, PHIDD_ATTRIBUTES attributes) {
  HidDescription d;
  if (!description_of(device, d) || d.fail_attributes || attributes->Size != sizeof(HIDD_ATTRIBUTES)) return FALSE;
  attributes->VendorID = d.vid;
  attributes->ProductID = d.pid;
  attributes->VersionNumber = 0x0100;
  return TRUE;
}

// The caller owns the heap copy and must release it with HidD_FreePreparsedData. fail_preparsed
// lets a test make this step fail.
BOOLEAN NTAPI HidD_GetPreparsedData(HANDLE device, PHIDP_PREPARSED_DATA* preparsed) {
  HidDescription d;
  if (!description_of(device, d) || d.fail_preparsed) return FALSE;
  *preparsed = reinterpret_cast<PHIDP_PREPARSED_DATA>(new HidDescription(d));
  return TRUE;
}

// Accepts only pointers returned by HidD_GetPreparsedData, since it deletes them as
// HidDescription.
BOOLEAN NTAPI HidD_FreePreparsedData(PHIDP_PREPARSED_DATA preparsed) {
  delete reinterpret_cast<HidDescription*>(preparsed);
  return TRUE;
}

// Only the input-report fields are filled. The rest stay zero, so output and feature lengths and
// counts read 0.
NTSTATUS NTAPI HidP_GetCaps(PHIDP_PREPARSED_DATA preparsed, PHIDP_CAPS caps) {
  const HidDescription& d = desc(preparsed);
  if (d.fail_caps) return HIDP_STATUS_INVALID_PREPARSED_DATA;
  *caps = HIDP_CAPS{};
  caps->UsagePage = d.page;
  caps->Usage = d.usage;
  caps->InputReportByteLength = d.length;
  caps->NumberInputButtonCaps = static_cast<USHORT>(d.buttons.size());
  caps->NumberInputValueCaps = static_cast<USHORT>(d.values.size());
  return HIDP_STATUS_SUCCESS;
}

// Ignores the report type. With 3 value fields and *length 2, it writes caps[0] and caps[1] and
// then returns HIDP_STATUS_BUFFER_TOO_SMALL, leaving *length at 2. Each entry describes one usage,
// never a range.
NTSTATUS NTAPI HidP_GetValueCaps(HIDP_REPORT_TYPE, PHIDP_VALUE_CAPS caps, PUSHORT length,
                                 PHIDP_PREPARSED_DATA preparsed) {
  const HidDescription& d = desc(preparsed);
  USHORT n = 0;
  for (const HidValueField& f : d.values) {
    if (n >= *length) return HIDP_STATUS_BUFFER_TOO_SMALL;
    caps[n] = HIDP_VALUE_CAPS{};
    caps[n].UsagePage = f.page;
    caps[n].IsRange = FALSE;
    caps[n].NotRange.Usage = f.usage;
    caps[n].BitSize = static_cast<USHORT>(f.bit_size);
    caps[n].LogicalMin = f.logical_min;
    caps[n].LogicalMax = f.logical_max;
    ++n;
  }
  *length = n;
  return HIDP_STATUS_SUCCESS;
}

// Works the same way as HidP_GetValueCaps. A single-usage field reports usage_min as its usage.
NTSTATUS NTAPI HidP_GetButtonCaps(HIDP_REPORT_TYPE, PHIDP_BUTTON_CAPS caps, PUSHORT length,
                                  PHIDP_PREPARSED_DATA preparsed) {
  const HidDescription& d = desc(preparsed);
  USHORT n = 0;
  for (const HidButtonField& f : d.buttons) {
    if (n >= *length) return HIDP_STATUS_BUFFER_TOO_SMALL;
    caps[n] = HIDP_BUTTON_CAPS{};
    caps[n].UsagePage = f.page;
    caps[n].IsRange = f.is_range;
    if (f.is_range) {
      caps[n].Range.UsageMin = f.usage_min;
      caps[n].Range.UsageMax = f.usage_max;
    } else {
      caps[n].NotRange.Usage = f.usage_min;
    }
    ++n;
  }
  *length = n;
  return HIDP_STATUS_SUCCESS;
}

// count goes in as the caller's capacity. *length is updated only on success. The description's
// status code is returned unchanged as the NTSTATUS.
NTSTATUS NTAPI HidP_GetUsages(HIDP_REPORT_TYPE, USAGE page, USHORT, PUSAGE usages, PULONG length,
                              PHIDP_PREPARSED_DATA preparsed, PCHAR report, ULONG report_length) {
  uint32_t count = *length;
  const uint32_t status = hid_description_usages(desc(preparsed), page, usages, count,
                                                 reinterpret_cast<const uint8_t*>(report), report_length);
  if (status == kHidStatusSuccess) *length = count;
  return static_cast<NTSTATUS>(status);
}

// Gives 0 for output and feature reports.
ULONG NTAPI HidP_MaxUsageListLength(HIDP_REPORT_TYPE type, USAGE page, PHIDP_PREPARSED_DATA preparsed) {
  return type == HidP_Input ? hid_description_max_usages(desc(preparsed), page) : 0;
}

// *value is written only on success.
NTSTATUS NTAPI HidP_GetUsageValue(HIDP_REPORT_TYPE, USAGE page, USHORT, USAGE usage, PULONG value,
                                  PHIDP_PREPARSED_DATA preparsed, PCHAR report, ULONG report_length) {
  uint32_t v = 0;
  const uint32_t status = hid_description_value(desc(preparsed), page, usage,
                                                reinterpret_cast<const uint8_t*>(report), report_length, v);
  if (status == kHidStatusSuccess) *value = v;
  return static_cast<NTSTATUS>(status);
}

}  // extern "C"
