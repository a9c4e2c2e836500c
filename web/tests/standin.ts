// Starts the cloud stand-in of tools/cloud-standin on a free loopback port
// for a test, and stops it.
import { spawn, type ChildProcess } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const standinDir = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "tools", "cloud-standin");

export interface RunningStandin {
  url: string;
  stop(): Promise<void>;
}

export function startStandin(env: Record<string, string> = {}): Promise<RunningStandin> {
  const child: ChildProcess = spawn(process.execPath, ["--import", "tsx", "src/main.ts"], {
    cwd: standinDir,
    env: { ...process.env, CVL_STANDIN_PORT: "0", CVL_STANDIN_CONTROL: "1", ...env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      child.kill();
      reject(new Error("the stand-in did not start: " + output));
    }, 20000);
    const onData = (chunk: Buffer) => {
      output += chunk.toString();
      const match = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(output);
      if (!match) return;
      clearTimeout(timer);
      resolve({
        url: match[1],
        stop: () =>
          new Promise<void>((done) => {
            if (child.exitCode !== null) return done();
            child.once("exit", () => done());
            child.kill("SIGTERM");
          }),
      });
    };
    child.stdout?.on("data", onData);
    child.stderr?.on("data", (chunk: Buffer) => (output += chunk.toString()));
    child.once("exit", (code) => {
      clearTimeout(timer);
      reject(new Error("the stand-in exited with " + code + ": " + output));
    });
  });
}
