// Test control of the host stand-ins of reportpad_feeder's Windows layer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/hid_description.h"
#include "reportpad_feeder/hid_discovery.h"

// The interfaces that list_hid_interfaces finds.
void host_set_hid_devices(std::vector<reportpad::HidDeviceInfo> devices);

// The record wmain builds for an opened device of this description: its
// capabilities as the stand-in HID library reports them (the kind is left
// to the caller). The description must outlive the record (it is the
// preparsed data).
reportpad::HidDeviceInfo device_from_description(const HidDescription& d);
