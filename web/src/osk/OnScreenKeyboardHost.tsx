/** Hosts the on-screen keyboard; renders nothing until it is built. */
export function OnScreenKeyboardHost() {
  return null;
}
