// A page with the telephony providers reachable from the test: the web-API
// providers over the browser's fetch, the configuration service, and the
// communication service's provider manager with its reconnect loop.
import { rig } from "./rig";

Object.assign(window, { cvlTelephonyRig: rig });
document.title = "ready";
