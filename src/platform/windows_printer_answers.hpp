// How the answers of the Windows printer scripts are read into the printer
// platform's values: the `ConvertTo-Json` listings, the raw job's "SUCCESS"
// and "ERROR: ..." lines, and the marker words of the set-up scripts. Apart
// from the scripts so that the readings can be tested on their own.
#pragma once

#include "platform/powershell_runner.hpp"
#include "platform/printer_platform.hpp"

namespace cvl {

// A failed run is `failed` with its standard error; no output is an empty
// list; a list, or one object standing for a list of one, is `listed`.
PrinterListing read_printer_listing(const PowerShellOutput& run);

// Only the success marker counts as printed. "ERROR: ..." gives the message
// after the first marker (up to a second one), `printer_not_found` when it
// says "Printer not found"; any other answer is a failure, and none at all
// is `no_answer`.
RawJobOutcome read_raw_job_answer(const PowerShellOutput& run);

// A failed run is `failed` with its standard error; "No Bluetooth COM port
// found" is `no_device`.
RawJobOutcome read_bluetooth_answer(const PowerShellOutput& run);

enum class ProvisioningStep { add_printer, add_fallback_printer, verify_printer, add_port };

// The set-up scripts' marker words: the test page's SUCCESS_ADDED,
// SUCCESS_EXISTS, NO_DRIVER, NO_PORT, SUCCESS_ADDED_FALLBACK, PORT_ADDED,
// PORT_EXISTS and VERIFIED; the installer's "Printer added successfully",
// "Printer already exists", "No suitable driver found", "Printer added with
// fallback driver", "Failed to add printer" and "VERIFIED: ...". Anything
// else is `failed` (`not_found` for a check).
ProvisioningOutcome read_provisioning_answer(PrinterSetup setup, ProvisioningStep step, const PowerShellOutput& run);

}  // namespace cvl
