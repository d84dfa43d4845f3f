// Quellin's eyes inside KWin, loaded by the program only while a direction
// is on: it tells the program of every arrival of the pointer on an edge
// pixel of the primary output (with when it saw it), and of the outputs'
// layout. A script cannot move the pointer; the program does that through
// EIS. Every report carries the secret of the copy that wrote this file,
// since any client may load a script whose calls come from KWin too. KWin
// keeps a script that its loader no longer serves, and a busy program
// answers late: while a report goes unanswered for a second, the script
// sends one report a while, further apart each time, and is back to every
// report once one is answered.
const SERVICE = "@SERVICE@"; // the unique bus name of the program that loaded it
const SECRET = "@SECRET@";
const PATH = "@PATH@"; // where the program serves the reports
const INTERFACE = "@INTERFACE@";
const SILENCE_MS = 1000;
const LONGEST_WAIT_MS = 60000;

let sentAt = 0; // when the report still unanswered was sent, 0: none
let wait = SILENCE_MS; // while unanswered: how long until the next report goes
let nextAt = 0;
let outputsHeld = false; // a layout not sent while unanswered, sent at the answer
let watched = []; // the outputs whose geometry is followed: a mode or scale change moves no output in or out

function answered() {
    sentAt = 0;
    wait = SILENCE_MS;
    if (outputsHeld) sendOutputs();
}

function send(method, args) {
    const now = Date.now();
    if (sentAt && now - sentAt > SILENCE_MS) {
        if (now < nextAt) {
            if (method === "Outputs") outputsHeld = true;
            return;
        }
        nextAt = now + wait;
        wait = Math.min(2 * wait, LONGEST_WAIT_MS);
    }
    if (method === "Outputs") outputsHeld = false;
    if (!sentAt) sentAt = now;
    callDBus(SERVICE, PATH, INTERFACE, method, SECRET, ...args, answered);
}

function rectText(g) {
    return Math.round(g.x) + " " + Math.round(g.y) + " " + Math.round(g.width) + " " + Math.round(g.height);
}

function follow(outputs) {
    for (const o of watched) o.geometryChanged.disconnect(sendOutputs);
    watched = outputs.slice();
    for (const o of watched) o.geometryChanged.connect(sendOutputs);
}

// The primary first, then the others, as "x y w h" in KWin's logical pixels.
function sendOutputs() {
    const order = workspace.screenOrder;
    if (!order.length) return;
    follow(workspace.screens);
    const rects = [];
    for (let i = 0; i < order.length; i++) rects.push(rectText(order[i].geometry));
    send("Outputs", [rects.join(",")]);
}

function onCursor() {
    const order = workspace.screenOrder;
    if (!order.length) return;
    const g = order[0].geometry;
    const p = workspace.cursorPos;
    const x = Math.floor(p.x), y = Math.floor(p.y);
    const right = g.x + g.width - 1, bottom = g.y + g.height - 1;
    if (x < g.x || x > right || y < g.y || y > bottom) return;
    if (x === g.x || x === right || y === g.y || y === bottom) send("Edge", [x + " " + y, String(Date.now())]);
}

workspace.cursorPosChanged.connect(onCursor);
workspace.screensChanged.connect(sendOutputs);
workspace.screenOrderChanged.connect(sendOutputs);
sendOutputs();
onCursor();
