// The kitchen alarm: the host's looping alarm inside the station, a repeated
// square-wave beep in a plain browser. Every failure is silent.
import { isInsideHost } from "../../clients/host/bridge";
import { playNotificationSound, startKitchenAlarm, stopKitchenAlarm } from "../../clients/host/commands";

export const BEEP_EVERY_MS = 1500;

let beepTimer: ReturnType<typeof setInterval> | null = null;
let audio: AudioContext | null = null;

function beep(): void {
  try {
    const Ctor =
      window.AudioContext ?? (window as { webkitAudioContext?: typeof AudioContext }).webkitAudioContext;
    if (!Ctor) return;
    audio = audio ?? new Ctor();
    const t = audio.currentTime;
    const osc = audio.createOscillator();
    const gain = audio.createGain();
    osc.type = "square";
    osc.frequency.value = 880;
    gain.gain.setValueAtTime(0.45, t);
    gain.gain.exponentialRampToValueAtTime(0.01, t + 0.35);
    osc.connect(gain).connect(audio.destination);
    osc.start(t);
    osc.stop(t + 0.35);
  } catch {
    // No audio output: the card's pulse still shows the new order.
  }
}

export async function startAlarm(): Promise<void> {
  if (isInsideHost()) {
    await playNotificationSound().catch(() => {});
    await startKitchenAlarm().catch(() => {});
    return;
  }
  if (beepTimer === null) {
    beep();
    beepTimer = setInterval(beep, BEEP_EVERY_MS);
  }
}

export async function stopAlarm(): Promise<void> {
  if (beepTimer !== null) {
    clearInterval(beepTimer);
    beepTimer = null;
  }
  if (isInsideHost()) await stopKitchenAlarm().catch(() => {});
}
