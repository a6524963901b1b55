// Node's own WebSocket client (it writes its upgrade's header names in
// lower case) against the runner's echoing server: a message and its echo,
// then a close with a code and a reason, answered with the code.
const url = process.argv[2];
const ws = new WebSocket(url);
let echoed = false;
const timer = setTimeout(() => { console.log("FAIL node: nothing within 20 s"); process.exit(1); }, 20000);
ws.onopen = () => ws.send("node says hi");
ws.onmessage = (e) => {
  echoed = e.data === "node says hi";
  console.log(echoed ? "OK node: the echo came" : "FAIL node: the echo was " + e.data);
  ws.close(4003, "node done");
};
ws.onclose = (e) => {
  clearTimeout(timer);
  const clean = e.wasClean && e.code === 4003;
  console.log(clean ? "OK node: a clean close with 4003" : "FAIL node: close " + e.code + " clean " + e.wasClean);
  process.exit(echoed && clean ? 0 : 1);
};
