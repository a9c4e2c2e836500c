/** The sign-in dialog; renders nothing until it is built. */
export default function StaffLoginModal() {
  return null;
}
