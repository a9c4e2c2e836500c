/*
 * Passes one registry through the registration functions of six subsystems in a fixed order; a new
 * subsystem's commands join the program by adding its include and its call here.
 */
#include "shell/all_commands.hpp"

#include "devices/devices_commands.hpp"
#include "host/host_commands.hpp"
#include "network/network_commands.hpp"
#include "payments/payment_driver_commands.hpp"
#include "printing/printing_commands.hpp"
#include "store/store_commands.hpp"

namespace cvl {

void register_all_commands(CommandRegistry& registry) {
  register_host_commands(registry);
  register_store_commands(registry);
  register_printing_commands(registry);
  register_network_commands(registry);
  register_devices_commands(registry);
  register_payment_driver_commands(registry);
}

}  // namespace cvl
