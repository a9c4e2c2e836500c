// Starts the phone-system stand-in on loopback for working by hand. The port
// and the credentials come from the environment; 0 picks a free port.
import { startPhoneStandin } from "./standin.js";

const env = process.env;
const standin = await startPhoneStandin({
  port: Number(env.CVL_PHONE_STANDIN_PORT ?? 5070),
  username: env.CVL_PHONE_STANDIN_USER,
  password: env.CVL_PHONE_STANDIN_PASSWORD,
  callEveryMs: env.CVL_PHONE_STANDIN_CALL_EVERY_MS ? Number(env.CVL_PHONE_STANDIN_CALL_EVERY_MS) : undefined,
});
// The address and the user only: the password stays out of the output.
console.log("Phone system stand-in (3CX form) listening on " + standin.url + " as user " + standin.username);
console.log("Demo callers in turn: " + standin.callers.map((c) => c.name || c.number).join(", "));

const stop = () => void standin.close().then(() => process.exit(0));
process.on("SIGINT", stop);
process.on("SIGTERM", stop);
