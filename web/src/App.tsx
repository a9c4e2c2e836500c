import { useEffect, useState } from "react";
import { loadStationInfo, type StationInfo } from "./stationInfo";

export function App() {
  const [info, setInfo] = useState<StationInfo | null>(null);
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(() => {
    loadStationInfo().then(setInfo, (e: unknown) => setFailure(String(e)));
  }, []);

  if (failure) return <p role="alert">{failure}</p>;
  if (!info) return <p>Loading...</p>;
  return (
    <main>
      <h1>Corvella Manager</h1>
      <dl>
        <dt>Launch mode</dt>
        <dd data-testid="launch-mode">{info.launchMode}</dd>
        <dt>Station</dt>
        <dd data-testid="station-id">{info.stationId}</dd>
        <dt>Version</dt>
        <dd data-testid="version">{info.version}</dd>
      </dl>
    </main>
  );
}
