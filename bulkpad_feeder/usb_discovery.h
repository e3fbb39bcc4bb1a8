// Turns the user's choice of device (interface class GUID, VID/PID/MI,
// instance id, or a ready device path) into the path that CreateFileW and
// WinUsb_Initialize accept, and prints the --list-usb listing.
// The text handling is portable; the SetupDi/CM walks are in
// usb_discovery_win32.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/wide_text.h"

// A GUID as Windows lays it out (same field order and sizes as GUID).
struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  std::array<uint8_t, 8> data4{};
  friend bool operator==(const Guid&, const Guid&) = default;
};
static_assert(sizeof(Guid) == 16);

// GUID_DEVINTERFACE_USB_DEVICE, {A5DCBF10-6530-11D2-901F-00C04FB951ED}.
inline constexpr Guid kUsbDeviceInterfaceGuid{0xA5DCBF10u, 0x6530u, 0x11D2u,
                                              {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};

// A GUID in braces with its hyphens, hex digits in either case, nothing
// around it: {A5DCBF10-6530-11D2-901F-00C04FB951ED}.
bool parse_guid_string(WideView text, Guid& out);

// Upper-cases the letters a-z (the C locale's towupper; device ids are ASCII).
WideString to_upper_wide(WideView text);

// Reads exactly `len` characters at `pos` as base-16 wcstoul does (white
// space, a sign and 0x are allowed); fails for the not-found position, a
// text too short, or a field not converted to its end.
bool parse_hex_field(WideView text, size_t pos, size_t len, int32_t& out);

// The hardware-id part of an instance id: USB\VID_045E&PID_028E&MI_00\7&2B..
// gives VID_045E&PID_028E&MI_00. Only this part names the device; the last
// part is a serial number or a location and may hold any text.
WideView instance_id_hardware_part(WideView instance_id);

// The hardware-id part of a device path: \\?\usb#vid_045e&pid_028e#sn#{guid}
// gives vid_045e&pid_028e. Empty when the path has no such part.
WideView device_path_hardware_part(WideView path);

// VID, PID and MI (-1 when absent) from the hardware-id part of a USB
// instance id, any letter case.
bool parse_usb_instance_ids(WideView instance_id, uint16_t& vid, uint16_t& pid, int32_t& mi);

// The wanted device: VID and PID, and the interface number or -1 for any.
struct UsbMatch {
  uint16_t vid = 0;
  uint16_t pid = 0;
  int32_t mi = -1;
};

// The instance id parses and names the wanted VID, PID and (when wanted) MI.
bool instance_id_matches(WideView instance_id, const UsbMatch& want);

// The path's hardware-id part holds "VID_%04X", "PID_%04X" and, when an
// interface is wanted, "MI_%02X" (compared upper-cased).
bool device_path_matches(WideView path, const UsbMatch& want);

// The device choice of the command line, as the option pass leaves it.
struct DeviceChoice {
  WideString guid_text;
  uint16_t vid = 0;
  bool vid_given = false;
  uint16_t pid = 0;
  bool pid_given = false;
  int32_t mi = -1;
  WideString instance_id;
  WideString device_path;
};

// Finders: the device path, empty when nothing matches. They report nothing.
WideString find_path_by_guid(const Guid& guid);
WideString find_path_by_vid_pid(uint16_t vid, uint16_t pid, int32_t mi);
WideString find_path_by_instance_id(const WideString& instance_id);

// Prints the device path of every present USB device interface, one per
// line on the wide standard output; with `filter`, only those whose
// hardware-id part names vid, pid and (mi >= 0) the interface.
void list_usb_devices(uint16_t vid, uint16_t pid, int32_t mi, bool filter);

// The listing as --list-usb asks for it: filtered only when both --vid and
// --pid were given.
void list_usb_for_choice(const DeviceChoice& choice);

// Device path for the choice, first rule that applies: --device-path as
// typed; --instance-id; --vid with --pid (and --mi); the GUID text.
// Returns nullptr with `path` set, or the error line to write on the narrow
// standard error before exiting with code 1.
const char* choose_device_path(const DeviceChoice& choice, WideString& path);
