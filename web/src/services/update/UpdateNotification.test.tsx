import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { HostHttpRequest, HostHttpResponse } from "../../clients/host/bridge";
import { loadLanguage, resetI18nForTests, setLanguage } from "../../i18n/i18nStore";
import { TenantContext, type TenantContextValue } from "../tenant/tenantContext";
import { UpdateNotification } from "./UpdateNotification";
import { UpdateService } from "./UpdateService";
import type { LatestVersionAnswer } from "./updateInfo";
import {
  DISMISSED_TIMESTAMP_KEY,
  DISMISSED_VERSION_KEY,
  DOWNLOADED_TIMESTAMP_KEY,
  DOWNLOADED_VERSION_KEY,
} from "./updateStorage";

// A station host stand-in: the app version, the shell's HTTP facility with a
// cloud that answers the latest version, and the shell updater facilities
// with their status events.
interface FakeHost {
  latest: LatestVersionAnswer | null;
  shellOffers: boolean;
  installResult: "ok" | "error";
  cloudRequests: string[];
  facilityCalls: string[];
  opened: string[];
  /** The install waits here after its first piece, when set. */
  gate?: Promise<void>;
}

function installHost(over: Partial<FakeHost> = {}): FakeHost {
  const state: FakeHost = {
    latest: null,
    shellOffers: false,
    installResult: "ok",
    cloudRequests: [],
    facilityCalls: [],
    opened: [],
    ...over,
  };
  const listeners = new Map<string, Set<(p: unknown) => void>>();
  const emit = (event: string, payload: unknown) => listeners.get(event)?.forEach((h) => h(payload));
  window.__CVL_HOST__ = {
    invoke: async (name: string) => {
      if (name === "get_app_version") return "1.2.20";
      throw "command " + name + " not found";
    },
    http: {
      fetch: async (req: HostHttpRequest): Promise<HostHttpResponse> => {
        state.cloudRequests.push(req.url);
        if (!req.url.includes("/versions/latest/") || state.latest === null)
          return { status: 404, statusText: "Not Found", data: '{"message":"no release"}' };
        return { status: 200, statusText: "OK", data: JSON.stringify(state.latest) };
      },
    },
    facility: async (name: string, args?: Record<string, unknown>) => {
      state.facilityCalls.push(name);
      if (name === "updater.check") {
        return state.shellOffers
          ? { shouldUpdate: true, manifest: { version: "1.3.0" }, version: "1.3.0" }
          : { shouldUpdate: false, manifest: null, version: null };
      }
      if (name === "updater.install") {
        emit("updater-status", { status: "PENDING" });
        emit("updater-status", { status: "DOWNLOADING", chunkLength: 512, contentLength: 2048 });
        await state.gate;
        if (state.installResult === "error") {
          emit("updater-status", { status: "ERROR", error: "update signature verification failed" });
          throw "update signature verification failed";
        }
        emit("updater-status", { status: "DOWNLOADING", chunkLength: 1536, contentLength: 2048 });
        emit("updater-status", { status: "DONE" });
        return { installed: true, version: "1.3.0" };
      }
      if (name === "shell.openUrl") {
        state.opened.push(String(args?.url));
        return null;
      }
      throw "facility " + name + " not found";
    },
    listen: (event: string, handler: (p: unknown) => void) => {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(handler);
      return () => listeners.get(event)!.delete(handler);
    },
  } as unknown as Window["__CVL_HOST__"];
  return state;
}

function withTenant(children: ReactNode, tenantId = "t-1") {
  const value = { tenantId } as TenantContextValue;
  return <TenantContext.Provider value={value}>{children}</TenantContext.Provider>;
}

const release = (over: Partial<LatestVersionAnswer> = {}): LatestVersionAnswer => ({
  version: "1.3.0",
  releasedAt: "2026-12-01T10:00:00.000Z",
  downloadUrl: "https://corvella.app/download/1.3.0",
  releaseNotes: "Faster printing",
  isMandatory: false,
  ...over,
});

// Lets the check's promise chain run out.
async function settle() {
  for (let i = 0; i < 10; i++) await act(async () => Promise.resolve());
}

