// Starts the three payment stand-ins on loopback for working by hand. Ports
// and credentials come from the environment; 0 picks a free port.
import { startGenericTerminalStandin } from "./genericTerminal.js";
import { startStripeStandin } from "./stripe.js";
import { startTeyaStandin } from "./teya.js";

const env = process.env;
const port = (name: string) => Number(env[name] ?? 0);

const stripe = await startStripeStandin({
  secretKey: env.CVL_STRIPE_STANDIN_KEY ?? "sk_test_standin",
  port: port("CVL_STRIPE_STANDIN_PORT"),
});
const generic = await startGenericTerminalStandin({
  apiKey: env.CVL_GENERIC_TERMINAL_KEY,
  port: port("CVL_GENERIC_TERMINAL_PORT"),
});
const teya = await startTeyaStandin({
  accessToken: env.CVL_TEYA_STANDIN_TOKEN ?? "teya_standin_token",
  port: port("CVL_TEYA_STANDIN_PORT"),
});
// Addresses only: the keys stay out of the output.
console.log("Stripe API base: " + stripe.apiBase);
console.log("Custom terminal endpoint: " + generic.url);
console.log("Teya base URL: " + teya.url);

const stop = () =>
  void Promise.all([stripe.close(), generic.close(), teya.close()]).then(() => process.exit(0));
process.on("SIGINT", stop);
process.on("SIGTERM", stop);
