import { afterEach, describe, expect, it } from "vitest";
import { isHeadOfficeView, setOperateHq } from "./headOffice";

afterEach(() => localStorage.clear());

describe("isHeadOfficeView", () => {
  const office = (current: string, available: string[]) => ({
    isHeadquarters: true,
    headquartersTenantId: "hq",
    currentTenant: { id: current },
    availableTenants: available,
  });
  it.each([
    ["the head office is current", office("hq", ["hq"]), false, true],
    ["a branch is current", office("b1", ["hq", "b1"]), false, false],
    ["operated without branches", office("hq", ["hq"]), true, false],
    ["an operate flag left over once branches exist", office("hq", ["hq", "b1"]), true, true],
    ["not a head office", { ...office("hq", ["hq"]), isHeadquarters: false }, false, false],
  ])("%s", (_, tenant, operating, expected) => {
    if (operating) setOperateHq("hq");
    expect(isHeadOfficeView(tenant)).toBe(expected);
  });
});
