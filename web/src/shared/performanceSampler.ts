// Recent timings by series (for example "api"), kept for the telemetry
// reports; the newest samples only.
const MAX_SAMPLES = 200;
const series = new Map<string, number[]>();

export function recordSample(name: string, milliseconds: number): void {
  let samples = series.get(name);
  if (!samples) {
    samples = [];
    series.set(name, samples);
  }
  samples.push(milliseconds);
  if (samples.length > MAX_SAMPLES) samples.splice(0, samples.length - MAX_SAMPLES);
}

export function getSamples(name: string): readonly number[] {
  return series.get(name) ?? [];
}
