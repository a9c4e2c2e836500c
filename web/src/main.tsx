import { createRoot } from "react-dom/client";
import "./ui/styles/utilities.css";
import { initI18n } from "./i18n/i18nStore";
import { Root } from "./shell/Root";

void initI18n();
createRoot(document.getElementById("root")!).render(<Root />);
