import { ScreenPlaceholder } from "../../shared/ScreenPlaceholder";

export default function StaffManagement() {
  return <ScreenPlaceholder screenId="staff" />;
}
