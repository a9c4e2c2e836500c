// A page with the secret vault reachable from the test: the class (so a test
// can start several vaults, as several windows would) and its constants.
import * as vault from "../../../src/secrets/secretVault";

Object.assign(window, { cvlVault: vault });
document.title = "ready";
