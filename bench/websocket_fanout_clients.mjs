// The LAN fan-out's second client harness: N `ws` clients in a Node process
// of their own, as a station's screens are in a page of their own. The first
// client sends a station message as a text frame; the server relays it to
// every client, the sender included; each client parses what it gets, as a
// station's LAN listener does. The time runs from just before the send to
// the moment the last client has parsed the frame. Only frames that carry the
// marker count, so a station's own LAN traffic cannot end a round early.
// A client's "open" comes with the server's answer, a moment before the
// server has it listening to the channel, so warm-up frames (not counted) go
// out every 100 ms until one has reached every client; only then are frames
// timed.
//
// Usage: node websocket_fanout_clients.mjs <port> <clients> <frames> [marker]
// Prints one JSON line: {"micros":[…]} (one figure a frame), or {"error":…}.
import { WebSocket } from "ws";

const [port, clients, frames] = process.argv.slice(2, 5).map(Number);
const marker = Buffer.from(process.argv[5] ?? '"source":"bench"');
const frame = (source) =>
  JSON.stringify({
    message_type: "order_status_update",
    data: { order_id: "order-1", status: "ready" },
    source,
    timestamp: new Date().toISOString().replace("Z", "+00:00"),
  });
const text = frame("bench");
const warmUp = frame("bench-warm-up");
const warmUpMarker = Buffer.from('"source":"bench-warm-up"');

function fail(reason) {
  console.log(JSON.stringify({ error: reason }));
  process.exit(1);
}

// One connection at a time: the set-up is not timed, and the server's share
// of handshakes per address stays out of the way.
function open() {
  return new Promise((resolve, reject) => {
    const socket = new WebSocket(`ws://127.0.0.1:${port}/`, { perMessageDeflate: false });
    socket.once("open", () => resolve(socket));
    socket.once("error", reject);
  });
}

const sockets = [];
try {
  for (let i = 0; i < clients; ++i) sockets.push(await open());
} catch (e) {
  fail(`connect: ${e.message}`);
}

let arrived = 0;
let goal = 0;
let round = 0;
let t0 = 0n;
const micros = [];
let warming = true;
const warmed = new Set();
const deadline = setTimeout(() => fail(`frame ${round}: ${arrived} of ${goal} arrivals after 30 s`), 30000);

function send() {
  goal += clients;
  deadline.refresh();
  t0 = process.hrtime.bigint();
  sockets[0].send(text);
}

for (const socket of sockets) {
  socket.on("message", (data, isBinary) => {
    if (isBinary) return;
    if (warming && data.indexOf(warmUpMarker) >= 0) {
      warmed.add(socket);
      if (warmed.size === clients) {
        warming = false;
        clearInterval(warmUps);
        send();
      }
      return;
    }
    if (data.indexOf(marker) < 0) return;
    JSON.parse(data.toString());
    if (++arrived < goal) return;
    const t1 = process.hrtime.bigint();
    micros.push(Number(t1 - t0) / 1000);
    if (++round < frames) return send();
    clearTimeout(deadline);
    console.log(JSON.stringify({ micros }));
    for (const s of sockets) s.terminate();
    process.exit(0);
  });
  socket.on("close", () => {
    if (round < frames) fail("a connection closed");
  });
}
const warmUps = setInterval(() => sockets[0].send(warmUp), 100);
sockets[0].send(warmUp);
