// Esc and F11 for the whole page (capture phase, so screens never see them),
// and the full-screen flag: left at mount, read again on every resize.
import { useCallback, useEffect, useRef, useState } from "react";
import {
  closeWindowCommand,
  enterFullscreenCommand,
  exitFullscreenCommand,
  onWindowResize,
  setWindowFullscreen,
  windowIsFullscreen,
} from "./windowControl";

export const CLOSE_AFTER_ESC_MS = 200;

export interface FullscreenControl {
  isFullscreen: boolean;
  /** True once the mount-time exit from full screen has been answered. */
  settled: boolean;
  toggleFullscreen(): void;
}

export function useFullscreenAndKeys(signedIn: boolean): FullscreenControl {
  const [isFullscreen, setFullscreen] = useState(false);
  const [settled, setSettled] = useState(false);
  const flag = useRef(false);
  const signedInRef = useRef(signedIn);
  useEffect(() => {
    signedInRef.current = signedIn;
  }, [signedIn]);

  const setFlag = useCallback((on: boolean) => {
    flag.current = on;
    setFullscreen(on);
  }, []);

  const toggleFullscreen = useCallback(() => {
    const next = !flag.current;
    const command = next ? enterFullscreenCommand() : exitFullscreenCommand();
    setFlag(next);
    command.catch(() => void setWindowFullscreen(next));
  }, [setFlag]);

  useEffect(() => {
    exitFullscreenCommand()
      .catch(() => {})
      .finally(() => {
        setFlag(windowIsFullscreen());
        setSettled(true);
      });
    const removeResize = onWindowResize(() => setFlag(windowIsFullscreen()));
    const timers = new Set<ReturnType<typeof setTimeout>>();

    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.preventDefault();
        event.stopPropagation();
        exitFullscreenCommand().catch(() => {
          if (windowIsFullscreen()) void setWindowFullscreen(false);
        });
        setFlag(false);
        if (!signedInRef.current) {
          const timer = setTimeout(() => {
            timers.delete(timer);
            closeWindowCommand().catch(() => {});
          }, CLOSE_AFTER_ESC_MS);
          timers.add(timer);
        }
      } else if (event.key === "F11") {
        event.preventDefault();
        event.stopPropagation();
        toggleFullscreen();
      }
    };
    document.addEventListener("keydown", onKey, true);
    return () => {
      document.removeEventListener("keydown", onKey, true);
      removeResize();
      timers.forEach(clearTimeout);
    };
  }, [setFlag, toggleFullscreen]);

  return { isFullscreen, settled, toggleFullscreen };
}
