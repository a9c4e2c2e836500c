// The setup tour and the support dialog draw nothing while closed, so the
// shell loads their code when one first opens.
import { lazy } from "react";

export const OnboardingWizard = lazy(() =>
  import("./OnboardingWizard").then((m) => ({ default: m.OnboardingWizard })),
);
export const SupportDialog = lazy(() =>
  import("./SupportDialog").then((m) => ({ default: m.SupportDialog })),
);
