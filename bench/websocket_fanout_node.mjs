// The reference for the LAN fan-out benchmark: a plain `ws` broadcast server
// that checks each client frame is JSON and relays it to every client, as the
// station's server relays a client's message. Prints its port, then serves
// until its standard input closes. `ws` is the bench's own, pinned in
// bench/package.json (`npm ci` in bench/).
// Usage: node websocket_fanout_node.mjs
import { WebSocketServer } from "ws";

const wss = new WebSocketServer({ host: "127.0.0.1", port: 0 });
wss.on("listening", () => console.log(wss.address().port));
wss.on("connection", (socket) => {
  socket.on("message", (data, isBinary) => {
    if (isBinary) return;
    try {
      JSON.parse(data.toString());
    } catch {
      return;
    }
    for (const client of wss.clients) if (client.readyState === 1) client.send(data, { binary: false });
  });
});
process.stdin.resume();
process.stdin.on("end", () => process.exit(0));
