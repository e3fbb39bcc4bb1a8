// The opened device's capabilities and ids, read through the HID library.
#pragma once

#include <windows.h>

#include "reportpad_feeder/hid_discovery.h"

namespace reportpad {

// Preparsed data and caps into the record (value and button capabilities
// too); on a failure the record keeps none and start-up goes on.
void read_device_capabilities(HANDLE device, HidDeviceInfo& info);
// Vendor and product id from the device when either is still 0.
void read_missing_ids(HANDLE device, HidDeviceInfo& info);
void free_preparsed(HidDeviceInfo& info);

}  // namespace reportpad
