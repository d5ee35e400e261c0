// The HID report descriptor of a device holding some of the keyboard's collections
// (report_layout.h). Each collection is an application collection on the vendor page, and each
// of its reports a run of bytes whose data usage is the report id:
//
//   06 00 FF    Usage Page (0xFF00)
//   09 02       Usage (2)
//   A1 01       Collection (Application)
//   85 07         Report ID (0x07)
//   09 07         Usage (0x07)
//   15 00         Logical Minimum (0)
//   26 FF 00      Logical Maximum (255)
//   75 08         Report Size (8 bits)
//   96 07 01      Report Count (263)        264 bytes with the id
//   B1 02         Feature (Data, Variable, Absolute)
//   85 0A         Report ID (0x0A)
//   09 0A 15 00 26 FF 00 75 08
//   95 07         Report Count (7)          8 bytes with the id
//   91 02         Output (Data, Variable, Absolute)
//   C0          End Collection
//
// Input reports end in 81 02 (Input). Every report is numbered (has a Report ID), so byte 0 of
// every transfer is the id, and no id serves two collections of one device.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "report_layout.h"

namespace kx::uhid_keyboard {

std::vector<Byte> BuildReportDescriptor(std::span<const std::uint16_t> collections);

}  // namespace kx::uhid_keyboard
