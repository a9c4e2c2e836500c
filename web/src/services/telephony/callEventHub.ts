// The one place call events, provider status and the caller dialog's requests
// pass through. Providers (through the provider manager) emit; the history,
// the caller dialog, the status chip and the point of sale listen.
import { errorText, serviceLog, type ServiceLog } from "./serviceLog";
import type { CallEvent, ProviderErrorEvent, ProviderStatusEvent, RepeatLastOrderEvent } from "./types";

export interface CallEventChannels {
  incomingCall: CallEvent;
  outgoingCall: CallEvent;
  callUpdated: CallEvent;
  callEnded: CallEvent;
  repeatLastOrder: RepeatLastOrderEvent;
  providerStatus: ProviderStatusEvent;
  providerError: ProviderErrorEvent;
}

export type CallEventChannel = keyof CallEventChannels;
export type Unsubscribe = () => void;

export class CallEventHub {
  private readonly listeners: { [C in CallEventChannel]: Set<(event: CallEventChannels[C]) => void> } = {
    incomingCall: new Set(),
    outgoingCall: new Set(),
    callUpdated: new Set(),
    callEnded: new Set(),
    repeatLastOrder: new Set(),
    providerStatus: new Set(),
    providerError: new Set(),
  };

  constructor(private readonly log: ServiceLog = serviceLog) {}

  subscribe<C extends CallEventChannel>(
    channel: C,
    listener: (event: CallEventChannels[C]) => void,
  ): Unsubscribe {
    const set = this.listeners[channel] as Set<(event: CallEventChannels[C]) => void>;
    // The same function twice still needs two unsubscribes to go.
    const entry = (event: CallEventChannels[C]) => listener(event);
    set.add(entry);
    return () => {
      set.delete(entry);
    };
  }

  /** Each listener in turn; one that throws is logged and the others still hear the event. */
  emit<C extends CallEventChannel>(channel: C, event: CallEventChannels[C]): void {
    const set = this.listeners[channel] as Set<(event: CallEventChannels[C]) => void>;
    for (const listener of [...set]) {
      try {
        listener(event);
      } catch (error) {
        this.log.error("hub.listener_failed", { channel, error: errorText(error) });
      }
    }
  }

  onIncomingCall(listener: (event: CallEvent) => void): Unsubscribe {
    return this.subscribe("incomingCall", listener);
  }
  onOutgoingCall(listener: (event: CallEvent) => void): Unsubscribe {
    return this.subscribe("outgoingCall", listener);
  }
  onCallUpdated(listener: (event: CallEvent) => void): Unsubscribe {
    return this.subscribe("callUpdated", listener);
  }
  onCallEnded(listener: (event: CallEvent) => void): Unsubscribe {
    return this.subscribe("callEnded", listener);
  }
  onRepeatLastOrder(listener: (event: RepeatLastOrderEvent) => void): Unsubscribe {
    return this.subscribe("repeatLastOrder", listener);
  }
  onProviderStatus(listener: (event: ProviderStatusEvent) => void): Unsubscribe {
    return this.subscribe("providerStatus", listener);
  }
  onProviderError(listener: (event: ProviderErrorEvent) => void): Unsubscribe {
    return this.subscribe("providerError", listener);
  }

  emitIncomingCall(event: CallEvent): void {
    this.emit("incomingCall", event);
  }
  emitOutgoingCall(event: CallEvent): void {
    this.emit("outgoingCall", event);
  }
  emitCallUpdated(event: CallEvent): void {
    this.emit("callUpdated", event);
  }
  emitCallEnded(event: CallEvent): void {
    this.emit("callEnded", event);
  }
  emitRepeatLastOrder(event: RepeatLastOrderEvent): void {
    this.emit("repeatLastOrder", event);
  }
  emitProviderStatus(event: ProviderStatusEvent): void {
    this.emit("providerStatus", event);
  }
  emitProviderError(event: ProviderErrorEvent): void {
    this.emit("providerError", event);
  }

  /** Listeners across all channels (the leak tracker counts them). */
  listenerCount(): number {
    let n = 0;
    for (const set of Object.values(this.listeners)) n += set.size;
    return n;
  }
}

/** The page's one hub. */
export const callEventHub = new CallEventHub();