// The banner's texts are checked in Turkish, the language its wording was written in.
describe("UpdateNotification", () => {
  beforeEach(async () => {
    localStorage.clear();
    resetI18nForTests();
    await loadLanguage("tr");
    setLanguage("tr");
  });
  afterEach(() => {
    resetI18nForTests();
    cleanup();
    delete window.__CVL_HOST__;
    vi.restoreAllMocks();
    vi.useRealTimers();
  });

  it("shows a newer cloud release and installs the shell's update in the background", async () => {
    const host = installHost({ latest: release({ version: "1.2.21-beta" }), shellOffers: true });
    render(withTenant(<UpdateNotification service={new UpdateService()} />));
    expect(await screen.findByText("Yeni Güncelleme Mevcut")).toBeTruthy();
    expect(screen.getByText("Versiyon 1.2.21-beta yayınlandı!")).toBeTruthy();
    expect(screen.getByText("Yenilikler:")).toBeTruthy();
    expect(screen.getByText("Faster printing")).toBeTruthy();
    expect(screen.getByLabelText("Kapat")).toBeTruthy();
    await waitFor(() => expect(localStorage.getItem(DOWNLOADED_VERSION_KEY)).toBe("1.3.0"));
    expect(Number(localStorage.getItem(DOWNLOADED_TIMESTAMP_KEY))).toBeGreaterThan(0);
    expect(host.facilityCalls).toEqual(["updater.check", "updater.install"]);
    expect(host.cloudRequests[0]).toMatch(/\/versions\/latest\/(linux|mac|windows)$/);
    // The banner stays after the background install.
    expect(screen.getByText("Yeni Güncelleme Mevcut")).toBeTruthy();
  });

  it("speaks the interface language when it is not Turkish", async () => {
    await loadLanguage("de");
    setLanguage("de");
    installHost({ latest: release() });
    render(withTenant(<UpdateNotification service={new UpdateService()} />));
    expect(await screen.findByText("Neues Update verfügbar")).toBeTruthy();
    expect(screen.getByText("Version 1.3.0 ist erschienen!")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Update herunterladen" })).toBeTruthy();
  });

  it.each<[string, Partial<LatestVersionAnswer>]>([
    ["the cloud says so", { isMandatory: true }],
    ["the running version is below the minimum", { minSupportedVersion: "1.2.25" }],
  ])("a mandatory release (%s) has no close button and is never installed silently", async (_, over) => {
    const host = installHost({ latest: release(over), shellOffers: true });
    render(withTenant(<UpdateNotification service={new UpdateService()} />));
    expect(await screen.findByText("Zorunlu Güncelleme")).toBeTruthy();
    await settle();
    expect(
      screen.getByText(
        "⚠️ Bu güncelleme zorunludur. Uygulamayı kullanmaya devam etmek için güncellemeniz gerekiyor.",
      ),
    ).toBeTruthy();
    expect(screen.queryByLabelText("Kapat")).toBeNull();
    expect(host.facilityCalls).not.toContain("updater.install");
    expect(localStorage.getItem(DOWNLOADED_VERSION_KEY)).toBeNull();
  });

  it.each<[string, Partial<FakeHost>]>([
    ["a 404 for the platform", { latest: null }],
    ["the same version", { latest: release({ version: "1.2.20" }) }],
    ["an older version", { latest: release({ version: "1.2.3" }) }],
    ["an answer without a version", { latest: {} }],
  ])("shows nothing for %s", async (_, over) => {
    const errors = vi.spyOn(console, "error");
    const host = installHost(over);
    const { container } = render(withTenant(<UpdateNotification service={new UpdateService()} />));
    await waitFor(() => expect(host.cloudRequests.length).toBe(1));
    await settle();
    expect(container.innerHTML).toBe("");
    expect(host.facilityCalls).toEqual([]);
    expect(errors).not.toHaveBeenCalled();
  });

  it("checks nothing while no tenant is known", async () => {
    const host = installHost({ latest: release() });
    const { container } = render(withTenant(<UpdateNotification service={new UpdateService()} />, ""));
    await settle();
    expect(host.cloudRequests).toEqual([]);
    expect(container.innerHTML).toBe("");
  });

  it("keeps a dismissed release hidden for an hour and drops the dismissal when a newer one appears", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const host = installHost({ latest: release() });
    const first = render(withTenant(<UpdateNotification service={new UpdateService()} />));
    fireEvent.click(await screen.findByLabelText("Kapat"));
    expect(screen.queryByText("Yeni Güncelleme Mevcut")).toBeNull();
    expect(localStorage.getItem(DISMISSED_VERSION_KEY)).toBe("1.3.0");
    expect(Number(localStorage.getItem(DISMISSED_TIMESTAMP_KEY))).toBeGreaterThan(0);
    first.unmount();

    // Mounted again within the hour: still hidden.
    const second = render(withTenant(<UpdateNotification service={new UpdateService()} />));
    await waitFor(() => expect(host.cloudRequests.length).toBe(2));
    await settle();
    expect(screen.queryByText("Yeni Güncelleme Mevcut")).toBeNull();
    second.unmount();

    // The cloud publishes 1.3.1: the next check deletes the dismissal and shows it.
    host.latest = release({ version: "1.3.1" });
    render(withTenant(<UpdateNotification service={new UpdateService()} />));
    expect(await screen.findByText("Versiyon 1.3.1 yayınlandı!")).toBeTruthy();
    expect(localStorage.getItem(DISMISSED_VERSION_KEY)).toBeNull();
    expect(localStorage.getItem(DISMISSED_TIMESTAMP_KEY)).toBeNull();
  });

  it("deletes a dismissal of the same version once the hour is over", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    installHost({ latest: release() });
    render(withTenant(<UpdateNotification service={new UpdateService()} />));
    fireEvent.click(await screen.findByLabelText("Kapat"));
    await act(async () => {
      vi.advanceTimersByTime(60 * 60 * 1000 - 1000);
    });
    expect(localStorage.getItem(DISMISSED_VERSION_KEY)).toBe("1.3.0");
    await act(async () => {
      vi.advanceTimersByTime(2000);
    });
    expect(localStorage.getItem(DISMISSED_VERSION_KEY)).toBeNull();
    expect(localStorage.getItem(DISMISSED_TIMESTAMP_KEY)).toBeNull();
  });

  it("the download button installs through the shell updater, following its events", async () => {
    let open = () => {};
    const gate = new Promise<void>((resolve) => (open = resolve));
    const host = installHost({ latest: release({ isMandatory: true }), shellOffers: true, gate });
    render(withTenant(<UpdateNotification service={new UpdateService()} />));
    const button = await screen.findByText("Güncellemeyi İndir");
    await settle();
    fireEvent.click(button);
    expect(await screen.findByText("25%")).toBeTruthy();
    expect(screen.getByText("İndiriliyor...")).toBeTruthy();
    expect(screen.getByText(/512\.00 B \/ 2\.00 KB/)).toBeTruthy();
    open();
    expect(await screen.findByText("Güncellemeyi İndir")).toBeTruthy();
    expect(host.facilityCalls.filter((c) => c === "updater.install")).toHaveLength(1);
  });

  it.each<[string, string, string | null]>([
    [
      "opens the download page",
      "https://corvella.app/download/1.3.0",
      "Güncelleme indirme sayfası açıldı. İndirme tamamlandıktan sonra kurulum dosyasını çalıştırın.",
    ],
    ["fails without a download address", "", "Güncelleme indirilemedi. Lütfen manuel olarak indirin."],
    [
      "refuses a script address",
      "javascript:alert(1)",
      "Güncelleme indirilemedi. Lütfen manuel olarak indirin.",
    ],
    [
      "refuses a file address",
      "file:///etc/passwd",
      "Güncelleme indirilemedi. Lütfen manuel olarak indirin.",
    ],
  ])("without a shell update the download button %s", async (_, url, alertText) => {
    const alerts = vi.spyOn(window, "alert").mockImplementation(() => {});
    const windowOpen = vi.spyOn(window, "open").mockImplementation(() => null);
    const host = installHost({ latest: release({ downloadUrl: url }) });
    render(withTenant(<UpdateNotification service={new UpdateService()} />));
    fireEvent.click(await screen.findByText("Güncellemeyi İndir"));
    await waitFor(() => expect(alerts).toHaveBeenCalledWith(alertText));
    const opens = url.startsWith("https:");
    expect(host.opened).toEqual(opens ? [url] : []);
    expect(windowOpen).not.toHaveBeenCalled();
  });

  it("a dismissal ends after an hour even across a reload", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true, toFake: ["Date"] });
    vi.setSystemTime(Date.parse("2026-12-02T09:00:00.000Z"));
    const host = installHost({ latest: release() });
    const page = render(withTenant(<UpdateNotification service={new UpdateService()} />));
    fireEvent.click(await screen.findByLabelText("Kapat"));
    page.unmount();

    // The reload drops the page's one-hour timer; only the clock moves on.
    vi.setSystemTime(Date.parse("2026-12-02T09:59:00.000Z"));
    const again = render(withTenant(<UpdateNotification service={new UpdateService()} />));
    await waitFor(() => expect(host.cloudRequests.length).toBe(2));
    await settle();
    expect(screen.queryByText("Yeni Güncelleme Mevcut")).toBeNull();
    again.unmount();

    vi.setSystemTime(Date.parse("2026-12-02T10:01:00.000Z"));
    render(withTenant(<UpdateNotification service={new UpdateService()} />));
    expect(await screen.findByText("Yeni Güncelleme Mevcut")).toBeTruthy();
  });

  it("a fleet check-update request runs the check now", async () => {
    const host = installHost({ latest: null });
    render(withTenant(<UpdateNotification service={new UpdateService()} />));
    await waitFor(() => expect(host.cloudRequests.length).toBe(1));
    host.latest = release();
    window.dispatchEvent(new Event("cvl:check-update"));
    expect(await screen.findByText("Yeni Güncelleme Mevcut")).toBeTruthy();
  });

  it("shows what was downloaded while no banner is up, and clears it", async () => {
    installHost({ latest: null });
    localStorage.setItem(DOWNLOADED_VERSION_KEY, "1.3.0");
    render(withTenant(<UpdateNotification service={new UpdateService()} />));
    fireEvent.click(screen.getByTitle("Güncelleme durumunu göster"));
    expect(screen.getByText("📦 Güncelleme Durumu")).toBeTruthy();
    expect(screen.getByText("Bilinmiyor")).toBeTruthy();
    expect(
      screen.getByText("💡 Güncelleme uygulama yeniden başlatıldığında otomatik yüklenecek."),
    ).toBeTruthy();
    fireEvent.click(screen.getByText("Durumu Temizle"));
    expect(localStorage.getItem(DOWNLOADED_VERSION_KEY)).toBeNull();
    expect(screen.queryByTitle("Güncelleme durumunu göster")).toBeNull();
  });
});
