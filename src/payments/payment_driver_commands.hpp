// The bodies of the payment, driver and metrics commands: the hardware scan
// and driver catalogue, driver installation, card-terminal and Teya payments,
// and the system metrics snapshot.
#pragma once

#include "common/command.hpp"

namespace cvl {

void register_payment_driver_commands(CommandRegistry& registry);

}  // namespace cvl
