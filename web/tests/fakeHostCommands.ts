// A host whose commands are answered by the test's own handlers, recording
// every call; a command without a handler rejects as the host does.
export type CommandHandler = (args: Record<string, unknown>) => unknown;

export interface RecordedCall {
  name: string;
  args: Record<string, unknown>;
}

export function installCommandHost(handlers: Record<string, CommandHandler>): RecordedCall[] {
  const calls: RecordedCall[] = [];
  window.__CVL_HOST__ = {
    invoke: async (name, args = {}) => {
      calls.push({ name, args });
      const handler = handlers[name];
      if (!handler) throw "command " + name + " not found";
      return handler(args);
    },
  };
  return calls;
}

export function removeCommandHost(): void {
  delete window.__CVL_HOST__;
}
