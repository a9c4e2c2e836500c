// A page with the secret vault reachable from the test: the class (so a test
// can start several vaults, as several windows would), its constants, and the
// settings mirror that holds the record's secrets only as the placeholder.
import * as vault from "../../../src/services/secrets/secretVault";
import {
  readRestaurantSettingsLocal,
  saveRestaurantSettingsLocal,
} from "../../../src/services/settings/settingsMirror";

Object.assign(window, {
  cvlVault: vault,
  cvlSettingsMirror: { readRestaurantSettingsLocal, saveRestaurantSettingsLocal },
});
document.title = "ready";
